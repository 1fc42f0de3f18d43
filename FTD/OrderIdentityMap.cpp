#include "FTD/OrderIdentityMap.h"

namespace Tesmora {
namespace FTD {

using Utils::SlimLockGuard;

namespace {

std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Exchanges write OrderSysID right-aligned; programs copy it either way.
std::string ExchangeKey(const std::string& exchangeID, const std::string& orderSysID) {
    return exchangeID + ':' + Trimmed(orderSysID);
}

} // namespace

std::string OrderIdentityMap::UpstreamKey(const Identity& upstream, bool exercise) {
    std::string key = exercise ? "E" : "";
    key += std::to_string(upstream.FrontID);
    key += ':';
    key += std::to_string(upstream.SessionID);
    key += ':';
    key += upstream.OrderRef;
    return key;
}

uint64_t OrderIdentityMap::FindID(const Index& index, const std::string& key) const {
    const auto found = index.find(key);
    return found != index.end() ? found->second : 0;
}

// An insertion made before the gateway knew its own upstream session is kept
// under front and session zero; the returns then name the real ones.
uint64_t OrderIdentityMap::FindUpstreamID(const Identity& upstream, bool exercise) const {
    const uint64_t id = FindID(ByUpstream, UpstreamKey(upstream, exercise));
    return id != 0 ? id : FindID(ByUpstream, UpstreamKey(Identity{0, 0, upstream.OrderRef}, exercise));
}

std::optional<OrderIdentityMap::Entry> OrderIdentityMap::Copy(uint64_t id) const {
    const auto entry = Entries.find(id);
    return entry != Entries.end() ? std::optional<Entry>(entry->second) : std::nullopt;
}

uint64_t OrderIdentityMap::Add(Entry entry) {
    const uint64_t id = NextID++;
    ByUpstream[UpstreamKey(entry.Upstream, entry.Exercise)] = id;
    if (entry.Own) {
        uint64_t& named = ByClient[UpstreamKey(entry.Client, entry.Exercise)];
        entry.Shadowed = named;
        named = id;
    }
    IndexExchange(id, entry);
    Entries.emplace(id, std::move(entry));
    EntriesInOrder.push_back(id);
    Evict();
    return id;
}

void OrderIdentityMap::IndexExchange(uint64_t id, const Entry& entry) {
    if (!Trimmed(entry.OrderSysID).empty()) {
        ByExchange[ExchangeKey(entry.ExchangeID, entry.OrderSysID)] = id;
    }
}

void OrderIdentityMap::Erase(uint64_t id) {
    const auto entry = Entries.find(id);
    if (entry == Entries.end()) {
        return;
    }
    const Entry& gone = entry->second;
    // An index may name a newer entry under the same key by now.
    const auto eraseIfOurs = [id](Index& index, const std::string& key) {
        const auto found = index.find(key);
        if (found != index.end() && found->second == id) {
            index.erase(found);
        }
    };
    eraseIfOurs(ByUpstream, UpstreamKey(gone.Upstream, gone.Exercise));
    if (gone.Own) {
        const auto named = ByClient.find(UpstreamKey(gone.Client, gone.Exercise));
        if (named != ByClient.end() && named->second == id) {
            if (Entries.count(gone.Shadowed) != 0) {
                named->second = gone.Shadowed;
            } else {
                ByClient.erase(named);
            }
        }
    }
    eraseIfOurs(ByExchange, ExchangeKey(gone.ExchangeID, gone.OrderSysID));
    Entries.erase(entry);
}

void OrderIdentityMap::Evict() {
    while (Entries.size() > MaxEntries) {
        Erase(EntriesInOrder.front());
        EntriesInOrder.pop_front();
    }
    // Ids of forgotten entries are dropped once they would double the queue.
    if (EntriesInOrder.size() > 2 * MaxEntries) {
        std::deque<uint64_t> live;
        for (uint64_t id : EntriesInOrder) {
            if (Entries.count(id) != 0) {
                live.push_back(id);
            }
        }
        EntriesInOrder.swap(live);
    }
}

uint64_t OrderIdentityMap::RememberInsert(const Entry& entry) {
    SlimLockGuard guard(Lock);
    Entry own = entry;
    own.Own = true;
    return Add(std::move(own));
}

void OrderIdentityMap::Forget(uint64_t id) {
    SlimLockGuard guard(Lock);
    Erase(id);
}

OrderIdentityMap::Entry OrderIdentityMap::Learn(const TradeApi::Order& order) {
    const bool exercise = order.OrderKind == TradeApi::OrderKind::Exercise;
    const Identity upstream{order.FrontID, order.SessionID, order.OrderRef};
    SlimLockGuard guard(Lock);
    const uint64_t id = FindUpstreamID(upstream, exercise);
    const auto found = Entries.find(id);
    if (found == Entries.end()) {
        Entry learned;
        learned.Upstream = upstream;
        learned.Exercise = exercise;
        learned.ExchangeID = order.ExchangeID;
        learned.OrderSysID = order.OrderID;
        learned.InstrumentID = order.InstrumentID;
        learned.Price = order.Price;
        const Entry copy = learned;
        Add(std::move(learned));
        return copy;
    }
    Entry& entry = found->second;
    // Now that its session is known, the exact identity finds it too.
    ByUpstream[UpstreamKey(upstream, exercise)] = id;
    if (!order.ExchangeID.empty()) {
        entry.ExchangeID = order.ExchangeID;
    }
    if (!order.InstrumentID.empty()) {
        entry.InstrumentID = order.InstrumentID;
    }
    if (!TradeApi::UnsetDouble(order.Price)) {
        entry.Price = order.Price;
    }
    if (!Trimmed(order.OrderID).empty() && entry.OrderSysID != order.OrderID) {
        entry.OrderSysID = order.OrderID;
        IndexExchange(id, entry);
    }
    return entry;
}

std::optional<OrderIdentityMap::Entry> OrderIdentityMap::FindUpstream(const Identity& upstream,
                                                                      bool exercise) const {
    SlimLockGuard guard(Lock);
    return Copy(FindUpstreamID(upstream, exercise));
}

std::optional<OrderIdentityMap::Entry> OrderIdentityMap::FindClient(const Identity& client,
                                                                    bool exercise) const {
    SlimLockGuard guard(Lock);
    return Copy(FindID(ByClient, UpstreamKey(client, exercise)));
}

std::optional<OrderIdentityMap::Entry> OrderIdentityMap::FindExchange(const std::string& exchangeID,
                                                                      const std::string& orderSysID) const {
    SlimLockGuard guard(Lock);
    return Copy(FindID(ByExchange, ExchangeKey(exchangeID, orderSysID)));
}

size_t OrderIdentityMap::Size() const {
    SlimLockGuard guard(Lock);
    return Entries.size();
}

size_t OrderIdentityMap::QueueLength() const {
    SlimLockGuard guard(Lock);
    return EntriesInOrder.size();
}

} // namespace FTD
} // namespace Tesmora
