#include "FTD/FTDMarketSession.h"

#include "FTD/CTPFields.h"
#include "FTD/TransIds.h"
#include "Utils/FieldText.h"

namespace Tesmora {
namespace FTD {

FTDMarketSession::FTDMarketSession(IProxiedMarket* market, NetApi::ISession* netSession)
    : FTDProxySession(netSession), Market(market) {}

void FTDMarketSession::OnSessionEnd() {
    Market->ReleaseHolder(this);
}

void FTDMarketSession::SendTickIfSubscribed(const std::string& instrumentID, const unsigned char* data,
                                            size_t length) {
    {
        Utils::SlimLockGuard guard(SubscribedLock);
        if (Subscribed.find(instrumentID) == Subscribed.end()) {
            return;
        }
    }
    TransmitBytes(data, length);
}

void FTDMarketSession::OnReceiveFields(uint16_t series, uint32_t transID, uint32_t reqID, uint32_t counter,
                                       uint16_t fieldCount) {
    FTDProxySession::OnReceiveFields(series, transID, reqID, counter, fieldCount);
    LoginAnswered = false;
}

void FTDMarketSession::OnFieldData(uint16_t fid, const FTDFieldInfo& info, const char* data, size_t length) {
    TraceField(fid, info);
    if (fid == Fid::SpecificInstrument) {
        AnswerSubscription(data, length);
    } else if (fid == Fid::ReqUserLogin && !LoginAnswered) {
        // One answer per package, however many login fields it carries.
        LoginAnswered = true;
        FTDPackage answer = LoginAnswer(data, length, CurrentReqID, 0);
        TransmitBytes(answer.Output.Data(), answer.Output.Size());
    }
}

void FTDMarketSession::AnswerSubscription(const char* data, size_t length) {
    const SpecificInstrumentField instrument = SpecificInstrumentLayout().Decode(data, length);
    TradeApi::QueryParams params;
    params.InstrumentID = Utils::FieldText(instrument.InstrumentID);
    if (CurrentTransID == TransId::SubscribeRequest) {
        {
            Utils::SlimLockGuard guard(SubscribedLock);
            Subscribed.insert(params.InstrumentID);
        }
        Market->ProxySubscribe(params, this);
    } else if (CurrentTransID == TransId::UnsubscribeRequest) {
        {
            Utils::SlimLockGuard guard(SubscribedLock);
            Subscribed.erase(params.InstrumentID);
        }
        Market->ProxyUnsubscribe(params, this);
    }
    // Answered at once and always as a success: the adapter's own outcome goes to the host only.
    FTDPackage answer;
    answer.Series = Series::Session;
    answer.TransID = CurrentTransID + 1;
    answer.ReqID = CurrentReqID;
    answer.Counter = 0;
    answer.AddRecord(Fid::RspInfo, RspInfoLayout(), SuccessRspInfo());
    answer.AddRecord(Fid::SpecificInstrument, SpecificInstrumentLayout(), instrument);
    Transmit(answer);
}

} // namespace FTD
} // namespace Tesmora
