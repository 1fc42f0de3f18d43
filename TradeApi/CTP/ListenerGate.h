#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace Tesmora {
namespace TradeApi {

// The host's listener and the calls running on it. A new listener takes over
// only once every call on the old one running on another thread has ended,
// so a host may destroy the old listener as soon as the setter returns. A
// setter called from inside a callback does not wait for itself, nor for
// another thread that is itself waiting in a setter.
//
// Threads: any. The mutex is never held while the listener runs.
template <class ListenerT> class ListenerGate {
public:
    // Runs call(listener) when one is set; an exception from it is traced and
    // stopped here, so the operation that notified goes on to its end.
    template <class Body> void Call(Body&& call) noexcept {
        ListenerT* listener;
        {
            std::lock_guard<std::mutex> guard(Mutex);
            listener = Current;
            if (listener == nullptr) {
                return;
            }
            Running.push_back({std::this_thread::get_id(), Generation, false});
        }
        try {
            call(*listener);
        } catch (const std::exception& e) {
            std::printf("* Exception in listener: %s\n", e.what());
        } catch (...) {
            std::printf("* Exception in listener\n");
        }
        std::lock_guard<std::mutex> guard(Mutex);
        const std::thread::id self = std::this_thread::get_id();
        for (size_t i = Running.size(); i-- > 0;) {
            if (Running[i].Thread == self) {
                Running.erase(Running.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        Ended.notify_all();
    }

    void Set(ListenerT* listener) { Replace(listener, false); }

    // No listener from now on, for good: the adapter is being destroyed.
    void Close() { Replace(nullptr, true); }

    // Setters waiting for calls to end; for diagnostics and tests.
    size_t WaitingSetters() {
        std::lock_guard<std::mutex> guard(Mutex);
        return Waiters;
    }

private:
    struct Entry {
        std::thread::id Thread;
        uint64_t Generation;
        bool Waiting; // its thread waits in Set: it runs nothing on the listener meanwhile
    };

    void Replace(ListenerT* listener, bool shut) {
        std::unique_lock<std::mutex> lock(Mutex);
        if (Shut) {
            return;
        }
        Current = listener;
        Shut = shut;
        const uint64_t generation = ++Generation;
        const std::thread::id self = std::this_thread::get_id();
        MarkWaiting(self, true);
        ++Waiters;
        Ended.notify_all();
        Ended.wait(lock, [&] {
            for (const Entry& entry : Running) {
                if (entry.Generation < generation && entry.Thread != self && !entry.Waiting) {
                    return false;
                }
            }
            return true;
        });
        --Waiters;
        MarkWaiting(self, false);
    }

    void MarkWaiting(std::thread::id thread, bool waiting) {
        for (Entry& entry : Running) {
            if (entry.Thread == thread) {
                entry.Waiting = waiting;
            }
        }
    }

    std::mutex Mutex;
    std::condition_variable Ended;
    ListenerT* Current = nullptr;
    uint64_t Generation = 0;
    std::vector<Entry> Running; // one entry per call under way
    bool Shut = false;
    size_t Waiters = 0;
};

} // namespace TradeApi
} // namespace Tesmora
