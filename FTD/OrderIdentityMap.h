#pragma once

#include "TradeApi/Order.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>

namespace Tesmora {
namespace FTD {

// The orders one downstream client knows, and under which identity: the orders
// it inserted through its session (the adapter's reference beside the client's
// own) and the orders it saw in order query answers (under their front,
// session and reference). A cancel resolves through it to the adapter's
// reference, and every return is shown to the client under the reference it
// knows. Bounded: the oldest go first.
//
// Not thread-safe: its session's lock guards it.
class OrderIdentityMap {
public:
    struct Entry {
        std::string OrderRef; // the adapter's
        std::string ClientOrderRef;
        uint32_t RequestID = 0;
        bool Own = false;
        uint64_t Sequence = 0; // order of remembering
        int64_t FrontID = 0;
        int64_t SessionID = 0;
    };

    static constexpr size_t MaxEntries = 16384;

    // Remembers an entry (replacing one under the same key) and returns its key.
    std::string Remember(Entry entry);
    void Forget(const std::string& key) { Entries.erase(key); }
    // The entry of an order this client inserted or saw, or null.
    const Entry* Find(const TradeApi::Order& order) const;
    // Resolves the client's reference of a cancel to the adapter's: its own
    // orders first (the latest), then the orders it saw, which must match one
    // order only. The entry, or null; ambiguous is set when several orders of
    // others match.
    const Entry* Resolve(const std::string& clientRef, int64_t frontID, int64_t sessionID,
                         bool& ambiguous) const;
    // The reference the client knows for an order.
    std::string ClientOrderRef(const TradeApi::Order& order) const;

private:
    static std::string KeyOf(int64_t frontID, int64_t sessionID, const std::string& orderRef);
    static std::string KeyOf(const Entry& entry);

    std::unordered_map<std::string, Entry> Entries;
    std::deque<std::string> EntriesInOrder; // keys of Entries, oldest first
    uint64_t NextSequence = 0;
};

} // namespace FTD
} // namespace Tesmora
