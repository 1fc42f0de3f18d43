/*
 * Keeps one stored Entry per order in Entries, keyed by an id from NextID, plus three string-keyed
 * indexes that point straight at stored entries: ByUpstream by upstream identity, ByClient by the
 * client identity of own entries, and ByExchange by exchange and trimmed OrderSysID. Add stores
 * and indexes an entry, then Evict drops the oldest queued ids once Entries passes MaxEntries.
 * Erase unhooks an entry only from the index slots that still point at it. Public methods take
 * Lock and call the private ones, which expect it held; lookups hand out copies, so no pointer
 * leaves the lock.
 */
#include "FTD/OrderIdentityMap.h"

#include <charconv>

namespace Tesmora {
namespace FTD {

using Utils::SlimLockGuard;

namespace {

// Strips only leading and trailing spaces: "  123" gives "123", and an empty or all-space text
// gives an empty string.
std::string Trimmed(const std::string& text) {
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) {
        return std::string();
    }
    // find_last_not_of cannot fail once first found a non-space, and the length runs from first to
    // that last non-space inclusive.
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Exchanges write OrderSysID right-aligned; programs copy it either way.
std::string ExchangeKey(const std::string& exchangeID, const std::string& orderSysID) {
    // Exchange "X" with "   42" and with "42" both give "X:42", so padded and unpadded copies find
    // the same entry.
    return exchangeID + ':' + Trimmed(orderSysID);
}

} // namespace

// Builds "[E]front:session:ref"; front 1, session 7, ref "12" give "1:7:12", or "E1:7:12" for an
// exercise, so exercise references never collide with ordinary ones of equal value.
std::string OrderIdentityMap::UpstreamKey(const Identity& upstream, bool exercise) {
    // Made in one piece: a key is built for every lookup.
    char front[24];
    // 24 chars hold any int64 in decimal (at most 20 with the sign), so to_chars never runs out of
    // room here.
    char session[24];
    const char* frontEnd = std::to_chars(front, front + sizeof front, upstream.FrontID).ptr;
    const char* sessionEnd = std::to_chars(session, session + sizeof session, upstream.SessionID).ptr;
    std::string key;
    // The 2 counts the two colons and size_t(exercise) the E prefix, so the appends below never
    // reallocate.
    key.reserve(size_t(exercise) + size_t(frontEnd - front) + size_t(sessionEnd - session) + 2 +
                upstream.OrderRef.size());
    if (exercise) {
        key += 'E';
    }
    key.append(front, size_t(frontEnd - front));
    key += ':';
    key.append(session, size_t(sessionEnd - session));
    key += ':';
    key += upstream.OrderRef;
    return key;
}

OrderIdentityMap::Entry* OrderIdentityMap::Find(const Index& index, const std::string& key) {
    const auto found = index.find(key);
    return found != index.end() ? found->second : nullptr;
}

// An insertion made before the gateway knew its own upstream session is kept
// under front and session zero; the returns then name the real ones.
OrderIdentityMap::Entry* OrderIdentityMap::FindUpstreamEntry(const Identity& upstream, bool exercise) const {
    // The exact key wins whenever both keys are present.
    Entry* entry = Find(ByUpstream, UpstreamKey(upstream, exercise));
    return entry != nullptr ? entry
                            : Find(ByUpstream, UpstreamKey(Identity{0, 0, upstream.OrderRef}, exercise));
}

std::optional<OrderIdentityMap::Entry> OrderIdentityMap::Copy(const Entry* entry) {
    // Copies the entry out, so the caller can read it after Lock is released even if Learn changes
    // or Evict erases the stored one.
    return entry != nullptr ? std::optional<Entry>(*entry) : std::nullopt;
}

uint64_t OrderIdentityMap::Add(Entry entry) {
    // Ids start at 1 and only grow, which leaves 0 free to mean no entry in Shadowed.
    const uint64_t id = NextID++;
    entry.Id = id;
    // An unordered_map node keeps its address across rehashing, which is what lets the indexes
    // hold &stored.
    Entry& stored = Entries.emplace(id, std::move(entry)).first->second;
    // A later entry with the same upstream key takes the slot over; the earlier one stays stored.
    ByUpstream[UpstreamKey(stored.Upstream, stored.Exercise)] = &stored;
    if (stored.Own) {
        // operator[] inserts a null slot on first use, so named is null when no own entry held
        // this client key; otherwise the earlier holder's id goes into Shadowed so Erase can hand
        // the key back.
        Entry*& named = ByClient[UpstreamKey(stored.Client, stored.Exercise)];
        stored.Shadowed = named != nullptr ? named->Id : 0;
        named = &stored;
    }
    IndexExchange(stored);
    // Queued before Evict runs, and since Entries then holds older live entries, the oldest ones
    // go rather than this new one.
    EntriesInOrder.push_back(id);
    Evict();
    return id;
}

void OrderIdentityMap::IndexExchange(Entry& entry) {
    // A blank or all-space OrderSysID is not indexed, so entries without an exchange number never
    // share a bare "exchange:" key.
    if (!Trimmed(entry.OrderSysID).empty()) {
        ByExchange[ExchangeKey(entry.ExchangeID, entry.OrderSysID)] = &entry;
    }
}

void OrderIdentityMap::Erase(uint64_t id) {
    const auto entry = Entries.find(id);
    if (entry == Entries.end()) {
        return;
    }
    const Entry& gone = entry->second;
    // An index may name a newer entry under the same key by now.
    const auto eraseIfOurs = [&gone](Index& index, const std::string& key) {
        const auto found = index.find(key);
        if (found != index.end() && found->second == &gone) {
            index.erase(found);
        }
    };
    eraseIfOurs(ByUpstream, UpstreamKey(gone.Upstream, gone.Exercise));
    if (gone.Own) {
        // The client key is handed back rather than dropped: if the entry it shadowed is still
        // stored that one is named again; if it is gone, or Shadowed is 0, the key is erased.
        const auto named = ByClient.find(UpstreamKey(gone.Client, gone.Exercise));
        if (named != ByClient.end() && named->second == &gone) {
            const auto shadowed = Entries.find(gone.Shadowed);
            if (shadowed != Entries.end()) {
                named->second = &shadowed->second;
            } else {
                ByClient.erase(named);
            }
        }
    }
    eraseIfOurs(ByExchange, ExchangeKey(gone.ExchangeID, gone.OrderSysID));
    // Comes last because gone refers into the node erased here.
    Entries.erase(entry);
}

void OrderIdentityMap::Evict() {
    // Each pass pops one queued id; an id already forgotten makes Erase a no-op, so the loop runs
    // until enough live entries are gone.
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
    // Own is forced true here, so every entry recorded through this path is also found by its
    // client identity.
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
    Entry* found = FindUpstreamEntry(upstream, exercise);
    // An unknown order becomes a new entry without Own, so it has no client key; the copy is taken
    // before Add moves it away.
    if (found == nullptr) {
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
    Entry& entry = *found;
    // Now that its session is known, the exact identity finds it too.
    ByUpstream[UpstreamKey(upstream, exercise)] = found;
    // Empty or unset members of the report keep what was learned before, so a sparse return does
    // not wipe known fields.
    if (!order.ExchangeID.empty()) {
        entry.ExchangeID = order.ExchangeID;
    }
    if (!order.InstrumentID.empty()) {
        entry.InstrumentID = order.InstrumentID;
    }
    if (!TradeApi::UnsetDouble(order.Price)) {
        entry.Price = order.Price;
    }
    // The exchange index is touched only when the number really changes, so a repeated report
    // costs no rehash.
    if (!Trimmed(order.OrderID).empty() && entry.OrderSysID != order.OrderID) {
        entry.OrderSysID = order.OrderID;
        IndexExchange(entry);
    }
    return entry;
}

std::optional<OrderIdentityMap::Entry> OrderIdentityMap::FindUpstream(const Identity& upstream,
                                                                      bool exercise) const {
    SlimLockGuard guard(Lock);
    return Copy(FindUpstreamEntry(upstream, exercise));
}

std::optional<OrderIdentityMap::Entry> OrderIdentityMap::FindClient(const Identity& client,
                                                                    bool exercise) const {
    SlimLockGuard guard(Lock);
    return Copy(Find(ByClient, UpstreamKey(client, exercise)));
}

std::optional<OrderIdentityMap::Entry> OrderIdentityMap::FindExchange(const std::string& exchangeID,
                                                                      const std::string& orderSysID) const {
    SlimLockGuard guard(Lock);
    return Copy(Find(ByExchange, ExchangeKey(exchangeID, orderSysID)));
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
