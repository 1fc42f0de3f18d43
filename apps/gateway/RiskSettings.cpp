/*
 * Turns the risk options into the trade adapter's "Risk.*" configuration keys, summarizes those
 * keys for the start-up line, and halts or resumes trading by creating or removing a single halt
 * file. HaltFileOf is the one place that path is chosen, so Halt, Resume and the "Risk.HaltFile"
 * key always name the same file. Halt and Resume report in words and never throw, and their caller
 * prints what they return.
 */
#include "RiskSettings.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Tesmora {
namespace Gateway {

std::string HaltFileOf(const Options& options) {
    // The cache path is joined to "halt" with no separator added, so a cache path of
    // "/var/cache/gw/" gives "/var/cache/gw/halt".
    return options.Risk.HaltFile.empty() ? options.CachePath + "halt" : options.Risk.HaltFile;
}

void AddRiskConfigs(const Options& options, std::map<std::string, std::string>& configs) {
    const RiskOptions& risk = options.Risk;
    // A zero or negative value adds no key at all, so MaxPosition 0 leaves "Risk.MaxPosition" out
    // rather than writing "0".
    const auto number = [&](const char* key, int64_t value) {
        if (value > 0) {
            configs[key] = std::to_string(value);
        }
    };
    number("Risk.OrdersPerSecond", risk.OrdersPerSecond);
    number("Risk.SessionOrdersPerSecond", risk.SessionOrdersPerSecond);
    number("Risk.MaxOrderVolume", risk.MaxOrderVolume);
    number("Risk.MaxWorkingOrders", risk.MaxWorkingOrders);
    number("Risk.MaxCancelsPerInstrument", risk.MaxCancelsPerInstrument);
    number("Risk.MaxPosition", risk.MaxPosition);
    if (risk.SelfTrade) {
        configs["Risk.SelfTrade"] = "true";
    }
    // An empty PriceBand and the literal "false" both mean no key; any other text is passed
    // through as it stands.
    if (!risk.PriceBand.empty() && risk.PriceBand != "false") {
        configs["Risk.PriceBand"] = risk.PriceBand;
    }
    // Always: SIGUSR2 halts a gateway that sets no rule too.
    configs["Risk.HaltFile"] = HaltFileOf(options);
}

// The map iterates in key order, so the rules come out sorted: {Risk.HaltFile:/c/halt,
// Risk.MaxPosition:10, Risk.SelfTrade:true} gives "risk rules: MaxPosition=10 SelfTrade=true; halt
// file /c/halt". Keys without the "Risk." prefix are skipped.
std::string DescribeRisk(const std::map<std::string, std::string>& configs) {
    std::string rules;
    std::string haltFile;
    for (const auto& entry : configs) {
        if (entry.first == "Risk.HaltFile") {
            haltFile = entry.second;
        } else if (entry.first.compare(0, 5, "Risk.") == 0) {
            rules += (rules.empty() ? "" : " ") + entry.first.substr(5) + "=" + entry.second;
        }
    }
    return "risk rules: " + (rules.empty() ? std::string("none") : rules) + "; halt file " + haltFile;
}

std::string Halt(const Options& options, const std::string& why) {
    const std::string path = HaltFileOf(options);
    // O_CREAT without O_TRUNC leaves an existing halt file untouched, so a second halt also
    // succeeds. Nothing is written, and a new file stays empty.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        return why + " received, but the halt file " + path + " cannot be created: " + std::strerror(errno);
    }
    ::close(fd);
    return why + " received: trading halted until " + path + " is removed (tesmora-gateway --resume)";
}

std::string Resume(const Options& options, bool& ok) {
    const std::string path = HaltFileOf(options);
    ok = true;
    if (::unlink(path.c_str()) == 0) {
        return "trading resumes: removed " + path;
    }
    // A missing file still leaves ok true, so --resume on a gateway that is not halted exits 0.
    // Any other unlink error, such as EACCES, sets ok to false.
    if (errno == ENOENT) {
        return "not halted: there is no " + path;
    }
    ok = false;
    return "cannot remove " + path + ": " + std::strerror(errno);
}

} // namespace Gateway
} // namespace Tesmora
