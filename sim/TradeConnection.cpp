/*
 * Serves one trade-port client. HandleRequest takes Hub.Mutex, brings the hub's phase up to the
 * clock, finds the request's TransID in the static Handlers table, refuses it when the handler
 * needs a login the connection lacks, and otherwise calls that handler. Handlers decode their
 * input with Request, ask Hub.Trading, and answer through AnswerWithEcho, Refused or
 * AnswerRecords, which number the answer with the request's TransID plus one and its ReqID. Login
 * sets LoggedIn and Owner, which the order and query handlers draw on; Logout clears only
 * LoggedIn.
 */
#include "sim/TradeConnection.h"

#include "sim/Clock.h"
#include "sim/FrontHub.h"
#include "sim/SettlementStatement.h"
#include "sim/Trace.h"

#include "FTD/CTPFields.h"
#include "FTD/TransIds.h"
#include "FTD/WireCodes.h"
#include "Utils/FieldText.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace Tesmora {
namespace Sim {

using namespace FTD;
using Utils::CopyText;
using Utils::FieldText;

namespace {

// AnswerRecords packs at most this many records per package: 12 records go out as 5, 5 and 2.
constexpr size_t BatchSize = 5;
// Sent as SystemName in the login answer.
constexpr const char* SystemName = "Tesmora SimFront";
// "Simulated investor ", GBK as fronts send names.
constexpr const char* InvestorNamePrefix = "\xc4\xa3\xc4\xe2\xcd\xb6\xd7\xca\xd5\xdf ";

struct OffsetName {
    char Offset;
    const char* Name;
};
// Names used only in trace lines; an offset not listed prints as "offset?".
const OffsetName OffsetNames[] = {
    {FTD::WireCode::OF_Open, "open"},
    {FTD::WireCode::OF_Close, "close"},
    {FTD::WireCode::OF_CloseToday, "close-today"},
    {FTD::WireCode::OF_CloseYesterday, "close-yesterday"},
};

const char* NameOfOffset(char offset) {
    for (const OffsetName& name : OffsetNames) {
        if (name.Offset == offset) {
            return name.Name;
        }
    }
    return "offset?";
}

// Trace text for an order's price: "market" for any-price orders, otherwise %.10g, so a limit of
// 3500.0 prints as "3500" and 3500.25 as "3500.25".
std::string PriceText(const FTD::InputOrderField& order) {
    if (order.OrderPriceType == FTD::WireCode::OPT_AnyPrice) {
        return "market";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", order.LimitPrice);
    return text;
}

} // namespace

// clang-format off
const TradeConnection::Handler TradeConnection::Handlers[] = {
    {TransId::AuthenticateRequest,      "ReqAuthenticate",                false, &TradeConnection::Authenticate},
    {TransId::LoginRequest,             "ReqUserLogin",                   false, &TradeConnection::Login},
    {TransId::LogoutRequest,            "ReqUserLogout",                  true,  &TradeConnection::Logout},
    {TransId::SettlementConfirmRequest, "ReqSettlementInfoConfirm",       true,  &TradeConnection::ConfirmSettlement},
    {TransId::QryInvestorRequest,       "ReqQryInvestor",                 true,  &TradeConnection::QueryInvestor},
    {TransId::OrderInsertRequest,       "ReqOrderInsert",                 true,  &TradeConnection::InsertOrder},
    {TransId::OrderActionRequest,       "ReqOrderAction",                 true,  &TradeConnection::CancelOrder},
    {TransId::ExecOrderInsertRequest,   "ReqExecOrderInsert",             true,  &TradeConnection::InsertExecOrder},
    {TransId::QryOrderRequest,          "ReqQryOrder",                    true,  &TradeConnection::QueryOrders},
    {TransId::QryTradeRequest,          "ReqQryTrade",                    true,  &TradeConnection::QueryTrades},
    {TransId::QryPositionRequest,       "ReqQryInvestorPosition",         true,  &TradeConnection::QueryPositions},
    {TransId::QryAccountRequest,        "ReqQryTradingAccount",           true,  &TradeConnection::QueryAccount},
    {TransId::QryInstrumentRequest,     "ReqQryInstrument",               true,  &TradeConnection::QueryInstruments},
    {TransId::QryMarginRateRequest,     "ReqQryInstrumentMarginRate",     true,  &TradeConnection::QueryMarginRates},
    {TransId::QryCommissionRateRequest, "ReqQryInstrumentCommissionRate", true,  &TradeConnection::QueryCommissionRates},
    {TransId::QryExecOrderRequest,      "ReqQryExecOrder",                true,  &TradeConnection::QueryExecOrders},
    {TransId::QrySettlementInfoRequest, "ReqQrySettlementInfo",           true,  &TradeConnection::QuerySettlement},
};
// clang-format on

TradeConnection::TradeConnection(FrontHub& hub, std::weak_ptr<NetApi::ISession> session)
    : ClientConnection(hub, std::move(session)) {}

// Compares the stored strings with the C strings by content, and is false after Logout because
// LoggedIn is cleared while Owner is kept.
bool TradeConnection::IsLoggedInAs(const char* brokerID, const char* investorID) const {
    return LoggedIn && Owner.BrokerID == brokerID && Owner.UserID == investorID;
}

void TradeConnection::HandleRequest() {
    // The whole request, from the clock sync to the last Send, runs under Hub.Mutex, so it is
    // serialized with pushes, which hold the same mutex.
    std::lock_guard<std::mutex> guard(Hub.Mutex);
    // Every request meets the phase the clock gives now, not the one of the last tick.
    Hub.FollowClock();
    // Linear scan; the first entry with the request's TransID handles it. Only Authenticate and
    // Login run without a login.
    for (const Handler& handler : Handlers) {
        if (handler.TransID != RequestTransID) {
            continue;
        }
        if (handler.NeedsLogin && !LoggedIn) {
            // The refusal carries the request's fields back, as AnswerWithEcho does for every
            // series but queries.
            AnswerWithEcho(Refusal::NotLoggedIn);
            Trace("%s -> refused: %s", handler.Name, RefusalName(Refusal::NotLoggedIn));
            return;
        }
        (this->*handler.Handle)(handler.Name);
        return;
    }
    // A client waiting for an answer learns at once that none will come.
    FTDPackage answer = NewPackage(TransId::ErrorAnswer, Series::Dialogue, RequestReqID);
    answer.AddRecord(Fid::RspInfo, RspInfoLayout(), RspInfoFor(Refusal::Unsupported));
    Send(answer);
    Trace("request 0x%04X -> refused: %s", unsigned(RequestTransID), RefusalName(Refusal::Unsupported));
}

template <class Record>
Record TradeConnection::Request(uint16_t fid, const FieldLayout<Record>& layout) const {
    // FirstField yields null when the request lacks the field.
    size_t length = 0;
    const char* data = FirstField(fid, length);
    Record record;
    // For a missing field Decode is given length 0 rather than the unset length.
    layout.Decode(data, data != nullptr ? length : 0, record);
    return record;
}

void TradeConnection::AnswerWithEcho(Refusal refusal) {
    // The answer's TransID is the request's plus one, on the request's own series and ReqID.
    FTDPackage answer = NewPackage(RequestTransID + 1, RequestSeries, RequestReqID);
    answer.AddRecord(Fid::RspInfo, RspInfoLayout(), RspInfoFor(refusal));
    // A query's own fields mean nothing to the records its answer carries.
    if (RequestSeries != Series::Query) {
        // Each field is copied byte for byte from Bytes at its recorded offset and length, not
        // decoded and re-encoded.
        for (const Field& field : Fields) {
            answer.AddField(field.Fid, Bytes.data() + field.Offset, uint32_t(field.Length));
        }
    }
    Send(answer);
}

template <class Record>
void TradeConnection::AnswerRecords(const char* name, uint16_t fid, const FieldLayout<Record>& layout,
                                    const std::vector<Record>& records) {
    size_t next = 0;
    // do-while so an empty result still sends one package, which is then the last: with 0 records
    // end is 0, nothing is added and Send gets true.
    do {
        FTDPackage package = NewPackage(RequestTransID + 1, Series::Query, RequestReqID);
        const size_t end = std::min(records.size(), next + BatchSize);
        for (; next < end; ++next) {
            package.AddRecord(fid, layout, records[next]);
        }
        // The second argument is true only for the package that reaches the end; with 10 records
        // the first package stops at 5 and only the second, at 10, is marked.
        Send(package, next == records.size());
    } while (next < records.size());
    Trace("%s user=%s -> %zu record(s)", name, Owner.UserID.c_str(), records.size());
}

template <class Record>
bool TradeConnection::Refused(const char* name, Refusal refusal, uint16_t fid,
                              const FieldLayout<Record>& layout, const Record& request,
                              const std::string& what) {
    // Callers return at once when this is true, so nothing further is sent for the request.
    if (refusal == Refusal::None) {
        return false;
    }
    FTDPackage answer = NewPackage(RequestTransID + 1, Series::Dialogue, RequestReqID);
    answer.AddRecord(Fid::RspInfo, RspInfoLayout(), RspInfoFor(refusal));
    // The request record follows RspInfo, encoded with the layout the request was decoded with.
    answer.AddRecord(fid, layout, request);
    Send(answer);
    Trace("%s user=%s %s -> refused: %s", name, Owner.UserID.c_str(), what.c_str(), RefusalName(refusal));
    return true;
}

// ---------------------------------------------------------------- session

void TradeConnection::Authenticate(const char* name) {
    // No credential is checked: the answer echoes the broker, user, product info and app id with
    // success and AppType '1'.
    const auto request = Request(Fid::ReqAuthenticate, ReqAuthenticateLayout());
    FTD::RspAuthenticateField answer{};
    std::memcpy(answer.BrokerID, request.BrokerID, sizeof answer.BrokerID);
    std::memcpy(answer.UserID, request.UserID, sizeof answer.UserID);
    std::memcpy(answer.UserProductInfo, request.UserProductInfo, sizeof answer.UserProductInfo);
    std::memcpy(answer.AppID, request.AppID, sizeof answer.AppID);
    answer.AppType = '1';
    FTDPackage package = NewPackage(TransId::AuthenticateAnswer, Series::Dialogue, RequestReqID);
    package.AddRecord(Fid::RspInfo, RspInfoLayout(), RspInfoFor(Refusal::None));
    package.AddRecord(Fid::RspAuthenticate, RspAuthenticateLayout(), answer);
    Send(package);
    Trace("%s user=%s app=%s -> accepted", name, request.UserID, request.AppID);
}

void TradeConnection::Login(const char* name) {
    const auto request = Request(Fid::ReqUserLogin, ReqUserLoginLayout());
    const std::string brokerID = FieldText(request.BrokerID);
    const std::string userID = FieldText(request.UserID);
    // A second login on the same connection is refused before the credentials are looked at; only
    // then does CheckLogin decide between None and BadLogin.
    const Refusal refusal = LoggedIn ? Refusal::DuplicateLogin
                            : Hub.Trading.CheckLogin(brokerID, userID, FieldText(request.Password))
                                ? Refusal::None
                                : Refusal::BadLogin;
    FTDPackage answer = NewPackage(TransId::LoginAnswer, Series::Session, RequestReqID);
    answer.AddRecord(Fid::RspInfo, RspInfoLayout(), RspInfoFor(refusal));
    // On refusal only RspInfo goes out, and LoggedIn and Owner keep their old values.
    if (refusal != Refusal::None) {
        Send(answer);
        Trace("%s broker=%s user=%s -> refused: %s", name, brokerID.c_str(), userID.c_str(),
              RefusalName(refusal));
        return;
    }
    LoggedIn = true;
    // Each successful login takes a new SessionID from the hub, while FrontID is the hub's
    // constant.
    Owner = OrderOwner{brokerID, userID, FrontHub::FrontID, Hub.NextSessionID()};
    const WallTime now = Now();
    FTD::RspUserLoginField login{};
    CopyText(login.TradingDay, Hub.Trading.TradingDay());
    CopyText(login.LoginTime, now.Time);
    CopyText(login.BrokerID, brokerID);
    CopyText(login.UserID, userID);
    CopyText(login.SystemName, SystemName);
    login.FrontID = Owner.FrontID;
    login.SessionID = Owner.SessionID;
    const std::string maxOrderRef = Hub.Trading.MaxOrderRef(brokerID, userID);
    CopyText(login.MaxOrderRef, maxOrderRef);
    // Every exchange time field gets the login time; memcpy copies sizeof LoginTime bytes into
    // each.
    for (char* exchangeTime :
         {login.SHFETime, login.DCETime, login.CZCETime, login.FFEXTime, login.INETime}) {
        std::memcpy(exchangeTime, login.LoginTime, sizeof login.LoginTime);
    }
    answer.AddRecord(Fid::RspUserLogin, RspUserLoginLayout(), login);
    Send(answer);

    // The flows' sequences, announced after the login answer as fronts do.
    FTDPackage flows = NewPackage(TransId::Dissemination, Series::Session, 0);
    const DisseminationField announced[] = {{1, 0}, {2, 100}, {3, 0}, {4, 0}};
    for (const DisseminationField& sequence : announced) {
        flows.AddRecord(Fid::Dissemination, DisseminationLayout(), sequence);
    }
    Send(flows);
    Trace("%s broker=%s user=%s -> accepted FrontID=%d SessionID=%d MaxOrderRef=%s", name, brokerID.c_str(),
          userID.c_str(), Owner.FrontID, Owner.SessionID, maxOrderRef.c_str());
    // Called only after both login packages are sent, with the connection logged in and Owner set.
    Hub.PushStatus(*this);
}

void TradeConnection::Logout(const char* name) {
    // Owner is left as it was; a later Login on this connection is allowed because the duplicate
    // check looks only at LoggedIn.
    AnswerWithEcho(Refusal::None);
    LoggedIn = false;
    Trace("%s user=%s -> logged out", name, Owner.UserID.c_str());
}

void TradeConnection::ConfirmSettlement(const char* name) {
    // No state is recorded; every confirmation is accepted.
    AnswerWithEcho(Refusal::None);
    Trace("%s user=%s -> confirmed", name, Owner.UserID.c_str());
}

void TradeConnection::QueryInvestor(const char* name) {
    // One record built from the login alone, sent in a single package rather than through
    // AnswerRecords: the group ID repeats the broker ID and OpenDate is the current trading day.
    FTD::InvestorField investor{};
    CopyText(investor.InvestorID, Owner.UserID);
    CopyText(investor.BrokerID, Owner.BrokerID);
    CopyText(investor.InvestorGroupID, Owner.BrokerID);
    CopyText(investor.InvestorName, InvestorNamePrefix + Owner.UserID);
    investor.IdentifiedCardType = '1';
    investor.IsActive = 1;
    CopyText(investor.OpenDate, Hub.Trading.TradingDay());
    FTDPackage answer = NewPackage(TransId::QryInvestorAnswer, Series::Query, RequestReqID);
    answer.AddRecord(Fid::RspInfo, RspInfoLayout(), RspInfoFor(Refusal::None));
    answer.AddRecord(Fid::Investor, InvestorLayout(), investor);
    Send(answer);
    Trace("%s user=%s -> 1 record(s)", name, Owner.UserID.c_str());
}

// ---------------------------------------------------------------- orders

void TradeConnection::InsertOrder(const char* name) {
    // input is not const and is passed to Trading.InsertOrder before the trace text and any
    // refusal echo are built from it, so both show it as that call leaves it.
    auto input = Request(Fid::InputOrder, InputOrderLayout());
    std::string orderSysID;
    const Refusal refusal = Hub.Trading.InsertOrder(Owner, input, orderSysID);
    // Any Direction other than D_Buy is shown as sell, and only the first offset flag is named.
    const std::string what = FieldText(input.InstrumentID) + " " +
                             (input.Direction == FTD::WireCode::D_Buy ? "buy " : "sell ") +
                             NameOfOffset(input.CombOffsetFlag[0]) + " " +
                             std::to_string(input.VolumeTotalOriginal) + "@" + PriceText(input);
    if (Refused(name, refusal, Fid::InputOrder, InputOrderLayout(), input, what)) {
        return;
    }
    Trace("%s user=%s %s -> accepted OrderSysID=%s", name, Owner.UserID.c_str(), what.c_str(),
          orderSysID.c_str());
}

void TradeConnection::CancelOrder(const char* name) {
    const auto action = Request(Fid::InputOrderAction, InputOrderActionLayout());
    std::string orderSysID;
    // orderSysID is filled by Trading.CancelOrder and shown in the accepted trace.
    const Refusal refusal = Hub.Trading.CancelOrder(Owner, action, orderSysID);
    const std::string which =
        "OrderSysID=" + FieldText(action.OrderSysID) + " OrderRef=" + FieldText(action.OrderRef);
    if (Refused(name, refusal, Fid::InputOrderAction, InputOrderActionLayout(), action, which)) {
        return;
    }
    Trace("%s user=%s %s -> canceled OrderSysID=%s", name, Owner.UserID.c_str(), which.c_str(),
          orderSysID.c_str());
}

void TradeConnection::InsertExecOrder(const char* name) {
    auto input = Request(Fid::InputExecOrder, InputExecOrderLayout());
    std::string execOrderSysID;
    const Refusal refusal = Hub.Trading.InsertExecOrder(Owner, input, execOrderSysID);
    const std::string what = FieldText(input.InstrumentID) + " exercise " + std::to_string(input.Volume);
    if (Refused(name, refusal, Fid::InputExecOrder, InputExecOrderLayout(), input, what)) {
        return;
    }
    Trace("%s user=%s %s -> accepted ExecOrderSysID=%s", name, Owner.UserID.c_str(), what.c_str(),
          execOrderSysID.c_str());
}

// ---------------------------------------------------------------- queries

void TradeConnection::QueryOrders(const char* name) {
    // The query record's filters go to Hub.Trading together with Owner, and the results go out
    // through AnswerRecords in packages of five.
    AnswerRecords(name, Fid::Order, OrderLayout(),
                  Hub.Trading.QueryOrders(Owner, Request(Fid::QryOrder, QryOrderLayout())));
}

void TradeConnection::QueryTrades(const char* name) {
    AnswerRecords(name, Fid::Trade, TradeLayout(),
                  Hub.Trading.QueryTrades(Owner, Request(Fid::QryTrade, QryTradeLayout())));
}

void TradeConnection::QueryPositions(const char* name) {
    AnswerRecords(
        name, Fid::InvestorPosition, InvestorPositionLayout(),
        Hub.Trading.QueryPositions(Owner, Request(Fid::QryInvestorPosition, QryInvestorPositionLayout())));
}

void TradeConnection::QueryAccount(const char* name) {
    // The single account is wrapped in a vector so it goes through the same batching and
    // last-package marking.
    AnswerRecords(name, Fid::TradingAccount, TradingAccountLayout(),
                  std::vector<FTD::TradingAccountField>{Hub.Trading.QueryAccount(Owner)});
}

void TradeConnection::QueryInstruments(const char* name) {
    // Instruments are asked for without Owner, which appears only in the trace.
    AnswerRecords(name, Fid::Instrument, InstrumentLayout(),
                  Hub.Trading.QueryInstruments(Request(Fid::QryInstrument, QryInstrumentLayout())));
}

void TradeConnection::QueryMarginRates(const char* name) {
    AnswerRecords(name, Fid::InstrumentMarginRate, InstrumentMarginRateLayout(),
                  Hub.Trading.QueryMarginRates(
                      Owner, Request(Fid::QryInstrumentMarginRate, QryInstrumentMarginRateLayout())));
}

void TradeConnection::QueryCommissionRates(const char* name) {
    AnswerRecords(name, Fid::InstrumentCommissionRate, InstrumentCommissionRateLayout(),
                  Hub.Trading.QueryCommissionRates(
                      Owner, Request(Fid::QryInstrumentCommissionRate, QryInstrumentCommissionRateLayout())));
}

void TradeConnection::QueryExecOrders(const char* name) {
    AnswerRecords(name, Fid::ExecOrder, ExecOrderLayout(),
                  Hub.Trading.QueryExecOrders(Owner, Request(Fid::QryExecOrder, QryExecOrderLayout())));
}

void TradeConnection::QuerySettlement(const char* name) {
    const auto query = Request(Fid::QrySettlementInfo, QrySettlementInfoLayout());
    // The query's TradingDay text is passed as is; the parts below carry the TradingDay of the
    // statement FindStatement returns.
    const Exchange::Statement statement = Hub.Trading.FindStatement(Owner, FieldText(query.TradingDay));
    std::vector<FTD::SettlementInfoField> parts;
    for (const std::string& text :
         SplitStatement(statement.Text, sizeof(FTD::SettlementInfoField::Content) - 1)) {
        FTD::SettlementInfoField part{};
        CopyText(part.TradingDay, statement.TradingDay);
        CopyText(part.BrokerID, Owner.BrokerID);
        CopyText(part.InvestorID, Owner.UserID);
        CopyText(part.AccountID, Owner.UserID);
        CopyText(part.CurrencyID, "CNY");
        part.SettlementID = 1;
        // SequenceNo counts parts from 1, and SettlementID is fixed at 1.
        part.SequenceNo = int(parts.size()) + 1;
        std::memcpy(part.Content, text.data(), text.size());
        parts.push_back(part);
    }
    // If SplitStatement yields no pieces, AnswerRecords still sends one empty package marked last.
    AnswerRecords(name, Fid::SettlementInfo, SettlementInfoLayout(), parts);
}

} // namespace Sim
} // namespace Tesmora
