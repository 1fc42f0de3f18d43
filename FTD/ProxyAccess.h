#pragma once

#include "Utils/SlimLock.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Tesmora {
namespace FTD {

// One user of the proxies: the password it logs in with (as a crypt(3) hash),
// the brokers and investors it may act for, and the AppID its authentication
// must carry (empty: any).
struct ProxyUser {
    std::string Name;
    std::string Hash;
    std::vector<std::string> Brokers;
    std::vector<std::string> Investors;
    std::string AppID;

    bool MayActFor(const std::string& brokerID, const std::string& investorID) const;
};

// Who may connect to a proxy and log in. An allow-list of addresses and CIDR
// ranges (IPv4 and IPv6) decides at accept, before a byte is read. A users
// file (`user:hash:brokers:investors[:appid]` a line, the hash a SHA-512 or
// yescrypt crypt(3) hash as mkpasswd writes it) decides at login. An address
// that fails five logins within a minute is closed at accept for five
// minutes. Nothing here ever prints a password or a hash.
//
// Threads: Configure runs on the adapter's Open before the listener starts;
// Admits on the listener's accept thread, Login on the sessions' worker
// threads. Lock guards the refusal history; users and ranges are fixed after
// Configure.
class ProxyAccess {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr int RefusalsBeforeBlock = 5;
    static constexpr std::chrono::seconds RefusalWindow{60};
    static constexpr std::chrono::seconds BlockTime{300};

    // The users file's path and the allow-list (separated by commas or
    // spaces); either may be empty. Empty on success, else what is wrong, with
    // the file and line.
    std::string Configure(const std::string& usersFile, const std::string& allowFrom);
    // Whether logins are checked against a users file.
    bool ChecksLogins() const { return CheckLogins; }
    bool HasAllowList() const { return !Ranges.empty(); }
    size_t UserCount() const { return Users.size(); }

    // At accept: the connection's address is on the allow-list (when there is
    // one) and not blocked. A refusal is counted.
    bool Admits(const std::string& address);
    // The user, when user, password and broker match; null otherwise, the
    // refusal counted against the address. Only with ChecksLogins.
    const ProxyUser* Login(const std::string& address, const std::string& user, const std::string& password,
                           const std::string& brokerID);
    // The user of that name, or null.
    const ProxyUser* Find(const std::string& user) const;

    uint64_t RefusedLogins() const { return RefusedLoginCount.load(); }
    uint64_t RefusedConnections() const { return RefusedConnectionCount.load(); }

    // The clock, a seam for tests.
    std::function<Clock::time_point()> Now = [] { return Clock::now(); };

private:
    struct Range {
        unsigned char Bytes[16];
        size_t Length; // 4 or 16
        int PrefixBits;
    };
    static bool ParseRange(const std::string& text, Range& range);
    // The address's 4 or 16 bytes within the range.
    static bool InRange(const Range& range, const unsigned char* bytes, size_t length);
    std::string ReadUsers(const std::string& path);

    bool CheckLogins = false;
    std::map<std::string, ProxyUser> Users;
    std::vector<Range> Ranges;

    Utils::SlimLock Lock;
    std::map<std::string, std::deque<Clock::time_point>> Refusals; // by address, within the window
    std::map<std::string, Clock::time_point> BlockedUntil;         // by address
    std::atomic<uint64_t> RefusedLoginCount{0};
    std::atomic<uint64_t> RefusedConnectionCount{0};
};

} // namespace FTD
} // namespace Tesmora
