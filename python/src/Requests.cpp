/*
 * Keeps the concurrent.futures.Future of each request that still waits for an answer, and
 * completes it from the callbacks. Expect files a future under a notify type with a fresh id. Made
 * then does one of three things: it marks the future as failed at once, moves an order's future to
 * a queue keyed by front, session and reference, or leaves it for a notification. Answer routes
 * on_notify, the query records callbacks and on_order_update to the matching future, and a Close
 * notification fails everything that is pending.
 */
#include "Requests.h"

#include "TradeApi/NotifyParams.h"
#include "TradeApi/Order.h"

#include <utility>

namespace py = pybind11;

namespace Tesmora {
namespace Python {

using namespace TradeApi;

// The pointer starts null on each thread.
thread_local CallInProgress* CurrentCall = nullptr;

namespace {

// The query a records callback answers; -1 for the others.
int QueryOf(const std::string& method) {
    // The map is built once, on first use. Each name maps to the notify type whose parked future
    // that callback completes.
    static const std::map<std::string, int> queries = {{"on_query_order", NotifyType::QueryOrder},
                                                       {"on_query_trade", NotifyType::QueryTrade},
                                                       {"on_query_instrument", NotifyType::QueryInstrument},
                                                       {"on_query_position", NotifyType::QueryPosition},
                                                       {"on_query_account", NotifyType::QueryAccount}};
    const auto found = queries.find(method);
    return found == queries.end() ? -1 : found->second;
}

bool IsQuery(int type) {
    return type >= NotifyType::QueryOrder && type <= NotifyType::QueryAccount;
}

py::object Failure(const py::object& notification) {
    return py::module_::import("tesmora").attr("RequestFailed")(notification);
}

// A future the program cancelled takes no answer.
void Complete(const py::object& future, const char* how, const py::object& value) {
    // Calling set_result or set_exception on a future that is already done raises
    // InvalidStateError, so a cancelled or already answered future is left alone.
    if (!future.attr("done")().cast<bool>()) {
        future.attr(how)(value);
    }
}

} // namespace

py::object Requests::Expect(int type, uint64_t& id) {
    py::object future = py::module_::import("concurrent.futures").attr("Future")();
    // The pre-increment makes the first id 1, which keeps 0 free to mean an untagged callback in
    // Take.
    id = ++nextId_;
    waiting_[type].push_back(Waiting{id, future});
    return future;
}

void Requests::Made(int type, uint64_t id, bool failedAtOnce, const std::string& orderKey) {
    auto queue = waiting_.find(type);
    if (queue == waiting_.end()) {
        return;
    }
    // If Answer has already taken the future, no entry has this id and nothing changes. An empty
    // key with no failure leaves the future queued for its notification.
    for (auto it = queue->second.begin(); it != queue->second.end(); ++it) {
        if (it->Id != id) {
            continue;
        }
        if (failedAtOnce) {
            it->FailedAtOnce = true; // its tagged failure completes it
        } else if (!orderKey.empty()) {
            // The future moves off the type queue, so only the order's update completes it, not a
            // notification.
            orders_[orderKey].push_back(std::move(it->Future));
            Drop(queue, it);
        }
        return;
    }
}

// Removes the entry without completing its future.
void Requests::Forget(int type, uint64_t id) {
    auto queue = waiting_.find(type);
    if (queue == waiting_.end()) {
        return;
    }
    for (auto it = queue->second.begin(); it != queue->second.end(); ++it) {
        if (it->Id == id) {
            Drop(queue, it);
            return;
        }
    }
}

// Emptied kinds leave the map, so that Idle is a look at three sizes.
void Requests::Drop(std::map<int, std::deque<Waiting>>::iterator queue, std::deque<Waiting>::iterator it) {
    // Erasing invalidates both this iterator and the queue iterator, so every caller returns right
    // after Drop.
    queue->second.erase(it);
    if (queue->second.empty()) {
        waiting_.erase(queue);
    }
}

// The tagged request, or else the oldest one not failed at once.
py::object Requests::Take(int type, uint64_t tag) {
    auto found = waiting_.find(type);
    if (found == waiting_.end()) {
        return py::object();
    }
    for (auto it = found->second.begin(); it != found->second.end(); ++it) {
        // With the queue [id 3 failed at once, id 4], an untagged answer takes id 4, and tag 3
        // takes id 3.
        if (tag != 0 ? it->Id == tag : !it->FailedAtOnce) {
            py::object future = std::move(it->Future);
            Drop(found, it);
            return future;
        }
    }
    return py::object();
}

void Requests::Answer(const char* method, uint64_t tag, const py::object& argument) {
    if (Idle()) {
        return; // nothing waits: ticks pass without a look
    }
    const std::string name = method;
    py::object future;
    if (name == "on_notify") {
        const NotifyParams& notification = argument.cast<const NotifyParams&>();
        const bool failed = notification.Result == NotifyResult::Failed;
        // This is checked before the lookup by tag and type, so a Close fails requests of every
        // type.
        if (notification.Type == NotifyType::Close) {
            FailAll(argument);
            return;
        }
        if (notification.Type == NotifyType::OrderAction && tag == 0) {
            return; // the order's update that follows answers it
        }
        future = Take(notification.Type, tag);
        if (!future) {
            return;
        }
        if (failed) {
            Complete(future, "set_exception", Failure(argument));
        } else if (IsQuery(notification.Type)) {
            // The future is parked until the records callback for this query type arrives, and
            // that callback's argument becomes the result.
            answering_[notification.Type] = std::move(future);
        } else {
            Complete(future, "set_result", argument);
        }
        return;
    }
    const int query = QueryOf(name);
    if (query >= 0) {
        auto found = answering_.find(query);
        if (found != answering_.end()) {
            future = std::move(found->second);
            answering_.erase(found);
            Complete(future, "set_result", argument);
        }
        return;
    }
    if (name == "on_order_update") {
        const Order& order = argument.cast<const Order&>();
        auto found = orders_.find(OrderKey(order.FrontID, order.SessionID, order.OrderRef));
        if (found != orders_.end()) {
            // Futures under one key are answered oldest first.
            future = std::move(found->second.front());
            found->second.pop_front();
            if (found->second.empty()) {
                orders_.erase(found);
            }
            Complete(future, "set_result", argument);
        }
    }
}

void Requests::FailAll(const py::object& notification) {
    // Taken out first: a future's done callbacks may make new requests.
    std::vector<py::object> left;
    for (auto& type : waiting_) {
        for (auto& waiting : type.second) {
            left.push_back(std::move(waiting.Future));
        }
    }
    for (auto& query : answering_) {
        left.push_back(std::move(query.second));
    }
    for (auto& order : orders_) {
        for (auto& future : order.second) {
            left.push_back(std::move(future));
        }
    }
    waiting_.clear();
    answering_.clear();
    orders_.clear();
    // Each future gets its own RequestFailed, built from the same notification.
    for (const py::object& future : left) {
        Complete(future, "set_exception", Failure(notification));
    }
}

// Front 1, session 42 and reference "17" give "1:42:17", the same key on_order_update builds from
// the Order's fields.
std::string Requests::OrderKey(int32_t frontId, int32_t sessionId, const std::string& orderRef) {
    return std::to_string(frontId) + ":" + std::to_string(sessionId) + ":" + orderRef;
}

// Py_VISIT returns early with the visitor's nonzero result and skips null pointers, such as
// futures that were already moved out.
int Requests::Visit(visitproc visit, void* arg) {
    for (auto& type : waiting_) {
        for (auto& waiting : type.second) {
            Py_VISIT(waiting.Future.ptr());
        }
    }
    for (auto& query : answering_) {
        Py_VISIT(query.second.ptr());
    }
    for (auto& order : orders_) {
        for (auto& future : order.second) {
            Py_VISIT(future.ptr());
        }
    }
    return 0;
}

// Drops the references without completing the futures.
void Requests::Clear() {
    waiting_.clear();
    answering_.clear();
    orders_.clear();
}

} // namespace Python
} // namespace Tesmora
