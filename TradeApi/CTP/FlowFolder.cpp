/*
 * Creates a nested folder and turns a comma-separated list of host addresses into front addresses
 * that each carry a scheme.
 */
#include "TradeApi/CTP/FlowFolder.h"

#include <sys/stat.h>
#include <sys/types.h>

namespace Tesmora {
namespace TradeApi {

namespace {

constexpr size_t MaxFlowPath = 255;

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

} // namespace

bool CreateFlowFolder(const std::string& path) {
    if (path.size() > MaxFlowPath) {
        return false;
    }
    std::string folder = path;
    // One trailing separator is dropped, so "a/b/" makes "a/b"; a path of only "/" ends empty and
    // is refused.
    if (!folder.empty() && IsSeparator(folder.back())) {
        folder.pop_back();
    }
    if (folder.empty()) {
        return false;
    }
    // Starting at 1 skips a leading separator, so "/a/b" tries "/a" and never the empty prefix.
    for (size_t i = 1; i < folder.size(); ++i) {
        if (IsSeparator(folder[i])) {
            mkdir(folder.substr(0, i).c_str(), 0700); // failures show in the final test
        }
    }
    mkdir(folder.c_str(), 0700);
    struct stat status;
    // Success is judged only here: an existing directory counts, whatever mkdir returned.
    return stat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

std::string FrontAddress(const std::string& hostAddress, int hostProtocol) {
    if (hostAddress.size() >= 6 && hostAddress.compare(3, 3, "://") == 0) {
        return hostAddress;
    }
    return (hostProtocol == 1 ? "udp://" : "tcp://") + hostAddress;
}

std::vector<std::string> FrontAddresses(const std::string& hostAddresses, int hostProtocol) {
    std::vector<std::string> fronts;
    size_t start = 0;
    // The <= lets the piece after a last comma be examined too; "a, ,b" yields two fronts, the
    // blank piece skipped.
    while (start <= hostAddresses.size()) {
        size_t end = hostAddresses.find(',', start);
        if (end == std::string::npos) {
            end = hostAddresses.size();
        }
        const size_t first = hostAddresses.find_first_not_of(' ', start);
        if (first != std::string::npos && first < end) {
            const size_t last = hostAddresses.find_last_not_of(' ', end - 1);
            fronts.push_back(FrontAddress(hostAddresses.substr(first, last - first + 1), hostProtocol));
        }
        start = end + 1;
    }
    return fronts;
}

} // namespace TradeApi
} // namespace Tesmora
