#pragma once

#include "Callback.h"
#include "TradeApi/MarketListener.h"
#include "TradeApi/TradeListener.h"

#include <atomic>
#include <memory>

namespace Tesmora {
namespace Python {

// What both listeners share: each call is copied, its front texts made UTF-8
// when the adapter does not, and queued for the module's callback thread.
// Called on the adapter's threads and on the thread of an adapter call; never
// takes the interpreter lock.
class ListenerQueue {
public:
    explicit ListenerQueue(std::shared_ptr<ListenerSlot> slot) : slot_(std::move(slot)) {}
    // Set by Open before the adapter runs, read by the adapter's threads.
    void ConvertFrontTexts(bool convert) { convertFrontTexts_.store(convert, std::memory_order_relaxed); }

protected:
    template <typename Record> void Queue(const char* method, const Record& record);

private:
    std::shared_ptr<ListenerSlot> slot_;
    std::atomic<bool> convertFrontTexts_{false};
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

class QueuedMarketListener final : public TradeApi::MarketListener, public ListenerQueue {
public:
    using ListenerQueue::ListenerQueue;
    void OnNotify(const TradeApi::NotifyParams& params) override;
    void OnSubscribed(const TradeApi::QueryParams& params) override;
    void OnUnsubscribed(const TradeApi::QueryParams& params) override;
    void OnTick(const TradeApi::Tick& tick) override;
};

} // namespace Python
} // namespace Tesmora
