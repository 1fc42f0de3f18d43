#include "ModuleDefinition.h"

#include "AdapterBindings.h"
#include "Dispatcher.h"
#include "RecordBindings.h"

#include <pybind11/eval.h>

namespace py = pybind11;

namespace Tesmora {
namespace Python {

namespace {

// Plain Python classes, so a subclass needs no call to a base __init__.
constexpr const char ListenerClasses[] = R"(
class TradeListener:
    """Base of a trade adapter's listener: override the callbacks you need.

    They run one at a time on the module's callback thread, in the order the
    adapter made them; the records they receive are the listener's to keep. An
    exception is printed and the next callback runs as usual.
    """

    def on_notify(self, notify): pass
    def on_order_update(self, order): pass
    def on_trade_order_update(self, trade): pass
    def on_query_order(self, orders): pass
    def on_query_trade(self, trades): pass
    def on_query_instrument(self, instruments): pass
    def on_query_position(self, positions): pass
    def on_query_account(self, account): pass


class MarketListener:
    """Base of a market adapter's listener; see TradeListener."""

    def on_notify(self, notify): pass
    def on_subscribed(self, params): pass
    def on_unsubscribed(self, params): pass
    def on_tick(self, tick): pass


class RequestFailed(Exception):
    """The failure notification of a request, raised by its future's result()."""

    def __init__(self, notification):
        super().__init__(repr(notification))
        self.notification = notification
)";

} // namespace

void DefineModule(py::module_& module) {
    module.doc() = "The Tesmora CTP adapters for Python programs.";
    DefineRecords(module);
    py::exec(ListenerClasses, module.attr("__dict__"));
    DefineAdapters(module);
    // At exit, before the interpreter goes: the adapters still open are
    // closed and the callback thread ends.
    module.attr("_shutdown") = py::cpp_function([] { Dispatcher::Instance().Shutdown(); });
    py::module_::import("atexit").attr("register")(module.attr("_shutdown"));
    // A forked child keeps its parent's session alone and makes its own.
    py::module_::import("os").attr("register_at_fork")(
        py::arg("before") = py::cpp_function([] { Dispatcher::Instance().BeforeFork(); }),
        py::arg("after_in_parent") = py::cpp_function([] { Dispatcher::Instance().AfterForkInParent(); }),
        py::arg("after_in_child") = py::cpp_function([] { Dispatcher::Instance().AfterForkInChild(); }));
}

} // namespace Python
} // namespace Tesmora
