#pragma once

#include "FTD/FTDTradeProxyServer.h"
#include "FTD/IProxiedTrade.h"
#include "TradeApi/CTP/CTPCommon.h"
#include "TradeApi/CTP/HaltWatcher.h"
#include "TradeApi/CTP/QueryAllowance.h"
#include "TradeApi/CTP/QueryPacer.h"
#include "TradeApi/CTP/RiskGate.h"
#include "TradeApi/ITrade.h"

#include "ThostFtdcTraderApi.h"

#include <chrono>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Tesmora {
namespace TradeApi {

// The trade adapter: ITrade over the CTP trader API. Operations run on the
// caller's thread (the host's, or a proxy network thread); answers, returns and
// the query chains run on the CTP callback thread.
//
// One object, defined by concern: CTPTrade.cpp (life: Open, Close, teardown),
// CTPTradeLogin.cpp (the login chain), CTPTradeQueries.cpp (the list and
// account queries, the pacer and their deliveries), CTPTradeInstrumentChain.cpp
// (instruments and their rates), CTPTradeOrders.cpp (order entry, cancels and
// their refusals), CTPTradeReturns.cpp (the front's pushes) and
// CTPTradeProxy.cpp (the proxy service's entry points).
class CTPTrade : public FTD::IProxiedTrade,
                 public CTPCommon<CThostFtdcTraderApi, CThostFtdcTraderSpi, TradeListener> {
public:
    CTPTrade() = default;
    // Releases the API first, so that no callback can run on the members
    // destroyed after it.
    ~CTPTrade() override;

    void Open(const OpenParams& params) override;
    void Close() override;
    void OrderAction(Order& order) override;
    FTD::ProxyRefusal ProxyOrderAction(Order& order, const BeforeSending& beforeSending,
                                       uint64_t sender) override;
    FTD::ProxyRefusal ProxyExecOrder(const FTD::InputExecOrderField& request,
                                     const BeforeSending& beforeSending) override;
    FTD::ProxyRefusal ProxyQuery(FTD::QueryKind kind, const QueryParams& params, uint64_t asker) override;
    void ProxyForget(uint64_t asker) override;
    FTD::UpstreamLogin ProxyUpstreamLogin() override;
    void QueryOrder(const QueryParams& params) override;
    void QueryTrade(const QueryParams& params) override;
    void QueryInstrument(const QueryParams& params) override;
    void QueryPosition(const QueryParams& params) override;
    void QueryAccount(const QueryParams& params) override;
    bool IsOpened() override { return IsOpenedState(); }
    void SetListener(TradeListener* listener) override { Listener.Set(listener); }
    const OpenParams& GetOpenParams() override {
        RefreshProxyStats(ProxyServer, ConfigKey::StatsTradeClients,
                          [this](std::map<std::string, std::string>& stats) { AddRiskStats(stats); });
        return StableParams();
    }
    const char* GetVersion(int type) override;

    // ---- CTP callbacks.
    void OnFrontConnected() override;
    void OnRspAuthenticate(CThostFtdcRspAuthenticateField* field, CThostFtdcRspInfoField* rspInfo,
                           int requestID, bool isLast) override;
    void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* field,
                                    CThostFtdcRspInfoField* rspInfo, int requestID, bool isLast) override;
    void OnRspQryInvestor(CThostFtdcInvestorField* field, CThostFtdcRspInfoField* rspInfo, int requestID,
                          bool isLast) override;

    void OnRspQryOrder(CThostFtdcOrderField* field, CThostFtdcRspInfoField* rspInfo, int requestID,
                       bool isLast) override;
    void OnRspQryExecOrder(CThostFtdcExecOrderField* field, CThostFtdcRspInfoField* rspInfo, int requestID,
                           bool isLast) override;
    void OnRspQryTrade(CThostFtdcTradeField* field, CThostFtdcRspInfoField* rspInfo, int requestID,
                       bool isLast) override;
    void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* field, CThostFtdcRspInfoField* rspInfo,
                                  int requestID, bool isLast) override;
    void OnRspQryTradingAccount(CThostFtdcTradingAccountField* field, CThostFtdcRspInfoField* rspInfo,
                                int requestID, bool isLast) override;
    void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField* field, CThostFtdcRspInfoField* rspInfo,
                                int requestID, bool isLast) override;
    void OnRspQryInstrument(CThostFtdcInstrumentField* field, CThostFtdcRspInfoField* rspInfo, int requestID,
                            bool isLast) override;
    void OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField* field,
                                      CThostFtdcRspInfoField* rspInfo, int requestID, bool isLast) override;
    void OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField* field,
                                          CThostFtdcRspInfoField* rspInfo, int requestID,
                                          bool isLast) override;

    void OnRspOrderInsert(CThostFtdcInputOrderField* field, CThostFtdcRspInfoField* rspInfo, int requestID,
                          bool isLast) override;
    void OnRspOrderAction(CThostFtdcInputOrderActionField* field, CThostFtdcRspInfoField* rspInfo,
                          int requestID, bool isLast) override;
    void OnRspExecOrderInsert(CThostFtdcInputExecOrderField* field, CThostFtdcRspInfoField* rspInfo,
                              int requestID, bool isLast) override;
    void OnRspExecOrderAction(CThostFtdcInputExecOrderActionField*, CThostFtdcRspInfoField*, int,
                              bool) override {}
    void OnErrRtnOrderInsert(CThostFtdcInputOrderField*, CThostFtdcRspInfoField*) override {}
    void OnErrRtnOrderAction(CThostFtdcOrderActionField*, CThostFtdcRspInfoField*) override {}

    void OnRtnOrder(CThostFtdcOrderField* field) override;
    void OnRtnExecOrder(CThostFtdcExecOrderField* field) override;
    void OnRtnTrade(CThostFtdcTradeField* field) override;
    void OnRtnInstrumentStatus(CThostFtdcInstrumentStatusField* field) override;
    // An error answer to a request: a query's ends that query.
    void OnRspError(CThostFtdcRspInfoField* rspInfo, int requestID, bool isLast) override;

    // The chains' pauses: before the exercise-order query and before each rate
    // query. They pass on the pacer's thread, never on the callback thread.
    static constexpr std::chrono::milliseconds ExecOrderQueryDelay{1000};
    static constexpr std::chrono::milliseconds RateQueryDelay{1200};

    // The proxy service, once the first valid Open created it.
    FTD::FTDTradeProxyServer* GetProxyServer() const { return ProxyServer.get(); }
    // What the query pacer holds: the demands waiting, and the downstream
    // askers it knows. For load checks; any thread.
    std::pair<size_t, size_t> QueryBacklog();

protected:
    CThostFtdcTraderApi* CreateApi(const std::string& flowFolder) override;
    std::string GetBasePath() override;
    std::string GetFolderSuffix() override { return "_trade"; }
    void AfterLogin() override;
    void SubscribeTopics(CThostFtdcTraderApi& api) override;
    void OnConnectionLost() override;
    // Ends every thread that calls into the adapter: the API's, the proxy's
    // and the pacer's. A derived class calls it from its own destructor, so
    // that none of them calls a virtual function while the object is taken
    // apart; again from here it does nothing more.
    void Teardown();
    // The pause before a chain's next step, as the step is scheduled on the
    // callback thread; a test may shorten it.
    virtual std::chrono::milliseconds PauseChain(std::chrono::milliseconds delay) { return delay; }
    // The pacer, created on first use.
    QueryPacer& Pacer();

    // The front's query allowance; tests may shorten its pace.
    QueryAllowance Allowance;

private:
    bool CheckOpened(int type);
    // A query of the host: paced when "QueryQueue" is "1", else sent at once
    // with refusals reported as the description has them.
    void HostQuery(FTD::QueryKind kind, const QueryParams& params);
    // Sends the query of that kind now, for the pacer; the API's result.
    int SendQuery(FTD::QueryKind kind, const QueryParams& params);
    // A request of the kind's query or chain: its ID is what the answers
    // must carry; the API's result.
    int SendQueryRequest(FTD::QueryKind kind, const std::function<int(CThostFtdcTraderApi&, int)>& send);
    // Whether an answer with that request ID belongs to a query given up;
    // with QueryMutex held.
    bool GivenUpLocked(int requestID) const { return GivenUpIDs.count(requestID) != 0; }
    // The pacer ended the demand: its rows go, its late answer is dropped.
    void OnPacerFailure(const QueryPacer::Ended& ended, QueryPacer::Failure failure);
    // The rows gathered for the kind; with QueryMutex held.
    void ClearGatheredLocked(FTD::QueryKind kind);
    // The kind's answer is about to go out, or the kind failed: it is free
    // again; Abandoned when its askers had their answer already.
    QueryPacer::Completion CompleteQuery(FTD::QueryKind kind, QueryPacer::Ended& ended);
    void FailQuery(FTD::QueryKind kind, int errorID, const std::string& message);
    void FailQuery(FTD::QueryKind kind, const CThostFtdcRspInfoField& rspInfo);
    // A chain's step with the API's result: false to run it again at the next
    // turn (refused for the allowance); a refusal fails the kind.
    bool FollowUpSent(FTD::QueryKind kind, int result);
    // A part of a list answer: a front error fails the kind, a row joins the
    // list under QueryMutex. Whether the answer goes on.
    // Parts of a query given up at its deadline are dropped.
    template <typename Field, typename Record, typename Convert>
    bool GatherRow(FTD::QueryKind kind, int requestID, const Field* field,
                   const CThostFtdcRspInfoField* rspInfo, std::vector<Record>& list, Convert convert);
    // Close: every waiting demand is answered with an error.
    void DropQueryDemands();
    // OrderAction's checks and request; the entries of the refusal it notified,
    // none when the request went out.
    // For the proxy, a cancel needs no OrderSysID: one that comes before the
    // order has it goes to the front by front, session and reference alone.
    // `sender` is the host (RiskGate::Host) or the downstream client, for the
    // account's rules; the halt's own cancels are not counted.
    std::vector<ErrorInfo> RunOrderAction(Order& order, const BeforeSending& beforeSending, bool proxy,
                                          RiskGate::Sender sender);
    std::vector<ErrorInfo> InsertOrder(Order& order, const BeforeSending& beforeSending,
                                       RiskGate::Sender sender);
    std::vector<ErrorInfo> ActOnOrder(const Order& order, const BeforeSending& beforeSending, bool proxy,
                                      RiskGate::Sender sender, bool halt = false);
    // The account's rules: configured by Open; before the first login's
    // order and position answers came, orders wait.
    void ConfigureRisk();
    void StartRiskLearning();
    // One of the login's two answers came; both: orders may go.
    void RiskLearned();
    // The halt file came or went: halted, every working order is cancelled.
    void OnHaltChanged(bool halted);
    void AddRiskStats(std::map<std::string, std::string>& stats);
    // The login's answers teach the gate; a failed one is asked again.
    void LearnForRisk(const std::vector<Order>& orders);
    void LearnForRisk(const std::vector<Position>& positions);
    void LearnForRisk(const std::vector<TradeOrder>&) {}
    void AskAgainForRisk(const QueryPacer::Ended& ended);
    std::vector<ErrorInfo> RefuseOrderAction(std::vector<ErrorInfo> errors);
    int QueryExecOrders(const CThostFtdcOrderField& lastOrder);
    int QueryRate(bool margin);
    // The instrument chain's next rate query, after its pause.
    void FollowWithRate(bool margin);
    void AbortInstrumentChain();

    // Deliveries of completed results: the kind is completed first, so that
    // a demand made while its answer is delivered is asked again rather than
    // folded into an answer already given; then the notification, the
    // listener and the proxy service, in that order, on the callback thread.
    // A finished list query: taken from its pending list under QueryMutex.
    template <typename Record>
    void DeliverList(std::vector<Record>& pending, FTD::QueryKind kind, int type,
                     void (TradeListener::*toListener)(const std::vector<Record>&),
                     void (FTD::FTDTradeProxyServer::*toProxy)(const std::vector<Record>&,
                                                               const QueryParams&));
    void DeliverOrders();
    void DeliverTrades();
    void DeliverPositions();
    void DeliverInstruments();
    void DeliverAccount(const Account& account);
    // The front's answer to an order request, which only a refusal gets: its
    // error notified; whether it has a record to deliver.
    bool RefusalAnswered(const void* field, const CThostFtdcRspInfoField* rspInfo);
    // The front refused an order request; rspInfo carries its number, if any.
    // Records carry the front's texts; the host sees them in its own form.
    void DeliverRefusal(Order& order, const CThostFtdcRspInfoField* rspInfo);
    void DeliverOrderReturn(Order& order);
    void DeliverTradeReturn(const TradeOrder& trade);

    // Query state: rows gathered on the callback thread, request IDs and
    // PendingInstrumentID set by the thread sending. All under QueryMutex,
    // which is never held while the listener or the API is called.
    std::mutex QueryMutex;
    std::vector<Order> OrderList;
    std::vector<TradeOrder> TradeList;
    std::vector<Position> PositionList;
    std::unordered_map<std::string, Instrument> InstrumentTable;
    std::string PendingInstrumentID;
    // The statement's parts as the front sent them.
    std::vector<FTD::SettlementInfoField> SettlementParts;
    // The last request of each kind's query or chain, for the front's error answers.
    int SentRequests[FTD::QueryKindCount] = {};
    // Requests of queries given up at their deadline: their late answers are
    // dropped. The newest MaxGivenUp are kept.
    static constexpr size_t MaxGivenUp = 256;
    std::unordered_set<int> GivenUpIDs;
    std::deque<int> GivenUpOrder;

    // Created by the first Open that passes validation (host thread), before
    // any API thread exists; used by the deliveries on the callback thread.
    std::unique_ptr<FTD::FTDTradeProxyServer> ProxyServer;
    // "QueryQueue" of the last Open; written by Open, read by the host's queries.
    std::atomic<bool> QueueHostQueries{false};
    // Created by the first paced query under PacerMutex and kept until
    // destruction; PacerPointer lets every thread read it without the mutex.
    std::mutex PacerMutex;
    std::unique_ptr<QueryPacer> PacerOwner;
    std::atomic<QueryPacer*> PacerPointer{nullptr};

    // The account's rules; the gate guards itself. The pacer's asker of the
    // login's order and position queries.
    RiskGate Gate;
    static constexpr QueryPacer::Asker RiskAsker = ~QueryPacer::Asker(0);
    std::atomic<int> RiskAnswersDue{0};
    // Started by Open when "Risk.HaltFile" is set, stopped by Close.
    HaltWatcher Halt;
};

} // namespace TradeApi
} // namespace Tesmora
