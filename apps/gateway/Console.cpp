/*
 * Writes the gateway's own lines to a kept copy of the original standard output, or to the
 * standard error, after RouteTrace has moved descriptor 1 to the trace destination. RouteTrace
 * must run first, on the main thread, because Say reads Own without a lock. Until then, or when
 * --trace keeps the trace on the standard output, Say writes to stdout.
 */
#include "Console.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace Tesmora {
namespace Gateway {
namespace Console {

namespace {

// The original standard output once RouteTrace has moved descriptor 1;
// stdout before. Set once on the main thread before other threads start.
FILE* Own = nullptr;

// Decided once: systemd sets it for the service's whole life.
const bool UnderJournal = std::getenv("JOURNAL_STREAM") != nullptr;

// Flushing after each line sends it at once, so lines appear as events happen even when the stream
// is fully buffered.
void Write(FILE* stream, const std::string& text, Level level) {
    const std::string line = LineOf(text, level, UnderJournal);
    std::fwrite(line.data(), 1, line.size(), stream);
    std::fflush(stream);
}

} // namespace

std::string RouteTrace(bool trace, const std::string& traceFile, std::string& error) {
    if (trace) {
        return "library trace lines go to the standard output (--trace)";
    }
    // Flushing before descriptor 1 moves sends anything still buffered to the original output
    // rather than to the trace file.
    std::fflush(stdout);
    const int kept = ::dup(STDOUT_FILENO);
    FILE* own = kept >= 0 ? ::fdopen(kept, "w") : nullptr;
    if (own == nullptr) {
        error = std::string("cannot keep the standard output: ") + std::strerror(errno);
        if (kept >= 0) {
            ::close(kept);
        }
        return std::string();
    }
    const std::string target = traceFile.empty() ? "/dev/null" : traceFile;
    const int file = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0640);
    if (file < 0 || ::dup2(file, STDOUT_FILENO) < 0) {
        error = "cannot write the library's trace to " + target + ": " + std::strerror(errno);
        if (file >= 0) {
            ::close(file);
        }
        std::fclose(own);
        return std::string();
    }
    ::close(file);
    ::fcntl(kept, F_SETFD, FD_CLOEXEC);
    Own = own;
    return "library trace lines go to " + target + (traceFile.empty() ? " (--trace shows them)" : "");
}

std::string LineOf(const std::string& text, Level level, bool underJournal) {
    // Example: Level::Warning under the journal gives "<4>gateway: text\n"; outside it, "gateway:
    // text\n".
    const std::string priority = underJournal ? "<" + std::to_string(int(level)) + ">" : std::string();
    return priority + "gateway: " + text + "\n";
}

void Say(const std::string& text, Level level) {
    Write(Own != nullptr ? Own : stdout, text, level);
}

void SayFailure(const std::string& text, Level level) {
    Write(stderr, text, level);
}

} // namespace Console
} // namespace Gateway
} // namespace Tesmora
