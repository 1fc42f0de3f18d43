#pragma once

#include <pybind11/pybind11.h>

#include <cstdint>
#include <deque>
#include <map>
#include <string>

namespace Tesmora {
namespace Python {

// The futures of one adapter's requests, completed by the callbacks that
// answer them. The interface gives answers no request ID, so they are matched
// by what it does promise:
// - a failure reported while the request is being made (the adapter refused
//   it at once) is that request's: the listener tags it (CallInProgress);
// - a front answers one session's requests of a kind in the order they were
//   made, so any other answer of a kind is the oldest waiting request's;
//   a query's Success notification is followed at once by its records, which
//   complete it;
// - an order action is answered by the next update of its order, found by
//   FrontID, SessionID and OrderRef (a refusal by the front comes as that
//   update too);
// - a Close fails whatever still waits, which no answer will reach.
// Everything here is touched with the interpreter lock held.
class Requests {
public:
    // A new future for a request of the notification type about to be made,
    // and the ID that tags failures reported during the call.
    pybind11::object Expect(int type, uint64_t& id);
    // After the call: whether a failure was reported during it, and for an
    // order action the order's key.
    void Made(int type, uint64_t id, bool failedAtOnce, const std::string& orderKey = std::string());
    // The call raised: its future is dropped.
    void Forget(int type, uint64_t id);

    // No future waits for an answer.
    bool Idle() const { return waiting_.empty() && answering_.empty() && orders_.empty(); }

    // With each callback, before the listener sees it.
    void Answer(const char* method, uint64_t tag, const pybind11::object& argument);

    // FrontID:SessionID:OrderRef.
    static std::string OrderKey(int32_t frontId, int32_t sessionId, const std::string& orderRef);

    int Visit(visitproc visit, void* arg);
    // Drops every future, unanswered; before the adapter object goes.
    void Clear();

private:
    struct Waiting {
        uint64_t Id;
        pybind11::object Future;
        bool FailedAtOnce = false;
    };
    pybind11::object Take(int type, uint64_t tag);
    void Drop(std::map<int, std::deque<Waiting>>::iterator queue, std::deque<Waiting>::iterator it);
    void FailAll(const pybind11::object& notification);

    uint64_t nextId_ = 0;
    std::map<int, std::deque<Waiting>> waiting_;                 // by notification type, oldest first
    std::map<int, pybind11::object> answering_;                  // a query whose records come next
    std::map<std::string, std::deque<pybind11::object>> orders_; // order actions, by order key
};

// The request a Python thread is making, with the interpreter lock held, so
// that the listener tags a failure of its type reported meanwhile. Set only
// around the adapter call, on the calling thread.
struct CallInProgress {
    const void* Listener;
    int Type;
    uint64_t Id;
    bool Failed = false;
};
extern thread_local CallInProgress* CurrentCall;

} // namespace Python
} // namespace Tesmora
