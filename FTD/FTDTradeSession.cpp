// A downstream trader client's dialogue: what each request is, the answers the
// session gives by itself (authentication, login, logout, confirmation,
// investor) and the refusal of what the proxy does not serve; the client's own
// session and how it knows each order.
#include "FTD/FTDTradeSession.h"

#include "FTD/CTPFields.h"
#include "FTD/ProxyRecords.h"
#include "FTD/TransIds.h"
#include "Utils/FieldText.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace Tesmora {
namespace FTD {

namespace {

// The adapter's host asks as 0.
uint64_t NextAsker() {
    // fetch_add returns the value before the increment, so sessions get 1, 2, 3 in creation order,
    // and the atomic keeps the numbers distinct even when sessions are built concurrently.
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1);
}

} // namespace

using Utils::CopyText;
using Utils::FieldText;
using Utils::SlimLockGuard;

FTDTradeSession::FTDTradeSession(IProxiedTrade* trade, NetApi::ISession* netSession, TradeProxyShared& shared,
                                 ProxyAccess& access)
    : FTDProxySession(netSession, access), Trade(trade), Shared(shared), Asker(NextAsker()) {}

void FTDTradeSession::OnSessionEnd() {
    // Runs after the server has taken the session out of its list, so no later broadcast through
    // ForEachSession reaches it.
    Trade->ProxyForget(Asker);
}

bool FTDTradeSession::MayActFor(const std::string& brokerID, const std::string& investorID) const {
    // Without a users file User stays null, and every broker and investor is allowed.
    return User == nullptr || User->MayActFor(brokerID, investorID);
}

uint32_t FTDTradeSession::TakeCounter(uint32_t key) {
    SlimLockGuard guard(CounterLock);
    // Post-increment: the caller gets the current value and the next caller the one after; a key
    // never used starts at 0, since the map value-initialises it.
    return SequenceCounters[key]++;
}

void FTDTradeSession::SetCounter(uint32_t key, int32_t value) {
    SlimLockGuard guard(CounterLock);
    // The value is stored as its unsigned bit pattern, so the next TakeCounter on that key returns
    // exactly it.
    SequenceCounters[key] = static_cast<uint32_t>(value);
}

FTDPackage FTDTradeSession::NewPackage(uint16_t series, uint32_t transID, uint32_t reqID,
                                       uint32_t counterKey) {
    FTDPackage package;
    package.Series = series;
    package.TransID = transID;
    package.ReqID = reqID;
    package.Counter = TakeCounter(counterKey);
    return package;
}

// ---------------------------------------------------------------- the client's session

FTDTradeSession::Identity FTDTradeSession::OwnSession() {
    // Taken once, lazily at the first login: a later login on the same connection keeps the
    // session number, and zero marks it as not yet taken.
    if (OwnSessionID == 0) {
        const UpstreamLogin upstream = Trade->ProxyUpstreamLogin();
        OwnFrontID = upstream.FrontID;
        OwnSessionID = Shared.TakeSessionID(upstream.SessionID);
    }
    return Identity{OwnFrontID, OwnSessionID, std::string()};
}

std::optional<FTDTradeSession::KnownOrder> FTDTradeSession::Known(const TradeApi::Order& order) {
    const Identity upstream{order.FrontID, order.SessionID, order.OrderRef};
    return Known(order,
                 Shared.Identities.FindUpstream(upstream, order.OrderKind == TradeApi::OrderKind::Exercise));
}

std::optional<FTDTradeSession::KnownOrder>
FTDTradeSession::Known(const TradeApi::Order& order, const std::optional<OrderIdentityMap::Entry>& entry) {
    const bool exercise = order.OrderKind == TradeApi::OrderKind::Exercise;
    const Identity upstream{order.FrontID, order.SessionID, order.OrderRef};
    // An order entered on this session's own session number is reported with the client's identity
    // and request id; an OwnSessionID of zero means nothing was entered here, so no entry can
    // match.
    if (entry && entry->Own && OwnSessionID != 0 && entry->Client.SessionID == OwnSessionID) {
        return KnownOrder{entry->Client, true, entry->RequestID};
    }
    // Otherwise the order is known only if this client saw it, and then it keeps its upstream
    // identity and no request id.
    if (SeenOrders.count(OrderIdentityMap::UpstreamKey(upstream, exercise)) != 0) {
        return KnownOrder{upstream, false, 0};
    }
    return std::nullopt;
}

void FTDTradeSession::KeepAction(const std::string& key, PendingAction action) {
    // Dropped first, so a replaced key is counted once and its old age entry does not linger in
    // ActionsByAge.
    DropAction(key);
    if (PendingActions.size() >= MaxPendingActions) {
        // When full, the entry with the smallest age, the oldest kept, is evicted so the map stays
        // within MaxPendingActions.
        DropAction(ActionsByAge.begin()->second);
    }
    // Ages only grow, so ActionsByAge's ordered keys sort actions from oldest to newest, and each
    // age maps back to exactly one key.
    action.Age = NextActionAge++;
    ActionsByAge.emplace(action.Age, key);
    PendingActions[key] = std::move(action);
}

void FTDTradeSession::DropAction(const std::string& key) {
    const auto found = PendingActions.find(key);
    if (found != PendingActions.end()) {
        ActionsByAge.erase(found->second.Age);
        PendingActions.erase(found);
    }
}

void FTDTradeSession::Saw(const std::string& upstreamKey) {
    // A key seen before is neither queued again nor refreshed, so eviction follows first sight,
    // not last.
    if (!SeenOrders.insert(upstreamKey).second) {
        return;
    }
    SeenInOrder.push_back(upstreamKey);
    // The oldest go first: a client that cancels an order that old names it by
    // its exchange identification, which the proxy knows without this.
    while (SeenOrders.size() > MaxOrderRefs) {
        SeenOrders.erase(SeenInOrder.front());
        SeenInOrder.pop_front();
    }
}

// ---------------------------------------------------------------- requests

void FTDTradeSession::OnReceiveFields(uint16_t series, uint32_t transID, uint32_t reqID, uint32_t counter,
                                      uint16_t fieldCount) {
    FTDProxySession::OnReceiveFields(series, transID, reqID, counter, fieldCount);
    // Cleared at every package header, so each new package may answer a login again.
    LoginAnswered = false;
}

void FTDTradeSession::OnFieldData(uint16_t fid, const FTDFieldInfo& info, const char* data, size_t length) {
    // Each field is handled under Lock, which covers every answer below and the state it changes.
    SlimLockGuard guard(Lock);
    TraceField(fid, info);
    if (RefusedBeforeLogin(fid)) {
        // Marked served so the package is not also reported as not served; its answer is the
        // ErrNotLoggedIn refusal set by RefusedBeforeLogin.
        NoteField(info, true);
        return;
    }
    bool served = true;
    switch (fid) {
    case Fid::ReqUserLogin:
        // One answer per package, however many login fields it carries.
        if (!LoginAnswered) {
            LoginAnswered = true;
            AnswerLogin(data, length);
        }
        break;
    case Fid::ReqAuthenticate:
        AnswerAuthenticate(data, length);
        break;
    case Fid::UserLogout:
        AnswerLogout(data, length);
        break;
    case Fid::QryInvestor:
        AnswerInvestor();
        break;
    case Fid::Dissemination: {
        const DisseminationField dissemination = DisseminationLayout().Decode(data, length);
        std::printf("** SequenceSeries=%d, SequenceNo=%d\n", int(dissemination.SequenceSeries),
                    int(dissemination.SequenceNo));
        break;
    }
    case Fid::SettlementInfoConfirm:
        AnswerConfirm(data, length);
        break;
    case Fid::InputOrder:
        InsertOrder(data, length);
        break;
    case Fid::InputOrderAction:
        ActOnOrder(data, length);
        break;
    case Fid::InputExecOrder:
        InsertExecOrder(data, length);
        break;
    case Fid::QryOrder:
    case Fid::QryTrade:
    case Fid::QryInvestorPosition:
    case Fid::QryTradingAccount:
    case Fid::QryInstrument:
    case Fid::QrySettlementInfo:
        Query(fid, data, length);
        break;
    case Fid::QryInstrumentMarginRate:
        AnswerMarginRates();
        break;
    case Fid::QryInstrumentCommissionRate:
        AnswerCommissionRates();
        break;
    case Fid::QryExecOrder:
        // Records which request to answer before SendExecOrders builds the answer.
        PendingRequests[QryExecOrder] = CurrentReqID;
        SendExecOrders();
        break;
    default:
        served = false;
        break;
    }
    NoteField(info, served);
}

uint32_t FTDTradeSession::NotServedCounter() {
    // Refusals of query packages take the query counter and all others the dialogue counter, so
    // each refusal fits the numbering of its series.
    return TakeCounter(CurrentSeries == Series::Query ? QueryKey : DialogueKey);
}

void FTDTradeSession::AnswerLogin(const char* data, size_t length) {
    const ReqUserLoginField login = ReqUserLoginLayout().Decode(data, length);
    // A refused login echoes the broker and user, carries the front's error 3, and leaves LoggedIn
    // and the stored login identity unchanged.
    if (!AdmitLogin(login)) {
        RspUserLoginField refused{};
        std::memcpy(refused.BrokerID, login.BrokerID, sizeof refused.BrokerID);
        std::memcpy(refused.UserID, login.UserID, sizeof refused.UserID);
        FTDPackage reply = LoginAnswer(refused, CurrentReqID, TakeCounter(DialogueKey), BadLoginInfo());
        // LoginAnswer returns the package already encoded, so its frames are sent directly rather
        // than through Transmit.
        TransmitBytes(reply.Output.Data(), reply.Output.Size());
        return;
    }
    LoginBrokerID = FieldText(login.BrokerID);
    LoginUserID = FieldText(login.UserID);
    LoggedIn = true;
    const Identity own = OwnSession();
    // As a front answers: the day and times of the gateway's own login, the
    // upstream front and a session of the client's own. MaxOrderRef stays
    // empty: each client numbers its references on its own session.
    const UpstreamLogin upstream = Trade->ProxyUpstreamLogin();
    RspUserLoginField answer{};
    CopyText(answer.TradingDay, upstream.TradingDay);
    CopyText(answer.LoginTime, upstream.LoginTime);
    CopyText(answer.BrokerID, LoginBrokerID);
    CopyText(answer.UserID, LoginUserID);
    CopyText(answer.SystemName, upstream.SystemName);
    answer.FrontID = static_cast<int32_t>(own.FrontID);
    answer.SessionID = static_cast<int32_t>(own.SessionID);
    CopyText(answer.SHFETime, upstream.SHFETime);
    CopyText(answer.DCETime, upstream.DCETime);
    CopyText(answer.CZCETime, upstream.CZCETime);
    CopyText(answer.FFEXTime, upstream.FFEXTime);
    CopyText(answer.INETime, upstream.INETime);
    // The dissemination package below reuses this counter, so the login answer and the flow
    // announcement carry the same value.
    const uint32_t counter = TakeCounter(DialogueKey);
    FTDPackage reply = LoginAnswer(answer, CurrentReqID, counter);
    TransmitBytes(reply.Output.Data(), reply.Output.Size());

    FTDPackage flows;
    flows.Series = Series::Session;
    flows.TransID = TransId::Dissemination;
    flows.ReqID = 0;
    flows.Counter = counter;
    // Each record is a series and number pair, sent in one package after the login answer, as a
    // front announces its flows.
    const DisseminationField announced[] = {{1, 0}, {2, 100}, {3, 0}, {4, 0}};
    for (const DisseminationField& sequence : announced) {
        flows.AddRecord(Fid::Dissemination, DisseminationLayout(), sequence);
    }
    Transmit(flows);
    // The current status of every instrument, as a front pushes it after a login.
    for (const InstrumentStatusField& status : Shared.CurrentStatuses()) {
        SendInstrumentStatus(status);
    }
}

template <class Record>
void FTDTradeSession::AnswerSuccess(uint32_t transID, uint16_t fid, const FieldLayout<Record>& layout,
                                    const Record& record) {
    // Every success answer is RspInfo first and then the record, in the dialogue series with the
    // current request id.
    FTDPackage package = NewPackage(Series::Dialogue, transID, CurrentReqID, DialogueKey);
    package.AddRecord(Fid::RspInfo, RspInfoLayout(), SuccessRspInfo());
    package.AddRecord(fid, layout, record);
    Transmit(package);
}

// The gateway authenticated itself upstream; its downstream programs are the
// firm's own.
void FTDTradeSession::AnswerAuthenticate(const char* data, size_t length) {
    const ReqAuthenticateField request = ReqAuthenticateLayout().Decode(data, length);
    RspAuthenticateField answer{};
    std::memcpy(answer.BrokerID, request.BrokerID, sizeof answer.BrokerID);
    std::memcpy(answer.UserID, request.UserID, sizeof answer.UserID);
    std::memcpy(answer.UserProductInfo, request.UserProductInfo, sizeof answer.UserProductInfo);
    std::memcpy(answer.AppID, request.AppID, sizeof answer.AppID);
    // A user given an AppID in the users file must authenticate with it.
    if (Access.ChecksLogins()) {
        const ProxyUser* user = Access.Find(FieldText(request.UserID));
        // Only a known user with a non-empty AppID is checked; an unknown user, or one without an
        // AppID, authenticates successfully.
        if (user != nullptr && !user->AppID.empty() && user->AppID != FieldText(request.AppID)) {
            RspInfoField info{};
            info.ErrorID = NotAllowedErrorID;
            CopyText(info.ErrorMsg, "ErrAppID");
            FTDPackage package =
                NewPackage(Series::Dialogue, TransId::AuthenticateAnswer, CurrentReqID, DialogueKey);
            package.AddRecord(Fid::RspInfo, RspInfoLayout(), info);
            package.AddRecord(Fid::RspAuthenticate, RspAuthenticateLayout(), answer);
            Transmit(package);
            return;
        }
    }
    // Without a users file the AppID is not checked, and authentication always succeeds.
    AnswerSuccess(TransId::AuthenticateAnswer, Fid::RspAuthenticate, RspAuthenticateLayout(), answer);
}

// The connection stays, as with a front; what the session holds goes when it ends.
void FTDTradeSession::AnswerLogout(const char* data, size_t length) {
    const UserLogoutField answer = LogOut(data, length);
    // LoggedIn goes false, while the asker and the own session number stay, so the next login
    // reuses them.
    LoggedIn = false;
    AnswerSuccess(TransId::LogoutAnswer, Fid::UserLogout, UserLogoutLayout(), answer);
}

void FTDTradeSession::AnswerConfirm(const char* data, size_t length) {
    FTDPackage answer =
        NewPackage(Series::Dialogue, TransId::SettlementConfirmAnswer, CurrentReqID, DialogueKey);
    // The confirmation is echoed byte for byte as the client sent it.
    answer.AddField(Fid::SettlementInfoConfirm, data, static_cast<uint32_t>(length));
    Transmit(answer);
    // A confirmed session starts its private flow at 101 and its queries at 1.
    SetCounter(PushKey, 101);
    SetCounter(PublicKey, 1);
    SetCounter(QueryKey, 1);
}

// A chained gateway's login chain asks for its investor; the answer comes from
// this session's login, since the proxy has no investor of its own.
void FTDTradeSession::AnswerInvestor() {
    InvestorField investor{};
    // The login's user stands in for both the investor id and the name; before any login these are
    // empty.
    CopyText(investor.InvestorID, LoginUserID);
    CopyText(investor.BrokerID, LoginBrokerID);
    CopyText(investor.InvestorName, LoginUserID);
    investor.IsActive = 1;
    // Sent in the query series with the query counter, so it follows the numbering that the
    // confirmation set.
    FTDPackage package = NewPackage(Series::Query, TransId::QryInvestorAnswer, CurrentReqID, QueryKey);
    package.AddRecord(Fid::RspInfo, RspInfoLayout(), SuccessRspInfo());
    package.AddRecord(Fid::Investor, InvestorLayout(), investor);
    Transmit(package);
}

} // namespace FTD
} // namespace Tesmora
