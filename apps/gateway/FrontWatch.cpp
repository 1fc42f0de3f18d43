/*
 * Turns one side's connection events into lines for the main thread. The adapter's callbacks only
 * set atomic flags. Check consumes them: it reports a lost connection first, and otherwise probes
 * each comma-separated front with a plain TCP connect while the API stays disconnected. Repeats of
 * the last line are held back for a minute, and a login clears what was said.
 */
#include "FrontWatch.h"

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>

namespace Tesmora {
namespace Gateway {

namespace {

// Plain words for the usual connect failures; any other errno falls back to strerror's text.
std::string ReasonOf(int error) {
    switch (error) {
    case ECONNREFUSED:
        return "connection refused (nothing listens on that port)";
    case ETIMEDOUT:
        return "timed out";
    case EHOSTUNREACH:
        return "host unreachable";
    case ENETUNREACH:
        return "network unreachable";
    case ECONNRESET:
        return "connection reset";
    default:
        return std::strerror(error);
    }
}

// Only spaces and tabs are trimmed; an all-blank text gives empty.
std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t");
    const size_t last = text.find_last_not_of(" \t");
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

} // namespace

FrontWatch::FrontWatch(std::string side, std::string fronts, Clock::time_point started)
    : Side(std::move(side)), Fronts(std::move(fronts)), NextLook(started + FirstLook) {}

void FrontWatch::OnConnect() {
    Connected.store(true);
}

void FrontWatch::OnDisconnect() {
    // The exchange lets a drop count only once after a connect: a second OnDisconnect with no
    // OnConnect in between sets nothing.
    if (Connected.exchange(false)) {
        Dropped.store(true);
    }
}

void FrontWatch::OnOpen() {
    Opened.store(true);
}

std::string FrontWatch::Check(Clock::time_point now) {
    if (Opened.exchange(false)) {
        Said.clear();
    }
    std::string line;
    if (Dropped.exchange(false)) {
        line = Side + " front connection lost (closed or reset by the front, or silent too long); the API "
                      "reconnects by itself";
    } else if (!Connected.load() && now >= NextLook) {
        NextLook = now + LookEvery;
        const std::string reasons = ProbeAll();
        if (!reasons.empty()) {
            line = Side + " front unreachable: " + reasons +
                   "; the API tries again by itself every few seconds, and the proxies keep serving their "
                   "programs";
        }
    }
    // The same line within SayAgainAfter is suppressed; a different line, or the same one after
    // that time, is said and remembered.
    if (line.empty() || (line == Said && now - SaidAt < SayAgainAfter)) {
        return std::string();
    }
    Said = line;
    SaidAt = now;
    return line;
}

std::string FrontWatch::ProbeAll() const {
    std::string reasons;
    size_t start = 0;
    // The <= also takes the text after the last comma: "a, b" gives "a", then " b" trimmed to "b".
    // Empty entries from doubled commas are skipped.
    while (start <= Fronts.size()) {
        const size_t comma = std::min(Fronts.find(',', start), Fronts.size());
        const std::string front = Trim(Fronts.substr(start, comma - start));
        start = comma + 1;
        if (front.empty()) {
            continue;
        }
        const std::string why = Probe(front, std::chrono::milliseconds(1000));
        if (!why.empty()) {
            reasons += (reasons.empty() ? "" : "; ") + front + ": " + why;
        }
    }
    return reasons;
}

std::string FrontWatch::Probe(const std::string& front, std::chrono::milliseconds timeout) {
    std::string address = front;
    const size_t scheme = address.find("://");
    if (scheme != std::string::npos) {
        address = address.substr(scheme + 3);
    }
    // The last colon splits host from port, so a bracketed IPv6 host keeps its own colons:
    // "[::1]:9000" gives host "::1" and port "9000".
    const size_t colon = address.rfind(':');
    if (colon == std::string::npos || colon == 0) {
        return "no host:port in the address";
    }
    std::string host = address.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    const std::string port = address.substr(colon + 1);
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
    if (resolved != 0) {
        return "cannot resolve " + host + ": " + ::gai_strerror(resolved);
    }
    const std::unique_ptr<addrinfo, void (*)(addrinfo*)> owned(found, ::freeaddrinfo);
    // Only the first resolved address is tried; the non-blocking socket lets poll bound the wait
    // by the timeout.
    const int socket = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        return std::strerror(errno);
    }
    std::string why;
    if (::connect(socket, found->ai_addr, found->ai_addrlen) != 0) {
        if (errno != EINPROGRESS) {
            why = ReasonOf(errno);
        } else {
            pollfd waiting{socket, POLLOUT, 0};
            const int ready = ::poll(&waiting, 1, int(timeout.count()));
            int error = 0;
            socklen_t length = sizeof error;
            if (ready == 0) {
                why = ReasonOf(ETIMEDOUT);
            } else if (ready < 0 || ::getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0) {
                why = std::strerror(errno);
            } else if (error != 0) {
                why = ReasonOf(error);
            }
        }
    }
    ::close(socket);
    return why;
}

} // namespace Gateway
} // namespace Tesmora
