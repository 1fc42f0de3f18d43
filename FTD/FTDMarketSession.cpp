/*
 * Serves one downstream client of the market proxy. It answers login, logout and instrument
 * subscribe and unsubscribe requests, and keeps the set of instruments the client subscribed.
 * OnReceiveFields resets per-package state, and OnFieldData dispatches each field by its fid and
 * the package's transID. Subscribed is written on the receive path and read by
 * SendTickIfSubscribed on the adapter's callback thread, so both go through SubscribedLock. The
 * adapter is told of subscriptions with this session as holder, and releases it when the session
 * ends.
 */
#include "FTD/FTDMarketSession.h"

#include "FTD/CTPFields.h"
#include "FTD/TransIds.h"
#include "Utils/FieldText.h"

#include <cstring>

namespace Tesmora {
namespace FTD {

FTDMarketSession::FTDMarketSession(IProxiedMarket* market, NetApi::ISession* netSession, ProxyAccess& access)
    : FTDProxySession(netSession, access), Market(market) {}

void FTDMarketSession::OnSessionEnd() {
    Market->ReleaseHolder(this);
}

void FTDMarketSession::SendTickIfSubscribed(const std::string& instrumentID, const unsigned char* data,
                                            size_t length) {
    {
        // The lock covers only the lookup; it is released before TransmitBytes, so the send does
        // not hold up a subscription change.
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
    // Cleared after the base class has taken the new package's header, so the flag never carries
    // over from the previous package.
    LoginAnswered = false;
}

void FTDMarketSession::OnFieldData(uint16_t fid, const FTDFieldInfo& info, const char* data, size_t length) {
    TraceField(fid, info);
    if (RefusedBeforeLogin(fid)) {
        NoteField(info, true);
        return;
    }
    bool served = true;
    const bool subscription =
        CurrentTransID == TransId::SubscribeRequest || CurrentTransID == TransId::UnsubscribeRequest;
    // A SpecificInstrument field in a package of any other transID is not a subscription and falls
    // through to unserved.
    if (fid == Fid::SpecificInstrument && subscription) {
        AnswerSubscription(data, length);
    } else if (fid == Fid::ReqUserLogin) {
        // One answer per package, however many login fields it carries.
        if (!LoginAnswered) {
            LoginAnswered = true;
            AnswerLogin(data, length);
        }
    } else if (fid == Fid::UserLogout) {
        AnswerLogout(data, length);
    } else {
        // For-quote subscriptions among them: nothing would ever come.
        served = false;
    }
    NoteField(info, served);
}

void FTDMarketSession::AnswerLogin(const char* data, size_t length) {
    const ReqUserLoginField login = ReqUserLoginLayout().Decode(data, length);
    // A refused login still gets an answer, with BadLoginInfo and an empty TradingDay; BrokerID
    // and UserID are echoed either way, and the counter is 0.
    const bool admitted = AdmitLogin(login);
    RspUserLoginField answer{};
    if (admitted) {
        Utils::CopyText(answer.TradingDay, Market->ProxyTradingDay());
    }
    std::memcpy(answer.BrokerID, login.BrokerID, sizeof answer.BrokerID);
    std::memcpy(answer.UserID, login.UserID, sizeof answer.UserID);
    FTDPackage reply = LoginAnswer(answer, CurrentReqID, 0, admitted ? SuccessRspInfo() : BadLoginInfo());
    TransmitBytes(reply.Output.Data(), reply.Output.Size());
}

void FTDMarketSession::AnswerLogout(const char* data, size_t length) {
    const UserLogoutField answer = LogOut(data, length);
    FTDPackage package;
    package.Series = Series::Session;
    package.TransID = TransId::LogoutAnswer;
    package.ReqID = CurrentReqID;
    package.AddRecord(Fid::RspInfo, RspInfoLayout(), SuccessRspInfo());
    package.AddRecord(Fid::UserLogout, UserLogoutLayout(), answer);
    Transmit(package);
}

void FTDMarketSession::AnswerSubscription(const char* data, size_t length) {
    const SpecificInstrumentField instrument = SpecificInstrumentLayout().Decode(data, length);
    TradeApi::QueryParams params;
    params.InstrumentID = Utils::FieldText(instrument.InstrumentID);
    if (CurrentTransID == TransId::SubscribeRequest) {
        {
            Utils::SlimLockGuard guard(SubscribedLock);
            // The set is updated before the adapter is asked, so SendTickIfSubscribed passes this
            // instrument's ticks as soon as any arrive; inserting an ID already present changes
            // nothing, but ProxySubscribe is still called.
            Subscribed.insert(params.InstrumentID);
        }
        Market->ProxySubscribe(params, this);
    } else {
        {
            Utils::SlimLockGuard guard(SubscribedLock);
            Subscribed.erase(params.InstrumentID);
        }
        Market->ProxyUnsubscribe(params, this);
    }
    // Answered at once and always as a success: the adapter's own outcome goes to the host only.
    FTDPackage answer;
    answer.Series = Series::Session;
    // The answer's transID is the request's plus one, for subscribe and unsubscribe alike.
    answer.TransID = CurrentTransID + 1;
    answer.ReqID = CurrentReqID;
    answer.Counter = 0;
    answer.AddRecord(Fid::RspInfo, RspInfoLayout(), SuccessRspInfo());
    answer.AddRecord(Fid::SpecificInstrument, SpecificInstrumentLayout(), instrument);
    Transmit(answer);
}

} // namespace FTD
} // namespace Tesmora
