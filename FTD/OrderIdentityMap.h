#pragma once

#include "TradeApi/Order.h"
#include "Utils/SlimLock.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>

namespace Tesmora {
namespace FTD {

// The trade proxy's orders of the trading day and the identities they go by:
// upstream, as the front knows an order (the gateway's front, session and
// reference, or another session's of the investor), and, for an order a
// downstream program inserted, the identity that program knows it by (the
// front and session of its login answer and its own reference). Shared by
// every session of the proxy, so a program that reconnects still finds the
// orders of its earlier connection. Each identity has its own index, as has
// the exchange's (ExchangeID, OrderSysID); what returns and answers teach
// (the exchange's identity, instrument and price) completes cancels.
// Bounded: the oldest go first.
//
// Threads: the sessions' worker threads and the adapter's callback thread;
// Lock guards everything, and nothing is called while it is held.
class OrderIdentityMap {
public:
    struct Identity {
        int64_t FrontID = 0;
        int64_t SessionID = 0;
        std::string OrderRef;
    };
    struct Entry {
        Identity Upstream;
        Identity Client; // for Own entries
        bool Own = false;
        bool Exercise = false;  // references are exercise-order references
        uint32_t RequestID = 0; // of the insertion, for its refusal
        std::string ExchangeID;
        std::string OrderSysID;
        std::string InstrumentID;
        double Price = TradeApi::UnsetDoubleValue;
        // The entry its client identity named before; it names it again when
        // this one is forgotten.
        uint64_t Shadowed = 0;
        uint64_t Id = 0; // the map's own, as RememberInsert gave it
    };

    static constexpr size_t MaxEntries = 65536;

    // A downstream program's insertion, recorded before it goes out. The id
    // forgets it again when it never went.
    uint64_t RememberInsert(const Entry& entry);
    void Forget(uint64_t id);
    // What an order return or an order query answer teaches: the order's
    // exchange identity, instrument and price. An order not known yet joins.
    // The order's entry as it is now.
    Entry Learn(const TradeApi::Order& order);

    // The entry of an order by its upstream identity (an entry recorded while
    // the upstream session was unknown matches any session), by the identity
    // a program knows it by, or by the exchange's.
    std::optional<Entry> FindUpstream(const Identity& upstream, bool exercise) const;
    std::optional<Entry> FindClient(const Identity& client, bool exercise) const;
    std::optional<Entry> FindExchange(const std::string& exchangeID, const std::string& orderSysID) const;

    // The key of an upstream identity, as sessions keep the orders they saw.
    static std::string UpstreamKey(const Identity& upstream, bool exercise);
    size_t Size() const;
    // Ids kept in age order, forgotten ones included until they are dropped.
    size_t QueueLength() const;

private:
    // The indexes name entries where they are stored: a lookup reads the
    // entry itself, not a further table (entries do not move once stored).
    using Index = std::unordered_map<std::string, Entry*>;
    // Each with Lock held; null is none.
    static Entry* Find(const Index& index, const std::string& key);
    Entry* FindUpstreamEntry(const Identity& upstream, bool exercise) const;
    static std::optional<Entry> Copy(const Entry* entry);
    uint64_t Add(Entry entry);
    void IndexExchange(Entry& entry);
    void Erase(uint64_t id);
    void Evict();

    mutable Utils::SlimLock Lock;
    std::unordered_map<uint64_t, Entry> Entries;
    std::deque<uint64_t> EntriesInOrder; // oldest first; ids of forgotten entries are skipped
    Index ByUpstream;
    Index ByClient;
    Index ByExchange;
    uint64_t NextID = 1;
};

} // namespace FTD
} // namespace Tesmora
