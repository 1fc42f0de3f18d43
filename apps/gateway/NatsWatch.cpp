#include "NatsWatch.h"

#include "Console.h"

namespace Tesmora {
namespace Gateway {

namespace {

// Says `now` when it differs from what was said before and is not empty.
void SayChange(std::string& said, const std::string& now, Console::Level level) {
    if (now != said && !now.empty()) {
        Console::SayFailure(now, level);
    }
    said = now;
}

} // namespace

void NatsWatch::Look(const NatsPublisher::Counts& counts) {
    const int connected = counts.Connected ? 1 : 0;
    if (!counts.Known) {
        // Still connecting: nothing to say yet.
    } else if (connected != Connected) {
        if (counts.Connected) {
            Console::Say("NATS connected to " + Url);
        } else {
            Console::SayFailure("NATS not connected to " + Url +
                                    (counts.LastError.empty() ? std::string() : ": " + counts.LastError),
                                Console::Level::Warning);
        }
        Connected = connected;
        LastError = counts.LastError;
    } else if (counts.LastError != LastError) {
        // A new reason while the state stays: the server refuses now where it
        // was away, or reports a fault of its own.
        if (!counts.LastError.empty()) {
            Console::SayFailure("NATS: " + counts.LastError, Console::Level::Warning);
        }
        LastError = counts.LastError;
    }
    SayChange(StreamProblem, counts.StreamProblem, Console::Level::Failure);
    SayChange(StreamWarning, counts.StreamWarning, Console::Level::Warning);
}

void NatsWatch::Finish(const NatsPublisher::Counts& counts) {
    Console::Say("NATS published=" + std::to_string(counts.Published) +
                 " dropped=" + std::to_string(counts.Dropped));
    if (counts.ThrownAway > 0) {
        Console::SayFailure("NATS: " + std::to_string(counts.ThrownAway) +
                                " messages the client held while the server was away were thrown away at "
                                "exit (counted dropped)",
                            Console::Level::Warning);
    }
}

} // namespace Gateway
} // namespace Tesmora
