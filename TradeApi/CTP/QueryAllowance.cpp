/*
 * Spaces the queries of one session by keeping the time of the next free turn under one mutex.
 * WaitTurn blocks until that turn comes, and TryTakeTurn takes it only if it is already due;
 * either one, on taking it, moves the next turn one Interval past now. RecordSend pushes the turn
 * out for a query sent outside the pace. Interrupt wakes every waiter through the condition
 * variable, and waits keep failing until Resume.
 */
#include "TradeApi/CTP/QueryAllowance.h"

#include <algorithm>

namespace Tesmora {
namespace TradeApi {

void QueryAllowance::RecordSend() {
    std::lock_guard<std::mutex> guard(Mutex);
    // The max keeps a turn that is already later from being pulled back. At 1050 ms, a send at
    // time t makes the next turn no earlier than t+1.05 s.
    NextTurn = std::max(NextTurn, std::chrono::steady_clock::now() + Interval);
}

bool QueryAllowance::WaitTurn(std::chrono::steady_clock::time_point earliest) {
    std::unique_lock<std::mutex> lock(Mutex);
    for (;;) {
        // The interrupt flag is checked on every pass, so a waiter woken by Interrupt returns
        // false before it could take a turn.
        if (Interrupted) {
            return false;
        }
        const auto now = std::chrono::steady_clock::now();
        const auto turn = std::max(earliest, NextTurn);
        if (now >= turn) {
            NextTurn = now + Interval;
            return true;
        }
        // RecordSend does not notify, so a waiter wakes at its old turn and recomputes. The loop
        // also absorbs spurious wakeups.
        Changed.wait_until(lock, turn);
    }
}

bool QueryAllowance::TryTakeTurn(std::chrono::steady_clock::time_point& next) {
    std::lock_guard<std::mutex> guard(Mutex);
    const auto now = std::chrono::steady_clock::now();
    // Interrupted is not checked here; a caller that must not block only learns when to come back.
    // Example: a turn taken at 0 s with 1050 ms gives false at 0.5 s, with next set to 1.05 s.
    if (now < NextTurn) {
        next = NextTurn;
        return false;
    }
    NextTurn = now + Interval;
    return true;
}

void QueryAllowance::Interrupt() {
    std::lock_guard<std::mutex> guard(Mutex);
    Interrupted = true;
    Changed.notify_all();
}

void QueryAllowance::Resume() {
    std::lock_guard<std::mutex> guard(Mutex);
    Interrupted = false;
}

void QueryAllowance::SetInterval(std::chrono::milliseconds interval) {
    std::lock_guard<std::mutex> guard(Mutex);
    Interval = interval;
}

} // namespace TradeApi
} // namespace Tesmora
