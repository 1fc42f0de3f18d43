// The login chain: authentication, login, settlement confirmation and the investor query.
#include "TradeApi/CTP/CTPTrade.h"

namespace Tesmora {
namespace TradeApi {

void CTPTrade::OnFrontConnected() {
    AtBoundary("OnFrontConnected", [&] {
        Notify(NotifyType::Connect, NotifyResult::Success);
        std::string appID, authCode;
        EditParams([&](OpenParams& stored) {
            appID = stored.Configs[ConfigKey::AppID];
            authCode = stored.Configs[ConfigKey::AuthCode];
        });
        // Authentication is skipped only when both values are empty. If just one of them is set,
        // the authentication request is still sent.
        if (appID.empty() && authCode.empty()) {
            RequestLogin();
            return;
        }
        const Credentials credentials = GetCredentials();
        CThostFtdcReqAuthenticateField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.UserID, credentials.UserID);
        CopyText(request.AppID, appID);
        CopyText(request.AuthCode, authCode);
        // Sent with a plain request ID, outside the query bookkeeping of SendQueryRequest, so no
        // query kind tracks it.
        const int result =
            CallApi([&](CThostFtdcTraderApi& api) { return api.ReqAuthenticate(&request, NextRequestID()); });
        // A nonzero result means the API did not take the request. It is reported as an
        // Authenticate refusal, and no login follows.
        if (result != 0) {
            NotifyRefused(NotifyType::Authenticate, result);
        }
    });
}

void CTPTrade::OnRspAuthenticate(CThostFtdcRspAuthenticateField* field, CThostFtdcRspInfoField* rspInfo, int,
                                 bool isLast) {
    AtBoundary("OnRspAuthenticate", [&] {
        // Only the last answer acts, so login is requested at most once per authentication.
        if (!isLast) {
            return;
        }
        if (IsError(rspInfo)) {
            Notify(NotifyType::Authenticate, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
            return;
        }
        if (field != nullptr) {
            Notify(NotifyType::Authenticate, NotifyResult::Success);
        } else {
            // A missing record still counts as a successful authentication, with a local error
            // attached, and login goes ahead.
            Notify(NotifyType::Authenticate, NotifyResult::Success, {LocalError(ErrorCode::ErrNullResponce)});
        }
        RequestLogin();
    });
}

// The step after login: confirms the settlement. OnRspSettlementInfoConfirm continues the chain. A
// refusal here is reported as a failure to open, because the adapter cannot reach Opened without
// the later steps.
void CTPTrade::AfterLogin() {
    const Credentials credentials = GetCredentials();
    CThostFtdcSettlementInfoConfirmField request{};
    CopyText(request.BrokerID, credentials.BrokerID);
    CopyText(request.InvestorID, credentials.UserID);
    const int result = CallApi(
        [&](CThostFtdcTraderApi& api) { return api.ReqSettlementInfoConfirm(&request, NextRequestID()); });
    if (result != 0) {
        NotifyRefused(NotifyType::Open, result);
    }
}

void CTPTrade::OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField* field,
                                          CThostFtdcRspInfoField* rspInfo, int, bool isLast) {
    AtBoundary("OnRspSettlementInfoConfirm", [&] {
        // The chain continues only on the last answer and only when UsableAnswer accepts it.
        if (!isLast || !UsableAnswer(NotifyType::Open, field, rspInfo)) {
            return;
        }
        CThostFtdcQryInvestorField request{};
        // The IDs come from the confirmation answer, not from the stored credentials.
        CopyText(request.BrokerID, FieldText(field->BrokerID));
        CopyText(request.InvestorID, FieldText(field->InvestorID));
        // This query goes straight to the API, not through the pacer. It is therefore counted in
        // the allowance the pacer is built with.
        Allowance.RecordSend();
        const int result =
            CallApi([&](CThostFtdcTraderApi& api) { return api.ReqQryInvestor(&request, NextRequestID()); });
        if (result != 0) {
            NotifyRefused(NotifyType::Open, result);
        }
    });
}

void CTPTrade::OnRspQryInvestor(CThostFtdcInvestorField* field, CThostFtdcRspInfoField* rspInfo, int,
                                bool isLast) {
    AtBoundary("OnRspQryInvestor", [&] {
        if (!isLast || !UsableAnswer(NotifyType::Open, field, rspInfo)) {
            return;
        }
        const std::string userName = ConvertText(FieldText(field->InvestorName).c_str());
        EditParams([&](OpenParams& stored) { stored.Configs[ConfigKey::UserName] = userName; });
        // Opened is stored before success is notified and before the pacer wakes. The pacer's open
        // check then passes for the queries that were waiting.
        State.store(Opened);
        Allowance.Resume();
        StartRiskLearning();
        Notify(NotifyType::Open, NotifyResult::Success);
        // PacerPointer is read rather than calling Pacer(), so logging in does not create a pacer
        // that does not exist yet.
        if (QueryPacer* pacer = PacerPointer.load()) {
            pacer->Wake();
        }
    });
}

} // namespace TradeApi
} // namespace Tesmora
