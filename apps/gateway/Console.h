#pragma once

#include <string>

namespace Tesmora {
namespace Gateway {

// The gateway's own lines, one event a line, on the standard output it was
// started with, while the library's trace lines ("* ...") go where the
// operator chose. Say and SayFailure may be called from any thread: each line
// is one write.
namespace Console {

// Keeps the original standard output for the gateway's lines and sends
// descriptor 1, where the library writes its trace, to `traceFile` (empty:
// /dev/null), unless `trace` keeps it on the standard output too. Call once,
// before the library is loaded. Returns where the trace goes, for the
// operator; on failure, empty with the reason in `error`.
std::string RouteTrace(bool trace, const std::string& traceFile, std::string& error);

// "gateway: " and the text, as a line.
void Say(const std::string& text);
// The same, for what went wrong: on the standard error.
void SayFailure(const std::string& text);

} // namespace Console

} // namespace Gateway
} // namespace Tesmora
