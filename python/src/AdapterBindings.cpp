#include "AdapterBindings.h"

#include "RecordBindings.h" // first of the record headers: the configuration map crosses as a mapping

#include "Dispatcher.h"
#include "FrontTexts.h"
#include "QueuedListeners.h"
#include "TradeApi/TradeApiFactory.h"

#include <unistd.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>

namespace py = pybind11;

namespace Tesmora {
namespace Python {

using namespace TradeApi;

namespace {

// The adapter and the listener it calls. The adapter is destroyed first, so
// its threads have ended before the listener goes. Shared by the Python object
// and, while it closes the adapters at exit, the dispatcher.
template <typename Adapter, typename Queued> class AdapterCore final : public ExitClosable {
public:
    AdapterCore(std::unique_ptr<Adapter> adapter, std::shared_ptr<ListenerSlot> slot)
        : listener_(std::move(slot)), adapter_(std::move(adapter)) {
        adapter_->SetListener(&listener_);
    }

    // Only adapters the program left open: one it closed would only report
    // "ErrAlreadyClosed".
    void CloseAtExit() override {
        if (!closedByProgram_.load()) {
            adapter_->Close();
        }
    }

    // The front's texts always come through in GBK, and the module makes
    // them str itself, keeping what it can read of a text. The caller's
    // IsUTF8 cannot put the two out of step, not even in an Open refused.
    void Open(OpenParams params) {
        params.IsUTF8 = false;
        closedByProgram_.store(false);
        adapter_->Open(params);
    }

    void Close() {
        closedByProgram_.store(true);
        adapter_->Close();
    }

    Adapter& Get() { return *adapter_; }

private:
    Queued listener_;
    std::unique_ptr<Adapter> adapter_;
    // Written by open and close on any Python thread, read at exit.
    std::atomic<bool> closedByProgram_{true};
};

// What tesmora.Trade and tesmora.Market hold. Every thread that touches it
// holds the interpreter lock, except inside the adapter calls, which release
// it. Those get copies of the records Python owns, so that another Python
// thread changing the same record meanwhile cannot race with the adapter.
template <typename Adapter, typename Queued> class AdapterObject {
public:
    explicit AdapterObject(std::unique_ptr<Adapter> adapter) : owner_(getpid()) {
        if (adapter == nullptr) {
            throw std::runtime_error("the adapter library could not create the adapter");
        }
        slot_ = std::make_shared<ListenerSlot>();
        slot_->Listener = py::none();
        core_ = std::make_shared<Core>(std::move(adapter), slot_);
        Dispatcher::Instance().Register(core_);
        Dispatcher::Instance().Start();
    }

    AdapterObject(const AdapterObject&) = delete;
    AdapterObject& operator=(const AdapterObject&) = delete;

    // With the lock held, as Python destroys objects; released while the
    // adapter's threads end, so this may run inside a callback.
    ~AdapterObject() {
        if (getpid() != owner_) {
            // A forked child's copy: closing it would log the parent's session
            // out over the socket they share, and its threads are not here.
            Dispatcher::Instance().KeepForever(std::move(core_));
        } else {
            py::gil_scoped_release unlocked;
            core_.reset();
        }
        // Callbacks still queued for this adapter find no listener. Null, not
        // None: a callback dropped at exit may end the slot on a thread
        // without the interpreter lock, and must not touch a reference count.
        slot_->Listener = py::object();
    }

    // Every call but close goes through here; it may run without the
    // interpreter lock, so it throws C++ exceptions only.
    Adapter& Get() {
        CheckOwner();
        if (Dispatcher::Instance().Sealed()) {
            throw std::runtime_error("ErrNotOpened: the interpreter is exiting");
        }
        return core_->Get();
    }

    void Open(const OpenParams& params) {
        const OpenParams copy = params;
        Get(); // refused in a forked child and at exit
        py::gil_scoped_release unlocked;
        core_->Open(copy);
    }

    // An insertion writes the references it assigns back into the order.
    template <typename Record, typename Call> void Unlocked(Record& record, Call call) {
        Record copy = record;
        {
            py::gil_scoped_release unlocked;
            call(Get(), copy);
        }
        record = std::move(copy);
    }

    // Closing is allowed while the interpreter exits, not in a forked child.
    void Close() {
        CheckOwner();
        py::gil_scoped_release unlocked;
        core_->Close();
    }

    // As Python sees texts: converted, and IsUTF8 therefore true.
    OpenParams GetOpenParams() {
        OpenParams params = Get().GetOpenParams();
        FrontTextsToUtf8(params);
        params.IsUTF8 = true;
        return params;
    }

    // <tesmora.Trade open front=tcp://... user=1001>; never raises.
    std::string Describe(const std::string& kind) {
        std::string text = "<tesmora." + kind;
        if (getpid() != owner_) {
            return text + " of process " + std::to_string(owner_) + ">";
        }
        const OpenParams params = core_->Get().GetOpenParams();
        text += core_->Get().IsOpened() ? " open" : " closed";
        if (!params.HostAddress.empty()) {
            text += " front=" + params.HostAddress;
        }
        if (!params.UserID.empty()) {
            text += " user=" + params.UserID;
        }
        return text + ">";
    }

    py::object GetListener() const { return slot_->Listener; }
    void SetListener(py::object listener) { slot_->Listener = std::move(listener); }
    // The listener is the one Python object held from C++: the collector
    // sees it through these, so a listener that holds its adapter is freed.
    int VisitListener(visitproc visit, void* arg) {
        Py_VISIT(slot_->Listener.ptr());
        return 0;
    }
    void ClearListener() { slot_->Listener = py::none(); }

private:
    void CheckOwner() const {
        if (getpid() != owner_) {
            throw std::runtime_error("this adapter belongs to process " + std::to_string(owner_) +
                                     ", which forked this one; a forked process makes adapters of its own");
        }
    }

    using Core = AdapterCore<Adapter, Queued>;
    std::shared_ptr<ListenerSlot> slot_;
    std::shared_ptr<Core> core_;
    // The process that made the adapter: only it may use or close it.
    const pid_t owner_;
};

// The C++ object of a Python adapter object; none before __init__ made it.
// Runs inside the collector: it looks the object up and calls nothing.
template <typename Object> Object* ObjectOf(PyObject* self) {
    auto* instance = reinterpret_cast<py::detail::instance*>(self);
    py::detail::value_and_holder held =
        instance->get_value_and_holder(py::detail::get_type_info(typeid(Object)), false);
    return held && held.holder_constructed() ? held.template value_ptr<Object>() : nullptr;
}

using TradeObject = AdapterObject<ITrade, QueuedTradeListener>;
using MarketObject = AdapterObject<IMarket, QueuedMarketListener>;

// Makes the listener an adapter object holds visible to the garbage
// collector, so that a listener holding its adapter is collected with it.
template <typename Object> void CollectableListener(PyHeapTypeObject* heapType) {
    PyTypeObject* type = &heapType->ht_type;
    type->tp_flags |= Py_TPFLAGS_HAVE_GC;
    type->tp_traverse = [](PyObject* self, visitproc visit, void* arg) {
        Py_VISIT(Py_TYPE(self)); // a heap type's instances keep it alive
        Object* object = ObjectOf<Object>(self);
        return object != nullptr ? object->VisitListener(visit, arg) : 0;
    };
    type->tp_clear = [](PyObject* self) {
        Object* object = ObjectOf<Object>(self);
        if (object != nullptr) {
            object->ClearListener();
        }
        return 0;
    };
}

// A class over one of the factories, with what both share: open, close, the
// listener, the parameters, the versions and use in a with statement.
template <typename Object, typename Adapter>
py::class_<Object> DefineAdapterClass(py::module_& module, const char* name, const char* doc,
                                      Adapter* (*create)(const char*, int*)) {
    // No instance dictionary: an attribute the class lacks, such as a
    // misspelt listener, is an AttributeError rather than a silent no-op.
    py::class_<Object> adapter(module, name, py::custom_type_setup(&CollectableListener<Object>), doc);
    adapter.def(py::init([create](const std::string& path) {
                    return std::make_unique<Object>(std::unique_ptr<Adapter>(create(path.c_str(), nullptr)));
                }),
                py::arg("path") = "",
                "path: base folder of the flow files, ending in '/' ('' for the working folder)");
    const auto unlocked = py::call_guard<py::gil_scoped_release>();
    adapter
        .def("open", &Object::Open, py::arg("params"),
             "Connects, authenticates and logs in; the outcome arrives as on_notify(Open).")
        .def("close", &Object::Close, "Logs out and disconnects; callable from inside a callback.")
        .def(
            "is_opened", [](Object& self) { return self.Get().IsOpened(); }, unlocked)
        .def("set_listener", &Object::SetListener, py::arg("listener"),
             "The object whose on_* methods receive the callbacks, or None.")
        .def_property("listener", &Object::GetListener, &Object::SetListener)
        .def("get_open_params", &Object::GetOpenParams,
             "A copy of the adapter's parameters, with the entries a login writes.")
        .def(
            "get_version", [](Object& self, int type) { return std::string(self.Get().GetVersion(type)); },
            py::arg("type") = 0, "-1: interface version, 1: CTP API version, other: adapter version.")
        .def("__repr__", [name](Object& self) { return self.Describe(name); })
        .def("__enter__", [](py::object self) { return self; })
        .def(
            "__exit__",
            [](Object& self, const py::object&, const py::object&, const py::object&) { self.Close(); },
            py::arg("type"), py::arg("value"), py::arg("traceback"));
    return adapter;
}

// An adapter call that takes query parameters, all instruments when none are given.
template <typename Object, typename Adapter>
void DefineQuery(py::class_<Object>& adapter, const char* name, void (Adapter::*call)(const QueryParams&)) {
    adapter.def(
        name,
        // Taken by value: the copy is made with the lock held, and a query writes nothing back.
        [call](Object& self, const QueryParams params) {
            py::gil_scoped_release unlocked;
            (self.Get().*call)(params);
        },
        py::arg_v("params", QueryParams(), "QueryParams()"));
}

} // namespace

void DefineAdapters(py::module_& module) {
    auto trade =
        DefineAdapterClass<TradeObject>(module, "Trade",
                                        "Trading through one broker session. Outcomes and records arrive "
                                        "at the listener's on_* methods, on the module's callback thread.",
                                        &Tesmora_CreateTradeInstance);
    trade.def(
        "order_action",
        [](TradeObject& self, Order& order) {
            self.Unlocked(order, [](ITrade& adapter, Order& copy) { adapter.OrderAction(copy); });
        },
        py::arg("order"),
        "Inserts, modifies or cancels (order.ActionType); an insertion writes its references into the "
        "order.");
    DefineQuery(trade, "query_order", &ITrade::QueryOrder);
    DefineQuery(trade, "query_trade", &ITrade::QueryTrade);
    DefineQuery(trade, "query_instrument", &ITrade::QueryInstrument);
    DefineQuery(trade, "query_position", &ITrade::QueryPosition);
    DefineQuery(trade, "query_account", &ITrade::QueryAccount);

    auto market =
        DefineAdapterClass<MarketObject>(module, "Market",
                                         "Market data through one broker session. Ticks arrive at the "
                                         "listener's on_tick, on the module's callback thread.",
                                         &Tesmora_CreateMarketInstance);
    DefineQuery(market, "subscribe", &IMarket::Subscribe);
    DefineQuery(market, "unsubscribe", &IMarket::Unsubscribe);
    // By instrument ID, or a list of them, beside the record form.
    for (const auto& call : {std::make_pair("subscribe", &IMarket::Subscribe),
                             std::make_pair("unsubscribe", &IMarket::Unsubscribe)}) {
        market.def(
            call.first,
            [call](MarketObject& self, const std::vector<std::string>& instruments) {
                std::vector<QueryParams> each(instruments.size());
                for (size_t i = 0; i < instruments.size(); ++i) {
                    each[i].InstrumentID = instruments[i];
                }
                py::gil_scoped_release unlocked;
                for (const QueryParams& params : each) {
                    (self.Get().*call.second)(params);
                }
            },
            py::arg("instruments"));
        market.def(
            call.first,
            [call](MarketObject& self, const std::string& instrument) {
                QueryParams params;
                params.InstrumentID = instrument;
                py::gil_scoped_release unlocked;
                (self.Get().*call.second)(params);
            },
            py::arg("instrument"));
    }
}

} // namespace Python
} // namespace Tesmora
