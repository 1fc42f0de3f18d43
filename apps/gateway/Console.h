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

// How much a line matters. Under systemd (JOURNAL_STREAM is set) each line
// begins with its syslog priority, so that `journalctl -p err` finds the
// failures.
enum class Level { Failure = 3, Warning = 4, Info = 6 };

// "gateway: " and the text, as a line, on the gateway's standard output.
void Say(const std::string& text, Level level = Level::Info);
// The same on the standard error: what went wrong, or may.
void SayFailure(const std::string& text, Level level = Level::Failure);

// The line as written, for the tests.
std::string LineOf(const std::string& text, Level level, bool underJournal);

} // namespace Console

} // namespace Gateway
} // namespace Tesmora
