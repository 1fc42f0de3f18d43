/*
 * Decides admission in two steps: Admits checks a connection's address against the CIDR ranges
 * Configure parsed and against BlockedUntil, and Login checks user, broker and password against
 * the users file ReadUsers loaded. Failed logins are timed per address in Refusals; reaching
 * RefusalsBeforeBlock within RefusalWindow sets a BlockedUntil deadline that Admits enforces and
 * clears once it has passed. Users and Ranges are filled only by Configure; Lock guards the two
 * maps that change at run time, and the refusal counters are atomics read without it.
 */
#include "FTD/ProxyAccess.h"

#include <asio/ip/address.hpp>
#include <crypt.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace Tesmora {
namespace FTD {

using Utils::SlimLockGuard;

namespace {

// Splits on any one of the separator characters and keeps empty parts: "a,,b" gives "a", "", "b",
// and "" gives one empty part; start <= size yields a trailing empty part after a final separator.
std::vector<std::string> Split(const std::string& text, const std::string& separators) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(separators, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Removes the empty parts Split keeps, so doubled commas or spaces in a list are harmless.
std::vector<std::string> NonEmpty(std::vector<std::string> parts) {
    parts.erase(std::remove(parts.begin(), parts.end(), std::string()), parts.end());
    return parts;
}

bool Contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// A connection's address as 4 or 16 bytes; an IPv4 address mapped into IPv6
// reads as the IPv4 one.
bool AddressBytes(const std::string& text, unsigned char bytes[16], size_t& length) {
    std::error_code error;
    asio::ip::address address = asio::ip::make_address(text, error);
    if (error) {
        return false;
    }
    if (address.is_v6() && address.to_v6().is_v4_mapped()) {
        // Unwraps ::ffff:a.b.c.d to its IPv4 form, so an IPv4 range matches a client that arrived
        // on a dual-stack socket.
        address = asio::ip::make_address_v4(asio::ip::v4_mapped, address.to_v6());
    }
    if (address.is_v4()) {
        const auto v4 = address.to_v4().to_bytes();
        std::memcpy(bytes, v4.data(), 4);
        length = 4;
    } else {
        const auto v6 = address.to_v6().to_bytes();
        std::memcpy(bytes, v6.data(), 16);
        length = 16;
    }
    return true;
}

// Compares the whole of both texts whatever their contents, so that the time
// taken tells nothing of a hash.
bool SameText(const std::string& a, const std::string& b) {
    // A length mismatch sets a bit up front, and b's index falls back to 0 past its end so every
    // byte of a is still visited; an empty b is never a match.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i < b.size() ? i : 0]);
    }
    return difference == 0 && !b.empty();
}

bool IsCryptHash(const std::string& hash) {
    // rfind at position 0 is a prefix test, so only hashes starting "$6$" or "$y$" pass.
    return (hash.rfind("$6$", 0) == 0 || hash.rfind("$y$", 0) == 0) && hash.find(':') == std::string::npos;
}

} // namespace

bool ProxyUser::MayActFor(const std::string& brokerID, const std::string& investorID) const {
    // Exact string matches against both lists; no entry stands for all brokers or investors.
    return Contains(Brokers, brokerID) && Contains(Investors, investorID);
}

bool ProxyAccess::ParseRange(const std::string& text, Range& range) {
    const size_t slash = text.find('/');
    if (!AddressBytes(text.substr(0, slash), range.Bytes, range.Length)) {
        return false;
    }
    // Without a slash, substr takes the whole text and the prefix is the full width, 32 bits for
    // IPv4 or 128 for IPv6, one host.
    const int maximum = int(range.Length * 8);
    range.PrefixBits = maximum;
    if (slash == std::string::npos) {
        return true;
    }
    const std::string bits = text.substr(slash + 1);
    if (bits.empty() || bits.size() > 3 || bits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    range.PrefixBits = std::stoi(bits);
    return range.PrefixBits <= maximum;
}

bool ProxyAccess::InRange(const Range& range, const unsigned char* bytes, size_t length) {
    // An IPv4 address never matches an IPv6 range or the reverse; mapped addresses were already
    // unwrapped.
    if (length != range.Length) {
        return false;
    }
    // Whole bytes are compared first, then the leftover bits of the next byte under a mask: for
    // /20, whole is 2, rest is 4 and the mask is 0xf0.
    const int whole = range.PrefixBits / 8;
    if (std::memcmp(bytes, range.Bytes, size_t(whole)) != 0) {
        return false;
    }
    const int rest = range.PrefixBits % 8;
    if (rest == 0) {
        return true;
    }
    const auto mask = static_cast<unsigned char>(0xff << (8 - rest));
    return (bytes[whole] & mask) == (range.Bytes[whole] & mask);
}

std::string ProxyAccess::Configure(const std::string& usersFile, const std::string& allowFrom) {
    // The first bad entry ends Configure with its message; ranges parsed before it stay in Ranges.
    for (const std::string& entry : NonEmpty(Split(allowFrom, ", \t"))) {
        Range range{};
        if (!ParseRange(entry, range)) {
            return "Proxy.AllowFrom: \"" + entry + "\" is no address or CIDR range";
        }
        Ranges.push_back(range);
    }
    if (!usersFile.empty()) {
        // Set whenever a path is given, even if ReadUsers then fails.
        CheckLogins = true;
        return ReadUsers(usersFile);
    }
    return std::string();
}

std::string ProxyAccess::ReadUsers(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        return "Proxy.Users: cannot read " + path;
    }
    std::string line;
    for (int number = 1; std::getline(file, line); ++number) {
        // Drops a trailing CR, so files saved with CRLF endings parse the same.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        const std::string where = path + " line " + std::to_string(number) + ": ";
        // Split keeps empty fields, so "u:h::i" has four fields and an empty broker list, refused
        // below.
        const std::vector<std::string> fields = Split(line, ":");
        // The hash itself holds '$' but no ':'.
        if (fields.size() != 4 && fields.size() != 5) {
            return where + "expected user:hash:brokers:investors[:appid]";
        }
        ProxyUser user;
        user.Name = fields[0];
        user.Hash = fields[1];
        user.Brokers = NonEmpty(Split(fields[2], ","));
        user.Investors = NonEmpty(Split(fields[3], ","));
        user.AppID = fields.size() == 5 ? fields[4] : std::string();
        if (user.Name.empty()) {
            return where + "no user name";
        }
        if (!IsCryptHash(user.Hash)) {
            return where + "the hash is no SHA-512 ($6$) or yescrypt ($y$) crypt hash";
        }
        if (user.Brokers.empty() || user.Investors.empty()) {
            return where + "no broker or no investor";
        }
        // emplace reports false for a name already present, so a repeated user stops the read.
        if (!Users.emplace(user.Name, user).second) {
            return where + "user " + user.Name + " given twice";
        }
    }
    return std::string();
}

bool ProxyAccess::Admits(const std::string& address) {
    // No allow-list admits every address at this step; with a list, an address that fails to parse
    // is refused.
    bool admitted = Ranges.empty();
    unsigned char bytes[16];
    size_t length = 0;
    if (!admitted && AddressBytes(address, bytes, length)) {
        admitted = std::any_of(Ranges.begin(), Ranges.end(),
                               [&](const Range& range) { return InRange(range, bytes, length); });
    }
    if (admitted) {
        SlimLockGuard guard(Lock);
        const auto blocked = BlockedUntil.find(address);
        // An expired block is erased at the first accept after it, so BlockedUntil sheds addresses
        // that come back.
        if (blocked != BlockedUntil.end()) {
            if (Now() < blocked->second) {
                admitted = false;
            } else {
                BlockedUntil.erase(blocked);
            }
        }
    }
    if (!admitted) {
        RefusedConnectionCount.fetch_add(1);
    }
    return admitted;
}

const ProxyUser* ProxyAccess::Find(const std::string& user) const {
    const auto found = Users.find(user);
    return found != Users.end() ? &found->second : nullptr;
}

const ProxyUser* ProxyAccess::Login(const std::string& address, const std::string& user,
                                    const std::string& password, const std::string& brokerID) {
    const ProxyUser* found = Find(user);
    bool accepted = false;
    // An unknown user or a broker not on the user's list skips crypt_r and counts as a refusal,
    // like a wrong password.
    if (found != nullptr && Contains(found->Brokers, brokerID)) {
        // crypt_r's state is large: one on the heap a login.
        auto data = std::make_unique<crypt_data>();
        // crypt_r takes the algorithm and salt from the stored hash, so a right password
        // reproduces that hash exactly.
        const char* hashed = crypt_r(password.c_str(), found->Hash.c_str(), data.get());
        accepted = hashed != nullptr && SameText(found->Hash, hashed);
    }
    if (accepted) {
        return found;
    }
    RefusedLoginCount.fetch_add(1);
    const Clock::time_point now = Now();
    SlimLockGuard guard(Lock);
    // Addresses that stopped guessing are forgotten, so the history stays small.
    if (Refusals.size() > 4096) {
        for (auto entry = Refusals.begin(); entry != Refusals.end();) {
            entry = now - entry->second.back() > RefusalWindow ? Refusals.erase(entry) : std::next(entry);
        }
    }
    std::deque<Clock::time_point>& times = Refusals[address];
    times.push_back(now);
    // Keeps only times within RefusalWindow of now; with the defaults, a fifth refusal within 60
    // seconds blocks the address for 300.
    while (!times.empty() && now - times.front() > RefusalWindow) {
        times.pop_front();
    }
    if (times.size() >= size_t(RefusalsBeforeBlock)) {
        BlockedUntil[address] = now + BlockTime;
        // Cleared so a blocked address counts from zero once its block ends.
        times.clear();
    }
    return nullptr;
}

} // namespace FTD
} // namespace Tesmora
