#pragma once

#include "NatsPublisher.h"

#include <string>

namespace Tesmora {
namespace Gateway {

// Tells the operator what changes in the NATS publishing: the connection
// coming and going with the client's reason, and the stream's problems, each
// once per change, not on every look. The gateway's main thread alone.
class NatsWatch {
public:
    explicit NatsWatch(std::string printableUrl) : Url(std::move(printableUrl)) {}

    void Look(const NatsPublisher::Counts& counts);
    // What the publisher counted to the end, once it stopped.
    void Finish(const NatsPublisher::Counts& counts);

private:
    const std::string Url; // without user information
    int Connected = -1;    // unknown until the first look
    std::string LastError;
    std::string StreamProblem;
    std::string StreamWarning;
};

} // namespace Gateway
} // namespace Tesmora
