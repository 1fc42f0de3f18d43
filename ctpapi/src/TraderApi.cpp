/*
 * Implements the CTP trader API over a FrontConnection. Request methods encode the caller's record
 * into an FTD package and send it from the calling thread, while the connection's events arrive on
 * the API thread and are dispatched by transaction identifier to the registered spi. Queries share
 * one throttle, TakeQuerySlot, which allows one query per QueryInterval and is reset on each new
 * connection. The spi pointer is atomic and reread before each callback, so Release, which clears
 * it first, stops delivery even within a package. The object deletes itself through the connection
 * on Release.
 */
#include "TraderApi.h"

#include "Delivery.h"
#include "FTD/CTPFields.h"
#include "FTD/TransIds.h"
#include "Utils/FieldText.h"

#include <cstring>

namespace Tesmora {
namespace CtpApi {

using namespace FTD;

// A null flow path becomes an empty folder, for which no connection file is written.
TraderApi::TraderApi(const char* flowFolder) : Connection(*this, flowFolder != nullptr ? flowFolder : "") {}

void TraderApi::Release() {
    // Cleared before the release so no further callback reaches the program, even one inside the
    // package being delivered.
    Spi.store(nullptr);
    // From the API thread, as inside a callback, the deletion waits until that callback returns.
    Connection.ReleaseOwner([this] { delete this; });
}

void TraderApi::Init() {
    Connection.Start();
}

// Returns -1 when called from the API thread, where waiting for its own end would never return.
int TraderApi::Join() {
    return Connection.Join();
}

// Returns a per-thread copy, so the pointer stays valid until the same thread calls again.
const char* TraderApi::GetTradingDay() {
    return Connection.TradingDay();
}

void TraderApi::RegisterFront(char* address) {
    // A null address is ignored; the text is copied into a std::string captured by the posted
    // task, so the caller's buffer need not outlive the call.
    if (address != nullptr) {
        Connection.RegisterFront(address);
    }
}

// ---------------------------------------------------------------- requests

template <class Record>
int TraderApi::Send(uint32_t transID, uint16_t series, uint16_t fid, const FieldLayout<Record>& layout,
                    const typename FieldLayout<Record>::RecordType* record, int requestID) {
    // A null record fails with -1 before anything is encoded.
    if (record == nullptr) {
        return -1;
    }
    FTDPackage package;
    package.Series = series;
    package.TransID = transID;
    package.ReqID = static_cast<uint32_t>(requestID);
    package.AddRecord(fid, layout, *record);
    // Returns -1 both when not connected and when encoding fails.
    return Connection.SendPackage(package);
}

// One slot per QueryInterval for all threads, and the first query after a connection always
// passes. With a 1000 ms interval, queries at 0 and 1000 ms pass, while one at 400 ms does not.
bool TraderApi::TakeQuerySlot() {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> guard(QueryMutex);
    if (Queried && now - LastQuery < Connection.QueryInterval()) {
        return false;
    }
    Queried = true;
    LastQuery = now;
    return true;
}

template <class Record>
int TraderApi::SendQuery(uint32_t transID, uint16_t fid, const FieldLayout<Record>& layout,
                         const typename FieldLayout<Record>::RecordType* record, int requestID) {
    // Checked before the slot is taken, so a query refused for lack of a connection does not use
    // up the interval.
    if (!Connection.IsConnected()) {
        return -1;
    }
    if (!TakeQuerySlot()) {
        // -3 is the throttle's refusal, distinct from -1 for no connection or a bad record.
        return -3;
    }
    return Send(transID, Series::Query, fid, layout, record, requestID);
}

int TraderApi::ReqAuthenticate(CThostFtdcReqAuthenticateField* request, int requestID) {
    // Dialogue requests such as this one are not throttled.
    return Send(TransId::AuthenticateRequest, Series::Dialogue, Fid::ReqAuthenticate, ReqAuthenticateLayout(),
                request, requestID);
}

int TraderApi::ReqUserLogin(CThostFtdcReqUserLoginField* request, int requestID) {
    // Built by hand rather than through Send because the login carries two Dissemination records
    // besides the request, one per flow, each with the topic value currently stored for it.
    if (request == nullptr) {
        return -1;
    }
    // The topic modes travel as the announced sequences of the private and public flows.
    FTDPackage package;
    package.Series = Series::Dialogue;
    package.TransID = TransId::LoginRequest;
    package.ReqID = static_cast<uint32_t>(requestID);
    package.AddRecord(Fid::ReqUserLogin, ReqUserLoginLayout(), *request);
    package.AddRecord(Fid::Dissemination, DisseminationLayout(),
                      DisseminationField{int16_t(Series::PrivateFlow), int32_t(PrivateTopic.load())});
    package.AddRecord(Fid::Dissemination, DisseminationLayout(),
                      DisseminationField{int16_t(Series::PublicFlow), int32_t(PublicTopic.load())});
    return Connection.SendPackage(package);
}

int TraderApi::ReqUserLogout(CThostFtdcUserLogoutField* request, int requestID) {
    return Send(TransId::LogoutRequest, Series::Dialogue, Fid::UserLogout, UserLogoutLayout(), request,
                requestID);
}

int TraderApi::ReqSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* request, int requestID) {
    return Send(TransId::SettlementConfirmRequest, Series::Dialogue, Fid::SettlementInfoConfirm,
                SettlementInfoConfirmLayout(), request, requestID);
}

int TraderApi::ReqOrderInsert(CThostFtdcInputOrderField* request, int requestID) {
    return Send(TransId::OrderInsertRequest, Series::Dialogue, Fid::InputOrder, InputOrderLayout(), request,
                requestID);
}

int TraderApi::ReqOrderAction(CThostFtdcInputOrderActionField* request, int requestID) {
    return Send(TransId::OrderActionRequest, Series::Dialogue, Fid::InputOrderAction,
                InputOrderActionLayout(), request, requestID);
}

int TraderApi::ReqExecOrderInsert(CThostFtdcInputExecOrderField* request, int requestID) {
    return Send(TransId::ExecOrderInsertRequest, Series::Dialogue, Fid::InputExecOrder,
                InputExecOrderLayout(), request, requestID);
}

int TraderApi::ReqQryInvestor(CThostFtdcQryInvestorField* request, int requestID) {
    // Each query below goes through SendQuery and may be refused with -3 by the throttle.
    return SendQuery(TransId::QryInvestorRequest, Fid::QryInvestor, QryInvestorLayout(), request, requestID);
}

int TraderApi::ReqQryOrder(CThostFtdcQryOrderField* request, int requestID) {
    return SendQuery(TransId::QryOrderRequest, Fid::QryOrder, QryOrderLayout(), request, requestID);
}

int TraderApi::ReqQryExecOrder(CThostFtdcQryExecOrderField* request, int requestID) {
    return SendQuery(TransId::QryExecOrderRequest, Fid::QryExecOrder, QryExecOrderLayout(), request,
                     requestID);
}

int TraderApi::ReqQryTrade(CThostFtdcQryTradeField* request, int requestID) {
    return SendQuery(TransId::QryTradeRequest, Fid::QryTrade, QryTradeLayout(), request, requestID);
}

int TraderApi::ReqQryInvestorPosition(CThostFtdcQryInvestorPositionField* request, int requestID) {
    return SendQuery(TransId::QryPositionRequest, Fid::QryInvestorPosition, QryInvestorPositionLayout(),
                     request, requestID);
}

int TraderApi::ReqQryTradingAccount(CThostFtdcQryTradingAccountField* request, int requestID) {
    return SendQuery(TransId::QryAccountRequest, Fid::QryTradingAccount, QryTradingAccountLayout(), request,
                     requestID);
}

int TraderApi::ReqQrySettlementInfo(CThostFtdcQrySettlementInfoField* request, int requestID) {
    return SendQuery(TransId::QrySettlementInfoRequest, Fid::QrySettlementInfo, QrySettlementInfoLayout(),
                     request, requestID);
}

int TraderApi::ReqQryInstrument(CThostFtdcQryInstrumentField* request, int requestID) {
    return SendQuery(TransId::QryInstrumentRequest, Fid::QryInstrument, QryInstrumentLayout(), request,
                     requestID);
}

int TraderApi::ReqQryInstrumentMarginRate(CThostFtdcQryInstrumentMarginRateField* request, int requestID) {
    return SendQuery(TransId::QryMarginRateRequest, Fid::QryInstrumentMarginRate,
                     QryInstrumentMarginRateLayout(), request, requestID);
}

int TraderApi::ReqQryInstrumentCommissionRate(CThostFtdcQryInstrumentCommissionRateField* request,
                                              int requestID) {
    return SendQuery(TransId::QryCommissionRateRequest, Fid::QryInstrumentCommissionRate,
                     QryInstrumentCommissionRateLayout(), request, requestID);
}

// ---------------------------------------------------------------- events

void TraderApi::OnConnected() {
    {
        // The front's flow control is per session: a new connection starts with a fresh allowance,
        // so a login chain after a quick reconnection is not refused its investor query.
        std::lock_guard<std::mutex> guard(QueryMutex);
        Queried = false;
    }
    // Without a registered spi the event is dropped.
    if (CThostFtdcTraderSpi* spi = Spi.load()) {
        spi->OnFrontConnected();
    }
}

void TraderApi::OnDisconnected(int reason) {
    if (CThostFtdcTraderSpi* spi = Spi.load()) {
        spi->OnFrontDisconnected(reason);
    }
}

void TraderApi::OnPackage(ReceivedPackage& package) {
    using S = CThostFtdcTraderSpi;
    // Runs on the API thread; each answer or push is matched to its callback by transaction
    // identifier.
    switch (package.TransID) {
    case TransId::LoginAnswer: {
        // Remembered before delivery so GetTradingDay inside OnRspUserLogin already returns the
        // new day.
        Connection.RememberTradingDay(package);
        DeliverAnswer(Spi, package, Fid::RspUserLogin, RspUserLoginLayout(), &S::OnRspUserLogin);
        break;
    }
    case TransId::AuthenticateAnswer:
        DeliverAnswer(Spi, package, Fid::RspAuthenticate, RspAuthenticateLayout(), &S::OnRspAuthenticate);
        break;
    case TransId::LogoutAnswer:
        // The logout answer carries its record under the same identifier as the request.
        DeliverAnswer(Spi, package, Fid::UserLogout, UserLogoutLayout(), &S::OnRspUserLogout);
        break;
    case TransId::SettlementConfirmAnswer:
        DeliverAnswer(Spi, package, Fid::SettlementInfoConfirm, SettlementInfoConfirmLayout(),
                      &S::OnRspSettlementInfoConfirm);
        break;
    case TransId::QryInvestorAnswer:
        DeliverAnswer(Spi, package, Fid::Investor, InvestorLayout(), &S::OnRspQryInvestor);
        break;
    case TransId::OrderInsertAnswer:
        // The answer echoes the InputOrder record; when there is none, the callback gets a null
        // record with the RspInfo.
        DeliverAnswer(Spi, package, Fid::InputOrder, InputOrderLayout(), &S::OnRspOrderInsert);
        break;
    case TransId::OrderActionAnswer:
        DeliverAnswer(Spi, package, Fid::InputOrderAction, InputOrderActionLayout(), &S::OnRspOrderAction);
        break;
    case TransId::ExecOrderInsertAnswer:
        DeliverAnswer(Spi, package, Fid::InputExecOrder, InputExecOrderLayout(), &S::OnRspExecOrderInsert);
        break;
    case TransId::QryOrderAnswer:
        // One callback per order record, with bIsLast only on the last record of a package marked
        // last.
        DeliverAnswer(Spi, package, Fid::Order, OrderLayout(), &S::OnRspQryOrder);
        break;
    case TransId::QryExecOrderAnswer:
        DeliverAnswer(Spi, package, Fid::ExecOrder, ExecOrderLayout(), &S::OnRspQryExecOrder);
        break;
    case TransId::QryTradeAnswer:
        DeliverAnswer(Spi, package, Fid::Trade, TradeLayout(), &S::OnRspQryTrade);
        break;
    case TransId::QryPositionAnswer:
        DeliverAnswer(Spi, package, Fid::InvestorPosition, InvestorPositionLayout(),
                      &S::OnRspQryInvestorPosition);
        break;
    case TransId::QryAccountAnswer:
        DeliverAnswer(Spi, package, Fid::TradingAccount, TradingAccountLayout(), &S::OnRspQryTradingAccount);
        break;
    case TransId::QrySettlementInfoAnswer:
        DeliverAnswer(Spi, package, Fid::SettlementInfo, SettlementInfoLayout(), &S::OnRspQrySettlementInfo);
        break;
    case TransId::QryInstrumentAnswer:
        DeliverAnswer(Spi, package, Fid::Instrument, InstrumentLayout(), &S::OnRspQryInstrument);
        break;
    case TransId::QryMarginRateAnswer:
        DeliverAnswer(Spi, package, Fid::InstrumentMarginRate, InstrumentMarginRateLayout(),
                      &S::OnRspQryInstrumentMarginRate);
        break;
    case TransId::QryCommissionRateAnswer:
        DeliverAnswer(Spi, package, Fid::InstrumentCommissionRate, InstrumentCommissionRateLayout(),
                      &S::OnRspQryInstrumentCommissionRate);
        break;
    case TransId::OrderReturn:
        // Pushes raise one callback per record, and no callback when the package holds none.
        DeliverPush(Spi, package, Fid::Order, OrderLayout(), &S::OnRtnOrder);
        break;
    case TransId::TradeReturn:
        DeliverPush(Spi, package, Fid::Trade, TradeLayout(), &S::OnRtnTrade);
        break;
    case TransId::ExecOrderReturn:
        DeliverPush(Spi, package, Fid::ExecOrder, ExecOrderLayout(), &S::OnRtnExecOrder);
        break;
    case TransId::InstrumentStatusReturn:
        DeliverPush(Spi, package, Fid::InstrumentStatus, InstrumentStatusLayout(), &S::OnRtnInstrumentStatus);
        break;
    case TransId::ErrorAnswer:
        if (CThostFtdcTraderSpi* spi = Spi.load()) {
            // An error answer has no record, only the RspInfo, the request ID and the last flag.
            spi->OnRspError(package.RspInfoOrNull(), static_cast<int>(package.ReqID), package.IsLast);
        }
        break;
    default:
        break; // the dissemination announcement and anything unknown carry nothing for the client
    }
}

} // namespace CtpApi
} // namespace Tesmora

// Returns a heap object that the program ends with Release, which deletes it.
CThostFtdcTraderApi* CThostFtdcTraderApi::CreateFtdcTraderApi(const char* pszFlowPath) {
    return new Tesmora::CtpApi::TraderApi(pszFlowPath);
}

const char* CThostFtdcTraderApi::GetApiVersion() {
    return "Tesmora stand-in 6.3.15";
}
