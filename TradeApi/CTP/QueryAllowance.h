#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Tesmora {
namespace TradeApi {

// The front's query allowance, shared by everything that sends a query on
// one session: the host's queries, the paced demands and the query chains'
// follow-ups. Every query that goes out takes a turn; turns are at least one
// interval apart. Any thread.
class QueryAllowance {
public:
    // The front grants one query a second; the margin keeps timer jitter from
    // making a paced query arrive a hair early.
    static constexpr std::chrono::milliseconds DefaultInterval{1050};

    // A query went out now without waiting for its turn.
    void RecordSend();
    // Waits until a turn no earlier than `earliest` is free and takes it; false
    // when Interrupt ended the wait first.
    bool WaitTurn(std::chrono::steady_clock::time_point earliest);
    // The next free turn, taken only if it has come: a caller that must not
    // block gets false and the time to come back.
    bool TryTakeTurn(std::chrono::steady_clock::time_point& next);
    // Ends the waits under way (the adapter closes or is destroyed).
    void Interrupt();
    // A later wait waits again.
    void Resume();
    // For tests: a shorter pace.
    void SetInterval(std::chrono::milliseconds interval);

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    std::chrono::steady_clock::time_point NextTurn;      // guarded by Mutex
    std::chrono::milliseconds Interval{DefaultInterval}; // guarded by Mutex
    bool Interrupted = false;                            // guarded by Mutex
};

} // namespace TradeApi
} // namespace Tesmora
