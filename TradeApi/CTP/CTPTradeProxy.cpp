// The proxy service's entry points into the adapter: its orders and its paced queries.
#include "TradeApi/CTP/CTPTrade.h"

#include "FTD/OrderRequestFields.h"

namespace Tesmora {
namespace TradeApi {

FTD::ProxyRefusal CTPTrade::ProxyOrderAction(Order& order, const BeforeSending& beforeSending,
                                             uint64_t sender) {
    FTD::ProxyRefusal refusal;
    AtBoundary("CTPTrade::ProxyOrderAction", [&] {
        // The proxy's sender is handed to the gate as its Sender, and the order is marked as a
        // proxy's, which lets it lack an OrderID on cancel or modify.
        const std::vector<ErrorInfo> errors = RunOrderAction(order, beforeSending, true, sender);
        refusal.Refused = !errors.empty();
        for (const ErrorInfo& error : errors) {
            // Codes are joined with single spaces. For example, missing price and volume give
            // "ErrPrice ErrVolume".
            refusal.Message += (refusal.Message.empty() ? "" : " ") + error.Code;
            // Any code starting with "ErrRisk" marks the whole refusal as the risk gate's.
            // Otherwise the ErrorID keeps its default.
            if (error.Code.compare(0, 7, "ErrRisk") == 0) {
                refusal.ErrorID = FTD::RiskRefusalErrorID;
            }
        }
    });
    return refusal;
}

FTD::ProxyRefusal CTPTrade::ProxyQuery(FTD::QueryKind kind, const QueryParams& params, uint64_t asker) {
    // Starts as a not-opened refusal, so the early return when no API exists answers with that.
    FTD::ProxyRefusal refusal{true, ErrorCode::ErrNotOpened};
    AtBoundary("CTPTrade::ProxyQuery", [&] {
        // A closed adapter answers nothing; one whose front is away asks once it is back.
        if (!HasApi()) {
            return;
        }
        // Accepted clears the refusal. Closed keeps ErrNotOpened. Full stays refused with the
        // message ErrTooManyRequests.
        switch (Pacer().Demand(kind, params, asker)) {
        case QueryPacer::Verdict::Accepted:
            refusal = FTD::ProxyRefusal();
            break;
        case QueryPacer::Verdict::Closed:
            break;
        case QueryPacer::Verdict::Full:
            refusal.Message = ErrorCode::ErrTooManyRequests;
            break;
        }
    });
    return refusal;
}

// Returns the waiting count and the asker count, or two zeros before any pacer exists. It reads
// PacerPointer rather than Pacer(), so it never creates one.
std::pair<size_t, size_t> CTPTrade::QueryBacklog() {
    QueryPacer* pacer = PacerPointer.load();
    return pacer == nullptr ? std::pair<size_t, size_t>{0, 0}
                            : std::pair<size_t, size_t>{pacer->WaitingCount(), pacer->AskerCount()};
}

void CTPTrade::ProxyForget(uint64_t asker) {
    AtBoundary("CTPTrade::ProxyForget", [&] {
        // A pacer that does not exist has no askers to forget, so none is created.
        if (QueryPacer* pacer = PacerPointer.load()) {
            pacer->Forget(asker);
        }
    });
}

FTD::ProxyRefusal CTPTrade::ProxyExecOrder(const FTD::InputExecOrderField& request,
                                           const BeforeSending& beforeSending) {
    FTD::ProxyRefusal refusal;
    AtBoundary("CTPTrade::ProxyExecOrder", [&] {
        // Each refusal is notified to the host and also set as the proxy's reply.
        const auto refuse = [&](const ErrorInfo& error) {
            RefuseOrderAction({error});
            refusal = FTD::ProxyRefusal{true, error.Code};
        };
        if (!IsOpenedState()) {
            refuse(LocalError(ErrorCode::ErrNotOpened));
            return;
        }
        // A halted gate refuses exercises too, and marks the reply with the risk ErrorID.
        if (Gate.Halted()) {
            refuse(LocalError(ErrorCode::ErrRiskHalted));
            refusal.ErrorID = FTD::RiskRefusalErrorID;
            return;
        }
        // Built only to carry the new reference and the session to the hook. It is not put through
        // the gate's insert check.
        Order numbered;
        numbered.OrderKind = OrderKind::Exercise;
        numbered.InstrumentID = FieldText(request.InstrumentID);
        numbered.ExchangeID = FieldText(request.ExchangeID);
        numbered.Volume = request.Volume;
        if (numbered.InstrumentID.empty()) {
            refuse(LocalError(ErrorCode::ErrInstrumentID));
            return;
        }
        // One fetch-add, as for orders: references never repeat on the session.
        numbered.OrderRef = std::to_string(TakeNext(MaxOrderRef, WidestOrderRef));
        numbered.FrontID = FrontID.load();
        numbered.SessionID = SessionID.load();
        const Credentials credentials = GetCredentials();
        CThostFtdcInputExecOrderField field{};
        FTD::FillInputExecOrder(field, request);
        // The request's ExecOrderRef is replaced with the reference taken here.
        CopyText(field.ExecOrderRef, numbered.OrderRef);
        CopyText(field.BrokerID, credentials.BrokerID);
        CopyText(field.InvestorID, credentials.UserID);
        CopyText(field.UserID, credentials.UserID);
        if (beforeSending) {
            beforeSending(numbered);
        }
        const int result = CallApi(
            [&](CThostFtdcTraderApi& api) { return api.ReqExecOrderInsert(&field, NextRequestID()); });
        if (result != 0) {
            refuse(RefusedRequestError(result));
        }
    });
    return refusal;
}

FTD::UpstreamLogin CTPTrade::ProxyUpstreamLogin() {
    FTD::UpstreamLogin login;
    // Narrowed to 32 bits for the login record the proxy hands on.
    login.FrontID = int32_t(FrontID.load());
    login.SessionID = int32_t(SessionID.load());
    // These are the stored config values, presumably recorded at login, as they stand now.
    login.TradingDay = ConfigValue(ConfigKey::TradingDay);
    login.LoginTime = ConfigValue(ConfigKey::LoginTime);
    login.SystemName = ConfigValue(ConfigKey::SystemName);
    login.SHFETime = ConfigValue(ConfigKey::SHFETime);
    login.DCETime = ConfigValue(ConfigKey::DCETime);
    login.CZCETime = ConfigValue(ConfigKey::CZCETime);
    login.FFEXTime = ConfigValue(ConfigKey::FFEXTime);
    login.INETime = ConfigValue(ConfigKey::INETime);
    return login;
}

} // namespace TradeApi
} // namespace Tesmora
