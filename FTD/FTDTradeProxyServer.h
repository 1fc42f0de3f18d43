#pragma once

#include "FTD/FTDProxyServer.h"
#include "FTD/FTDTradeSession.h"
#include "FTD/IProxiedTrade.h"
#include "FTD/TradeProxyShared.h"

#include <vector>

namespace Tesmora {
namespace FTD {

// The trade adapter's end of the proxy service: downstream CTP trader clients
// connect to its listener, and every query result, refusal and return of the
// adapter reaches the sessions that are owed it. Broadcasts run on the
// adapter's callback thread. What the sessions share (the day's order
// identities, their session numbers, the instrument statuses) lives here.
class FTDTradeProxyServer : public FTDProxyServer<FTDTradeSession, IProxiedTrade> {
public:
    // Order returns and answers go to a client that waits on them: straight
    // from the caller's thread when the session has nothing queued.
    explicit FTDTradeProxyServer(IProxiedTrade* trade) : FTDProxyServer(trade) { SetDirectSends(true); }
    // The sessions use Shared: they end before it goes.
    ~FTDTradeProxyServer() override { Shutdown(); }

    // The answers of queries asked with `filter` (QueryFilterOf): they go to
    // the clients that wait for a query of that kind and filter.
    void OnQueryOrder(const std::vector<TradeApi::Order>& orders,
                      const TradeApi::QueryParams& filter = TradeApi::QueryParams()) {
        for (const TradeApi::Order& order : orders) {
            Shared.Identities.Learn(order);
        }
        ForEachSession([&](FTDTradeSession& session) { session.AnswerOrders(orders, filter); });
    }
    void OnQueryTrade(const std::vector<TradeApi::TradeOrder>& trades,
                      const TradeApi::QueryParams& filter = TradeApi::QueryParams()) {
        ForEachSession([&](FTDTradeSession& session) { session.AnswerTrades(trades, filter); });
    }
    void OnQueryPosition(const std::vector<TradeApi::Position>& positions,
                         const TradeApi::QueryParams& filter = TradeApi::QueryParams()) {
        ForEachSession([&](FTDTradeSession& session) { session.AnswerPositions(positions, filter); });
    }
    void OnQueryInstrument(const std::vector<TradeApi::Instrument>& instruments,
                           const TradeApi::QueryParams& filter = TradeApi::QueryParams()) {
        ForEachSession([&](FTDTradeSession& session) { session.AnswerInstruments(instruments, filter); });
    }
    // The query of that kind and filter ended without an answer: the
    // sessions that wait for it are told why.
    void OnQueryFailed(QueryKind kind, const TradeApi::QueryParams& filter, int errorID,
                       const std::string& message) {
        ForEachSession(
            [&](FTDTradeSession& session) { session.AnswerQueryError(kind, filter, errorID, message); });
    }
    // The statement of the trading day asked for (SettlementDayOf(filter);
    // empty: the latest), in the parts the front sent, its texts as the front
    // sent them.
    void OnSettlementInfo(const TradeApi::QueryParams& filter,
                          const std::vector<SettlementInfoField>& parts) {
        ForEachSession([&](FTDTradeSession& session) { session.AnswerSettlement(filter, parts); });
    }
    void OnQueryAccount(const TradeApi::Account& account) {
        ForEachSession([&](FTDTradeSession& session) { session.AnswerAccount(account); });
    }
    // The front refused an insert or cancel request; errorID is its number, 0
    // when it gave none.
    void OnOrderAction(const TradeApi::Order& order, int errorID) {
        ForEachSession([&](FTDTradeSession& session) { session.PushRefusal(order, errorID); });
    }
    void OnOrderReturn(const TradeApi::Order& order) {
        // Looked up once for all the sessions.
        const OrderIdentityMap::Entry entry = Shared.Identities.Learn(order);
        ForEachSession([&](FTDTradeSession& session) { session.PushOrderReturn(order, entry); });
    }
    void OnTradeReturn(const TradeApi::TradeOrder& trade) {
        const std::optional<OrderIdentityMap::Entry> entry =
            Shared.Identities.FindExchange(trade.ExchangeID, trade.OrderID);
        ForEachSession([&](FTDTradeSession& session) { session.PushTradeReturn(trade, entry); });
    }
    // The front pushed an instrument's status: kept for later logins, and
    // pushed to the sessions logged in now.
    void OnInstrumentStatus(const InstrumentStatusField& status) {
        Shared.SetStatus(status);
        ForEachSession([&](FTDTradeSession& session) { session.PushInstrumentStatus(status); });
    }

    const TradeProxyShared& GetShared() const { return Shared; }

protected:
    std::shared_ptr<FTDTradeSession> NewSession(NetApi::ISession* netSession) override {
        return std::make_shared<FTDTradeSession>(Owner, netSession, Shared, Access);
    }

private:
    TradeProxyShared Shared;
};

} // namespace FTD
} // namespace Tesmora
