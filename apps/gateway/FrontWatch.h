#pragma once

#include <atomic>
#include <chrono>
#include <string>

namespace Tesmora {
namespace Gateway {

// Says why a side's front cannot be reached while its API is not connected:
// the CTP API reconnects by itself but tells nothing of why it cannot. The
// gateway tries the front's addresses itself (a TCP connect, nothing sent)
// and names the failure: refused, timed out, unreachable, unresolvable.
//
// Threads: OnConnect, OnDisconnect and OnOpen on the adapter's callback thread
// (OnOpen also on the main thread, within Open); Check
// on the main thread, which alone keeps what was said.
class FrontWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds FirstLook{2}; // the API's first connect
    static constexpr std::chrono::seconds LookEvery{5};
    static constexpr std::chrono::seconds SayAgainAfter{60};

    // `fronts`: "tcp://host:port", several comma-separated.
    FrontWatch(std::string side, std::string fronts, Clock::time_point started);

    void OnConnect();
    void OnDisconnect();
    // The side logged in: whatever was said before is over.
    void OnOpen();

    // A line to say, or empty: when the reason changes, or once a minute while
    // it stays. Main thread.
    std::string Check(Clock::time_point now);

    // Why a connection to "tcp://host:port" fails; empty when it connects.
    static std::string Probe(const std::string& front, std::chrono::milliseconds timeout);

private:
    // Why each front that fails cannot be reached; empty when all connect.
    std::string ProbeAll() const;

    const std::string Side;
    const std::string Fronts;
    std::atomic<bool> Connected{false};
    std::atomic<bool> Dropped{false}; // a connection was lost and not yet said
    std::atomic<bool> Opened{false};  // an Open since the last Check

    // Main thread only.
    std::string Said;
    Clock::time_point SaidAt;
    Clock::time_point NextLook;
};

} // namespace Gateway
} // namespace Tesmora
