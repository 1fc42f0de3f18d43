/*
 * Decides whether the proxies' listen address, users file and open-proxy flag may be used
 * together, and words a status line saying who can log in. Both functions use the same loopback
 * test on ProxyIP.
 */
#include "ProxyExposure.h"

#include <arpa/inet.h>

#include <cstring>

namespace Tesmora {
namespace Gateway {

namespace {

// 127.0.0.0/8, ::1, or ::ffff:127.x.x.x.
bool IsLoopback(const std::string& ip) {
    in_addr v4{};
    if (inet_pton(AF_INET, ip.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    if (inet_pton(AF_INET6, ip.c_str(), &v6) == 1) {
        static const unsigned char loopback[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        static const unsigned char mapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
        return std::memcmp(v6.s6_addr, loopback, 16) == 0 ||
               (std::memcmp(v6.s6_addr, mapped, 12) == 0 && v6.s6_addr[12] == 127);
    }
    // A host name such as "localhost", or anything inet_pton cannot parse, counts as beyond
    // loopback.
    return false;
}

} // namespace

// An empty result means the settings are allowed; loopback, a users file or --allow-open-proxy
// each suffices.
std::string RefusedExposure(const Options& options) {
    if (IsLoopback(options.ProxyIP) || !options.ProxyUsers.empty() || options.AllowOpenProxy) {
        return std::string();
    }
    return "the proxies would listen on " + options.ProxyIP +
           " and accept any login, so anyone who reaches them could trade the account; give "
           "proxy-users (a users file), listen on 127.0.0.1, or pass --allow-open-proxy if that is meant";
}

std::string WhoGetsIn(const Options& options) {
    std::string line = "proxies on " + options.ProxyIP + " let in ";
    line += options.ProxyUsers.empty() ? "any login" : "the users of " + options.ProxyUsers;
    line += options.ProxyAllowFrom.empty() ? std::string(", from any address")
                                           : ", from " + options.ProxyAllowFrom + " only";
    // This marks exactly the case RefusedExposure lets through only because of --allow-open-proxy.
    if (options.ProxyUsers.empty() && !IsLoopback(options.ProxyIP)) {
        line += " (open proxy, as --allow-open-proxy says)";
    }
    return line;
}

} // namespace Gateway
} // namespace Tesmora
