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
    template <typename... ListenerArgs>
    AdapterCore(std::unique_ptr<Adapter> adapter, std::shared_ptr<ListenerSlot> slot,
                ListenerArgs... listenerArgs)
        : listener_(std::move(slot), listenerArgs...), adapter_(std::move(adapter)) {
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
    Queued& Listener() { return listener_; }
    // What the listener compares with the request being made.
    const void* ListenerKey() const { return static_cast<const ListenerQueue*>(&listener_); }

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
    template <typename... ListenerArgs>
    explicit AdapterObject(std::unique_ptr<Adapter> adapter, ListenerArgs... listenerArgs)
        : owner_(getpid()) {
        if (adapter == nullptr) {
            throw std::runtime_error("the adapter library could not create the adapter");
        }
        slot_ = std::make_shared<ListenerSlot>();
        slot_->Listener = py::none();
        core_ = std::make_shared<Core>(std::move(adapter), slot_, listenerArgs...);
        Dispatcher::Instance().Register(core_);
        Dispatcher::Instance().Start();
    }

    AdapterObject(const AdapterObject&) = delete;
    AdapterObject& operator=(const AdapterObject&) = delete;

    // With the lock held, as Python destroys objects; released while the
    // adapter's threads end, so this may run inside a callback.
    ~AdapterObject() {
        slot_->Pending.Clear();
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

    py::object Open(const OpenParams& params) {
        Get(); // refused in a forked child and at exit
        return Request(NotifyType::Open, [&] { core_->Open(params); });
    }

    // Makes a request of the notification type and gives its future. The
    // interpreter lock stays held through the adapter call, which returns at
    // once and whose callbacks never take it: no answer is matched before
    // the call has said whether it failed at once. `after` gives an order
    // action's key once the call wrote the order's references.
    template <typename Call, typename After = std::string (*)()>
    py::object Request(
        int type, Call call, After after = [] { return std::string(); }) {
        uint64_t id = 0;
        py::object future = slot_->Pending.Expect(type, id);
        CallInProgress making{core_->ListenerKey(), type, id};
        CurrentCall = &making;
        try {
            call();
        } catch (...) {
            CurrentCall = nullptr;
            slot_->Pending.Forget(type, id);
            throw;
        }
        CurrentCall = nullptr;
        slot_->Pending.Made(type, id, making.Failed, making.Failed ? std::string() : after());
        return future;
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
            return text + " of " + Owner() + ">";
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

    // The queue of the listener's calls, for its counts; any thread.
    Queued& Queue() { return core_->Listener(); }

    py::object GetListener() const { return slot_->Listener; }
    void SetListener(py::object listener) { slot_->Listener = std::move(listener); }
    // The listener is the one Python object held from C++: the collector
    // sees it through these, so a listener that holds its adapter is freed.
    int VisitListener(visitproc visit, void* arg) {
        Py_VISIT(slot_->Listener.ptr());
        return slot_->Pending.Visit(visit, arg);
    }
    void ClearListener() {
        slot_->Listener = py::none();
        slot_->Pending.Clear();
    }

private:
    std::string Owner() const { return "process " + std::to_string(owner_); }

    void CheckOwner() const {
        if (getpid() != owner_) {
            throw std::runtime_error("this adapter belongs to " + Owner() +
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

constexpr const char* PathDoc =
    "path: base folder of the flow files, ending in '/' ('' for the working folder)";

// A class over one of the factories, with what both share: open, close, the
// listener, the parameters, the versions and use in a with statement.
template <typename Object>
py::class_<Object> DefineAdapterClass(py::module_& module, const char* name, const char* doc) {
    // No instance dictionary: an attribute the class lacks, such as a
    // misspelt listener, is an AttributeError rather than a silent no-op.
    py::class_<Object> adapter(module, name, py::custom_type_setup(&CollectableListener<Object>), doc);
    const auto unlocked = py::call_guard<py::gil_scoped_release>();
    adapter
        .def("open", &Object::Open, py::arg("params"),
             "Connects, authenticates and logs in; the outcome arrives as on_notify(Open). Returns a "
             "concurrent.futures.Future of that notification, or of RequestFailed when it is a failure.")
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

// Subscribes or unsubscribes each instrument, by ID.
void EachInstrument(MarketObject& self, void (IMarket::*call)(const QueryParams&),
                    const std::vector<std::string>& instruments) {
    std::vector<QueryParams> each(instruments.size());
    for (size_t i = 0; i < instruments.size(); ++i) {
        each[i].InstrumentID = instruments[i];
    }
    py::gil_scoped_release unlocked;
    for (const QueryParams& params : each) {
        (self.Get().*call)(params);
    }
}

// A query, whose future completes with its records.
void DefineQuery(py::class_<TradeObject>& adapter, const char* name, void (ITrade::*call)(const QueryParams&),
                 int type) {
    adapter.def(
        name,
        [call, type](TradeObject& self, const QueryParams& params) {
            ITrade& trade = self.Get();
            return self.Request(type, [&] { (trade.*call)(params); });
        },
        py::arg_v("params", QueryParams(), "QueryParams()"),
        "Returns a concurrent.futures.Future of the records, or of RequestFailed with the failure "
        "notification.");
}

} // namespace

void DefineAdapters(py::module_& module) {
    auto trade =
        DefineAdapterClass<TradeObject>(module, "Trade",
                                        "Trading through one broker session. Outcomes and records arrive "
                                        "at the listener's on_* methods, on the module's callback thread.");
    trade.def(py::init([](const std::string& path) {
                  return std::make_unique<TradeObject>(
                      std::unique_ptr<ITrade>(Tesmora_CreateTradeInstance(path.c_str(), nullptr)));
              }),
              py::arg("path") = "", PathDoc);
    trade.def(
        "order_action",
        [](TradeObject& self, Order& order) {
            ITrade& adapter = self.Get();
            return self.Request(
                NotifyType::OrderAction, [&] { adapter.OrderAction(order); },
                [&] { return Requests::OrderKey(order.FrontID, order.SessionID, order.OrderRef); });
        },
        py::arg("order"),
        "Inserts, modifies or cancels (order.ActionType); an insertion writes its references into the "
        "order. Returns a concurrent.futures.Future of the order's next update, or of RequestFailed when "
        "the adapter refuses the action at once.");
    DefineQuery(trade, "query_order", &ITrade::QueryOrder, NotifyType::QueryOrder);
    DefineQuery(trade, "query_trade", &ITrade::QueryTrade, NotifyType::QueryTrade);
    DefineQuery(trade, "query_instrument", &ITrade::QueryInstrument, NotifyType::QueryInstrument);
    DefineQuery(trade, "query_position", &ITrade::QueryPosition, NotifyType::QueryPosition);
    DefineQuery(trade, "query_account", &ITrade::QueryAccount, NotifyType::QueryAccount);

    auto market =
        DefineAdapterClass<MarketObject>(module, "Market",
                                         "Market data through one broker session. Ticks arrive at the "
                                         "listener's on_tick, on the module's callback thread.");
    market.def(py::init([](const std::string& path, long long tickQueue) {
                   if (tickQueue < 1) {
                       throw py::value_error("tick_queue must be at least 1");
                   }
                   return std::make_unique<MarketObject>(
                       std::unique_ptr<IMarket>(Tesmora_CreateMarketInstance(path.c_str(), nullptr)),
                       size_t(tickQueue));
               }),
               py::arg("path") = "", py::arg("tick_queue") = 10000,
               "path: base folder of the flow files, ending in '/' ('' for the working folder)\n"
               "tick_queue: ticks that may wait for the listener before each instrument keeps only its "
               "newest waiting tick (whose LastVolume then sums what it replaced)");
    market.def_property_readonly(
        "conflated_ticks", [](MarketObject& self) { return self.Queue().Ticks().Conflated(); },
        "Ticks replaced while waiting for a slow listener, which it therefore never saw.");
    market.def_property_readonly(
        "waiting_ticks", [](MarketObject& self) { return self.Queue().Ticks().Waiting(); },
        "Ticks waiting for the listener now.");
    market.def_property_readonly(
        "waiting_ticks_peak", [](MarketObject& self) { return self.Queue().Ticks().WaitingPeak(); },
        "The most ticks that ever waited for the listener at once.");
    // By the record (all instruments when none is given), by instrument ID,
    // or by a list of IDs.
    for (const auto& call : {std::make_pair("subscribe", &IMarket::Subscribe),
                             std::make_pair("unsubscribe", &IMarket::Unsubscribe)}) {
        market.def(
            call.first,
            // Taken by value: the copy is made with the lock held.
            [call](MarketObject& self, const QueryParams params) {
                py::gil_scoped_release unlocked;
                (self.Get().*call.second)(params);
            },
            py::arg_v("params", QueryParams(), "QueryParams()"));
        market.def(
            call.first,
            [call](MarketObject& self, const std::vector<std::string>& instruments) {
                EachInstrument(self, call.second, instruments);
            },
            py::arg("instruments"));
        market.def(
            call.first,
            [call](MarketObject& self, const std::string& instrument) {
                EachInstrument(self, call.second, {instrument});
            },
            py::arg("instrument"));
    }
}

} // namespace Python
} // namespace Tesmora
