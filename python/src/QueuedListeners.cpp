/*
 * Turns each adapter callback into a heap copy of its record, with front texts made UTF-8, wrapped
 * in a RecordCallback bound to the listener slot and posted to the Dispatcher's callback thread. A
 * failure notification of the call in progress on this listener is tagged with that call's id.
 * Ticks go through the Market object's TickConflation instead of being posted directly.
 */
#include "QueuedListeners.h"

#include "Dispatcher.h"
#include "FrontTexts.h"
#include "RecordBindings.h"

namespace Tesmora {
namespace Python {

using namespace TradeApi;

// The record is only a reference valid during the adapter's call, so it is copied here on the
// adapter's thread; the callback thread turns the copy into Python later.
template <typename Record> void ListenerQueue::Queue(const char* method, const Record& record, uint64_t tag) {
    auto copy = std::make_unique<Record>(record);
    FrontTextsToUtf8(*copy);
    auto callback = std::make_unique<RecordCallback<Record>>(slot_, method, std::move(copy));
    callback->SetTag(tag);
    Dispatcher::Instance().Post(std::move(callback));
}

// Only the first failure of the call in progress is tagged, because Failed is set here; a second
// failure of that call gets tag 0.
void ListenerQueue::QueueNotify(const NotifyParams& params) {
    uint64_t tag = 0;
    CallInProgress* call = CurrentCall;
    if (call != nullptr && call->Listener == this && call->Type == params.Type &&
        params.Result == NotifyResult::Failed && !call->Failed) {
        call->Failed = true;
        tag = call->Id;
    }
    Queue("on_notify", params, tag);
}

void QueuedTradeListener::OnNotify(const NotifyParams& params) {
    QueueNotify(params);
}
void QueuedTradeListener::OnOrderUpdate(const Order& order) {
    Queue("on_order_update", order);
}
void QueuedTradeListener::OnTradeOrderUpdate(const TradeOrder& trade) {
    Queue("on_trade_order_update", trade);
}
// A query result is one callback, not one per row; ToPython turns the vector into a Python list of
// its records.
void QueuedTradeListener::OnQueryOrder(const std::vector<Order>& orders) {
    Queue("on_query_order", orders);
}
void QueuedTradeListener::OnQueryTrade(const std::vector<TradeOrder>& trades) {
    Queue("on_query_trade", trades);
}
void QueuedTradeListener::OnQueryInstrument(const std::vector<Instrument>& instruments) {
    Queue("on_query_instrument", instruments);
}
void QueuedTradeListener::OnQueryPosition(const std::vector<Position>& positions) {
    Queue("on_query_position", positions);
}
void QueuedTradeListener::OnQueryAccount(const Account& account) {
    Queue("on_query_account", account);
}

void QueuedMarketListener::OnNotify(const NotifyParams& params) {
    QueueNotify(params);
}
void QueuedMarketListener::OnSubscribed(const QueryParams& params) {
    Queue("on_subscribed", params);
}
void QueuedMarketListener::OnUnsubscribed(const QueryParams& params) {
    Queue("on_unsubscribed", params);
}
// Admit also receives the shared TickConflation, so a callback it returns can reach that queue
// after this listener is gone; no callback means nothing is posted now.
void QueuedMarketListener::OnTick(const Tick& tick) {
    auto copy = std::make_unique<Tick>(tick);
    FrontTextsToUtf8(*copy);
    if (auto callback = ticks_->Admit(Slot(), ticks_, std::move(copy))) {
        Dispatcher::Instance().Post(std::move(callback));
    }
}

} // namespace Python
} // namespace Tesmora
