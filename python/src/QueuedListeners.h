#pragma once

#include "Callback.h"
#include "TickConflation.h"
#include "TradeApi/MarketListener.h"
#include "TradeApi/TradeListener.h"

#include <memory>

namespace Tesmora {
namespace Python {

// What both listeners share: each call is copied, its front texts made UTF-8
// (the adapter hands them through in GBK), and queued for the module's
// callback thread.
// Called on the adapter's threads and on the thread of an adapter call; never
// takes the interpreter lock.
class ListenerQueue {
public:
    explicit ListenerQueue(std::shared_ptr<ListenerSlot> slot) : slot_(std::move(slot)) {}

protected:
    template <typename Record> void Queue(const char* method, const Record& record, uint64_t tag = 0);
    // A notification, tagged when it is the failure of the request being made.
    void QueueNotify(const TradeApi::NotifyParams& params);
    const std::shared_ptr<ListenerSlot>& Slot() const { return slot_; }

private:
    std::shared_ptr<ListenerSlot> slot_;
};

class QueuedTradeListener final : public TradeApi::TradeListener, public ListenerQueue {
public:
    using ListenerQueue::ListenerQueue;
    void OnNotify(const TradeApi::NotifyParams& params) override;
    void OnOrderUpdate(const TradeApi::Order& order) override;
    void OnTradeOrderUpdate(const TradeApi::TradeOrder& trade) override;
    void OnQueryOrder(const std::vector<TradeApi::Order>& orders) override;
    void OnQueryTrade(const std::vector<TradeApi::TradeOrder>& trades) override;
    void OnQueryInstrument(const std::vector<TradeApi::Instrument>& instruments) override;
    void OnQueryPosition(const std::vector<TradeApi::Position>& positions) override;
    void OnQueryAccount(const TradeApi::Account& account) override;
};

// Ticks go through the Market object's bounded queue; everything else is
// queued as it comes, never dropped.
class QueuedMarketListener final : public TradeApi::MarketListener, public ListenerQueue {
public:
    QueuedMarketListener(std::shared_ptr<ListenerSlot> slot, size_t tickQueue)
        : ListenerQueue(std::move(slot)), ticks_(std::make_shared<TickConflation>(tickQueue)) {}
    void OnNotify(const TradeApi::NotifyParams& params) override;
    void OnSubscribed(const TradeApi::QueryParams& params) override;
    void OnUnsubscribed(const TradeApi::QueryParams& params) override;
    void OnTick(const TradeApi::Tick& tick) override;

    TickConflation& Ticks() { return *ticks_; }

private:
    const std::shared_ptr<TickConflation> ticks_;
};

} // namespace Python
} // namespace Tesmora
