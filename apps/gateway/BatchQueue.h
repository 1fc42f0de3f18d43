#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

namespace Tesmora {
namespace Gateway {

// A bounded hand-over from any number of producers to one consumer, which
// takes everything waiting at once. The batch the consumer holds counts
// against the bound until it comes back for the next, so what waits and what
// is being worked on never pass the bound together.
template <class T> class BatchQueue {
public:
    explicit BatchQueue(size_t limit) : Limit(limit) {}

    // Any thread. False, taking nothing, when the bound is reached or the
    // queue is closed.
    template <class... Args> bool Emplace(Args&&... args) {
        bool wasEmpty = false;
        {
            std::lock_guard<std::mutex> guard(Mutex);
            if (Closed || Waiting.size() + InFlight >= Limit) {
                return false;
            }
            wasEmpty = Waiting.empty();
            Waiting.emplace_back(std::forward<Args>(args)...);
        }
        // The consumer waits only on an empty queue: one wake-up per burst.
        if (wasEmpty) {
            Changed.notify_one();
        }
        return true;
    }

    // The consumer, once done with `batch`: replaces it with what waits,
    // after waiting up to `patience` for something. False once the queue is
    // closed and nothing waits.
    bool Take(std::deque<T>& batch, std::chrono::milliseconds patience) {
        batch.clear();
        std::unique_lock<std::mutex> lock(Mutex);
        InFlight = 0;
        Changed.wait_for(lock, patience, [this] { return Closed || !Waiting.empty(); });
        if (Waiting.empty() && Closed) {
            return false;
        }
        batch.swap(Waiting);
        InFlight = batch.size();
        return true;
    }

    // Any thread: refuses what is offered from now on and wakes the consumer,
    // which still takes what waits.
    void Close() {
        {
            std::lock_guard<std::mutex> guard(Mutex);
            Closed = true;
        }
        Changed.notify_all();
    }

private:
    const size_t Limit;
    std::mutex Mutex; // guards all below
    std::condition_variable Changed;
    std::deque<T> Waiting;
    size_t InFlight = 0; // the consumer's batch
    bool Closed = false;
};

} // namespace Gateway
} // namespace Tesmora
