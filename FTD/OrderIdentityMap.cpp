#include "FTD/OrderIdentityMap.h"

namespace Tesmora {
namespace FTD {

std::string OrderIdentityMap::KeyOf(int64_t frontID, int64_t sessionID, const std::string& orderRef) {
    return std::to_string(frontID) + ':' + std::to_string(sessionID) + ':' + orderRef;
}

// Own orders are known by the adapter's reference alone: a gateway chained
// behind another learns its front and session only from the returns.
std::string OrderIdentityMap::KeyOf(const Entry& entry) {
    return entry.Own ? entry.OrderRef : KeyOf(entry.FrontID, entry.SessionID, entry.OrderRef);
}

const OrderIdentityMap::Entry* OrderIdentityMap::Find(const TradeApi::Order& order) const {
    const auto own = Entries.find(order.OrderRef);
    if (own != Entries.end()) {
        const Entry& entry = own->second;
        const bool unknownSession = entry.FrontID == 0 && entry.SessionID == 0;
        if (unknownSession || (entry.FrontID == order.FrontID && entry.SessionID == order.SessionID)) {
            return &entry;
        }
    }
    const auto seen = Entries.find(KeyOf(order.FrontID, order.SessionID, order.OrderRef));
    return seen != Entries.end() ? &seen->second : nullptr;
}

std::string OrderIdentityMap::Remember(Entry entry) {
    std::string key = KeyOf(entry);
    entry.Sequence = NextSequence++;
    const auto inserted = Entries.insert_or_assign(key, std::move(entry));
    if (!inserted.second) {
        return key;
    }
    EntriesInOrder.push_back(key);
    // The oldest go first: a client that cancels an order that old names it by
    // its exchange identification, which needs no entry.
    while (Entries.size() > MaxEntries) {
        Entries.erase(EntriesInOrder.front());
        EntriesInOrder.pop_front();
    }
    return key;
}

const OrderIdentityMap::Entry* OrderIdentityMap::Resolve(const std::string& clientRef, int64_t frontID,
                                                         int64_t sessionID, bool& ambiguous) const {
    ambiguous = false;
    const Entry* own = nullptr;
    const Entry* seen = nullptr;
    size_t seenCount = 0;
    for (const auto& item : Entries) {
        const Entry& entry = item.second;
        if (entry.Own) {
            if (entry.ClientOrderRef == clientRef && (own == nullptr || entry.Sequence > own->Sequence)) {
                own = &entry;
            }
        } else if (entry.OrderRef == clientRef && (frontID == 0 || entry.FrontID == frontID) &&
                   (sessionID == 0 || entry.SessionID == sessionID)) {
            seen = &entry;
            ++seenCount;
        }
    }
    if (own != nullptr) {
        return own;
    }
    ambiguous = seenCount > 1;
    return seenCount == 1 ? seen : nullptr;
}

std::string OrderIdentityMap::ClientOrderRef(const TradeApi::Order& order) const {
    const Entry* entry = Find(order);
    return entry != nullptr ? entry->ClientOrderRef : order.OrderRef;
}

} // namespace FTD
} // namespace Tesmora
