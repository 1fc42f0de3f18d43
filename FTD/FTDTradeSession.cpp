// A downstream trader client's dialogue: what each request is, and the answers the session gives by itself
// (login, confirmation, investor).
#include "FTD/FTDTradeSession.h"

#include "FTD/CTPFields.h"
#include "FTD/ProxyRecords.h"
#include "FTD/TransIds.h"
#include "Utils/FieldText.h"
#include <cstdio>

namespace Tesmora {
namespace FTD {

using Utils::FieldText;
using Utils::SlimLockGuard;

FTDTradeSession::FTDTradeSession(IProxiedTrade* trade, NetApi::ISession* netSession)
    : FTDProxySession(netSession), Trade(trade) {}

uint32_t FTDTradeSession::TakeCounter(uint32_t key) {
    SlimLockGuard guard(CounterLock);
    return SequenceCounters[key]++;
}

void FTDTradeSession::SetCounter(uint32_t key, int32_t value) {
    SlimLockGuard guard(CounterLock);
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

// ---------------------------------------------------------------- requests

void FTDTradeSession::OnReceiveFields(uint16_t series, uint32_t transID, uint32_t reqID, uint32_t counter,
                                      uint16_t fieldCount) {
    FTDProxySession::OnReceiveFields(series, transID, reqID, counter, fieldCount);
    LoginAnswered = false;
}

void FTDTradeSession::OnFieldData(uint16_t fid, const FTDFieldInfo& info, const char* data, size_t length) {
    SlimLockGuard guard(Lock);
    TraceField(fid, info);
    switch (fid) {
    case Fid::ReqUserLogin:
        // One answer per package, however many login fields it carries.
        if (!LoginAnswered) {
            LoginAnswered = true;
            AnswerLogin(data, length);
        }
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
    case Fid::QryOrder:
    case Fid::QryTrade:
    case Fid::QryInvestorPosition:
    case Fid::QryTradingAccount:
    case Fid::QryInstrument:
        Query(fid, data, length);
        break;
    case Fid::QryInstrumentMarginRate:
        AnswerMarginRates();
        break;
    case Fid::QryInstrumentCommissionRate:
        AnswerCommissionRates();
        break;
    case Fid::QryExecOrder:
        PendingRequests[QryExecOrder] = CurrentReqID;
        SendExecOrders();
        break;
    default:
        break;
    }
}

void FTDTradeSession::AnswerLogin(const char* data, size_t length) {
    const ReqUserLoginField login = ReqUserLoginLayout().Decode(data, length);
    LoginBrokerID = FieldText(login.BrokerID);
    LoginUserID = FieldText(login.UserID);
    const uint32_t counter = TakeCounter(DialogueKey);
    FTDPackage answer = LoginAnswer(data, length, CurrentReqID, counter);
    TransmitBytes(answer.Output.Data(), answer.Output.Size());

    FTDPackage flows;
    flows.Series = Series::Session;
    flows.TransID = TransId::Dissemination;
    flows.ReqID = 0;
    flows.Counter = counter;
    const DisseminationField announced[] = {{1, 0}, {2, 100}, {3, 0}, {4, 0}};
    for (const DisseminationField& sequence : announced) {
        flows.AddRecord(Fid::Dissemination, DisseminationLayout(), sequence);
    }
    Transmit(flows);
}

void FTDTradeSession::AnswerConfirm(const char* data, size_t length) {
    FTDPackage answer =
        NewPackage(Series::Dialogue, TransId::SettlementConfirmAnswer, CurrentReqID, DialogueKey);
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
    Utils::CopyText(investor.InvestorID, LoginUserID);
    Utils::CopyText(investor.BrokerID, LoginBrokerID);
    Utils::CopyText(investor.InvestorName, LoginUserID);
    investor.IsActive = 1;
    FTDPackage package = NewPackage(Series::Query, TransId::QryInvestorAnswer, CurrentReqID, QueryKey);
    package.AddRecord(Fid::RspInfo, RspInfoLayout(), SuccessRspInfo());
    package.AddRecord(Fid::Investor, InvestorLayout(), investor);
    Transmit(package);
}

} // namespace FTD
} // namespace Tesmora
