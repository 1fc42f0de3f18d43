#pragma once

#include "FTD/FTDProxySession.h"
#include "FTD/IProxiedTrade.h"
#include "FTD/TradeProxyShared.h"
#include "Utils/SlimLock.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Tesmora {
namespace FTD {

struct InputOrderActionField;

// One downstream CTP trader client of the trade proxy. It answers
// authentication, logins, logouts, settlement confirmations and the investor
// query itself, hands orders and queries to the trade adapter, remembers which
// answers the client waits for, and encodes the answers and pushes the proxy
// server hands it. Every request gets an answer: one the adapter refuses at
// once is answered with the refusal, one the proxy does not serve with
// NotServedErrorID. The client's login gives it a session of its own, and its
// orders come back under its own front, session and reference.
//
// Threads: the parser callbacks run on the connection's worker thread; the
// answer and push steps run on the adapter's callback thread while the proxy
// server holds its list lock. Lock keeps the two apart (list lock first).
//
// Defined by concern: FTDTradeSession.cpp (the dialogue's dispatch and the
// answers the session gives by itself), FTDTradeSessionOrders.cpp (orders and
// cancels), FTDTradeSessionQueries.cpp (queries and their answers) and
// FTDTradeSessionPushes.cpp (the pushes); the proxy's OrderIdentityMap holds
// the identities of the day's orders.
class FTDTradeSession : public FTDProxySession {
public:
    // `shared` and `access` are the proxy server's and outlive the session.
    FTDTradeSession(IProxiedTrade* trade, NetApi::ISession* netSession, TradeProxyShared& shared,
                    ProxyAccess& access);
    // Its waiting queries that nobody else asked for end with it.
    void OnSessionEnd() override;

    void OnReceiveFields(uint16_t series, uint32_t transID, uint32_t reqID, uint32_t counter,
                         uint16_t fieldCount) override;
    void OnFieldData(uint16_t fid, const FTDFieldInfo& info, const char* data, size_t length) override;

    // The steps of the proxy server's broadcasts; each decides by itself
    // whether this client gets anything: a query answer only when the client
    // waits for one of its kind asked with the same filter (QueryFilterOf).
    void AnswerOrders(const std::vector<TradeApi::Order>& orders, const TradeApi::QueryParams& filter);
    void AnswerTrades(const std::vector<TradeApi::TradeOrder>& trades, const TradeApi::QueryParams& filter);
    void AnswerPositions(const std::vector<TradeApi::Position>& positions,
                         const TradeApi::QueryParams& filter);
    void AnswerInstruments(const std::vector<TradeApi::Instrument>& instruments,
                           const TradeApi::QueryParams& filter);
    // The client's query of that kind and filter gets an error answer:
    // RspInfo with the error, no record, marked last.
    void AnswerQueryError(QueryKind kind, const TradeApi::QueryParams& filter, int errorID,
                          const std::string& message);
    void AnswerAccount(const TradeApi::Account& account);
    void AnswerSettlement(const TradeApi::QueryParams& filter, const std::vector<SettlementInfoField>& parts);
    // The front refused an insertion or an action; errorID is its number, 0
    // when it gave none.
    void PushRefusal(const TradeApi::Order& order, int errorID);
    // `entry` is the proxy's entry of the order the return is of, when it has one.
    void PushOrderReturn(const TradeApi::Order& order, const std::optional<OrderIdentityMap::Entry>& entry);
    void PushTradeReturn(const TradeApi::TradeOrder& trade,
                         const std::optional<OrderIdentityMap::Entry>& entry);
    // An instrument's status, to a client that has logged in.
    void PushInstrumentStatus(const InstrumentStatusField& status);

    // Counter series keys.
    static constexpr uint32_t DialogueKey = 1;
    static constexpr uint32_t PushKey = 2;
    static constexpr uint32_t PublicKey = 3;
    static constexpr uint32_t QueryKey = 4;

    // Bounds of what one client can make the session hold.
    static constexpr size_t MaxOrderRefs = 16384; // orders seen in query answers
    static constexpr size_t MaxPendingActions = 1024;
    static constexpr size_t MaxPendingExecOrders = 4096;

private:
    using Identity = OrderIdentityMap::Identity;
    // A cancel or modify request of this client that went to the front: the
    // request as the client sent it, for the answer to a refusal.
    struct PendingAction {
        uint32_t RequestID = 0;
        InputOrderActionField Request;
        uint64_t Age = 0; // its key in ActionsByAge
    };
    // How this client knows an order.
    struct KnownOrder {
        Identity Shown;         // its own identity for orders it inserted, else the upstream one
        bool Own = false;       // inserted through this client's session
        uint32_t RequestID = 0; // of the insertion, when Own
    };
    enum Pending {
        QryOrder,
        QryExecOrder,
        QryTrade,
        QryInvestorPosition,
        QryInstrument,
        QryTradingAccount,
        QrySettlementInfo,
        Kinds
    };

    // Request handling, with Lock held (released while the adapter sends an order or action).
    void AnswerLogin(const char* data, size_t length);
    void AnswerAuthenticate(const char* data, size_t length);
    // The dialogue's answer of success to the request being decoded, with its record.
    template <class Record>
    void AnswerSuccess(uint32_t transID, uint16_t fid, const FieldLayout<Record>& layout,
                       const Record& record);
    void AnswerLogout(const char* data, size_t length);

    void AnswerConfirm(const char* data, size_t length);
    void AnswerInvestor();
    void InsertOrder(const char* data, size_t length);
    void ActOnOrder(const char* data, size_t length);
    void InsertExecOrder(const char* data, size_t length);
    // Hands an insertion to the adapter under the client's identity, with Lock
    // released while it goes; the refusal when it did not go out.
    using Sender = std::function<ProxyRefusal(const IProxiedTrade::BeforeSending&)>;
    ProxyRefusal Send(const Identity& client, bool exercise, const Sender& send);
    // A cancel names the order by its exchange identity, or by the identity
    // the client was shown (front and session zero: its own); the request is
    // completed from the order found. False when the identity and the
    // request's OrderSysID name two different orders.
    bool ResolveCancel(const InputOrderActionField& field, TradeApi::Order& order);
    // With a users file: whether the logged-in user may act for the broker and investor.
    bool MayActFor(const std::string& brokerID, const std::string& investorID) const;
    void Query(uint16_t fid, const char* data, size_t length);
    void AnswerMarginRates();
    void AnswerCommissionRates();
    void SendExecOrders();
    void SendQueryError(Pending pending, uint32_t transID, int errorID, const std::string& message);
    void SendQueryErrorTo(uint32_t reqID, uint32_t transID, int errorID, const std::string& message);
    // Whether the client waits for an answer of that kind and filter.
    bool Awaits(Pending pending, const TradeApi::QueryParams& filter) const;
    // The answer of a refused request: its RspInfo, then the request's record.
    template <class Record>
    void SendRefusal(uint32_t transID, uint32_t reqID, int errorID, const std::string& message, uint16_t fid,
                     const FieldLayout<Record>& layout, const Record& request);
    void RefuseInsert(const TradeApi::Order& order, const std::string& clientOrderRef, uint32_t reqID,
                      int errorID, const std::string& message);
    void RefuseAction(const InputOrderActionField& field, uint32_t reqID, int errorID,
                      const std::string& message);
    void RefuseExecInsert(const InputExecOrderField& field, uint32_t reqID, int errorID,
                          const std::string& message);

    // Five records to a package, counters from the query key; one empty
    // package when there are none.
    template <class Record>
    void SendInBatches(uint32_t transID, uint32_t reqID, uint16_t fid, const FieldLayout<Record>& layout,
                       const std::vector<Record>& records);
    uint32_t NotServedCounter() override;
    uint32_t TakeCounter(uint32_t key);
    void SetCounter(uint32_t key, int32_t value);
    // A package of the series with the next counter of counterKey's series.
    FTDPackage NewPackage(uint16_t series, uint32_t transID, uint32_t reqID, uint32_t counterKey);
    // This client's own front and session, given at its first login (or its
    // first order) and kept for the life of the connection. With Lock held.
    Identity OwnSession();
    // How this client knows an order, or nothing when it neither inserted
    // nor saw it. With Lock held.
    std::optional<KnownOrder> Known(const TradeApi::Order& order);
    // The same with the proxy's entry of the order, looked up already.
    std::optional<KnownOrder> Known(const TradeApi::Order& order,
                                    const std::optional<OrderIdentityMap::Entry>& entry);
    // The client saw an order of another in a query answer: its returns reach it too.
    void Saw(const std::string& upstreamKey);
    // A cancel waiting for the front's refusal, the oldest going first past
    // MaxPendingActions; and one that no refusal will answer any more.
    void KeepAction(const std::string& key, PendingAction action);
    void DropAction(const std::string& key);
    void SendInstrumentStatus(const InstrumentStatusField& status);
    // An order's record under the identity the client knows it by.
    static OrderField ShownOrder(const TradeApi::Order& order, const KnownOrder& known);
    static ExecOrderField ShownExecOrder(const TradeApi::Order& order, const KnownOrder& known);

    // Not owned: the proxy's adapter, which outlives its proxy server.
    IProxiedTrade* const Trade;
    // Not owned: the proxy server's, which outlives its sessions.
    TradeProxyShared& Shared;
    // Names this client among the askers of the adapter's queries.
    const uint64_t Asker;

    // Worker thread only: whether the package being decoded was answered a login.
    bool LoginAnswered = false;

    // Everything below is guarded by Lock.
    Utils::SlimLock Lock;
    std::unordered_set<std::string> SeenOrders; // upstream keys of orders seen in query answers
    std::deque<std::string> SeenInOrder;        // the same, oldest first
    std::unordered_map<std::string, PendingAction> PendingActions; // by the order's upstream key
    std::map<uint64_t, std::string> ActionsByAge;                  // their keys, oldest first
    uint64_t NextActionAge = 0;
    std::vector<TradeApi::Order> PendingExecOrders;
    std::vector<TradeApi::Instrument> Instruments;
    std::optional<uint32_t> PendingRequests[Kinds];
    TradeApi::QueryParams PendingFilters[Kinds]; // the filters of the pending queries
    std::string LoginBrokerID;
    std::string LoginUserID;
    bool LoggedIn = false;
    int64_t OwnFrontID = 0;
    int32_t OwnSessionID = 0; // 0 until given

    // Next counter value per series key (absent keys count from 0); guarded by
    // CounterLock. The wire field is 32 bits unsigned: past its maximum a
    // series starts again from 0.
    Utils::SlimLock CounterLock;
    std::unordered_map<uint32_t, uint32_t> SequenceCounters;
};

} // namespace FTD
} // namespace Tesmora
