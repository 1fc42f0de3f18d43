// The instrument query's chain: the instruments, then their margin and commission rates, delivered as one
// answer.
#include "TradeApi/CTP/CTPTrade.h"

#include "TradeApi/CTP/CTPConversions.h"
#include "TradeApi/CTP/HostTexts.h"

namespace Tesmora {
namespace TradeApi {

void CTPTrade::OnRspQryInstrument(CThostFtdcInstrumentField* field, CThostFtdcRspInfoField* rspInfo, int,
                                  bool isLast) {
    AtBoundary("OnRspQryInstrument", [&] {
        if (IsError(rspInfo) || field == nullptr) {
            std::string instrumentID;
            {
                std::lock_guard<std::mutex> guard(QueryMutex);
                instrumentID.swap(PendingInstrumentID);
            }
            if (IsError(rspInfo)) {
                Notify(NotifyType::QueryInstrument, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
                FailQuery(FTD::QueryKind::Instrument, instrumentID, *rspInfo);
            } else {
                NotifyLocalError(NotifyType::QueryInstrument, ErrorCode::ErrNullResponce);
                FailQuery(FTD::QueryKind::Instrument, instrumentID, FTD::LocalRefusalErrorID,
                          ErrorCode::ErrNullResponce);
            }
            return;
        }
        const std::string instrumentID = FieldText(field->InstrumentID);
        {
            std::lock_guard<std::mutex> guard(QueryMutex);
            if (instrumentID == PendingInstrumentID) {
                InstrumentTable[instrumentID] = ConvertInstrument(*field, false);
            }
        }
        if (isLast) {
            PauseChain(RateQueryDelay);
            QueryRate(true);
        }
    });
}

// The follow-up requests of the instrument chain, for PendingInstrumentID.
void CTPTrade::QueryRate(bool margin) {
    const Credentials credentials = GetCredentials();
    std::string instrumentID;
    {
        std::lock_guard<std::mutex> guard(QueryMutex);
        instrumentID = PendingInstrumentID;
    }
    const int result = SendFollowUp([&] {
        if (margin) {
            CThostFtdcQryInstrumentMarginRateField request{};
            CopyText(request.BrokerID, credentials.BrokerID);
            CopyText(request.InvestorID, credentials.UserID);
            CopyText(request.InstrumentID, instrumentID);
            request.HedgeFlag = '1'; // speculation
            return CallApi([&](CThostFtdcTraderApi& api) {
                return api.ReqQryInstrumentMarginRate(&request, NextRequestID());
            });
        }
        CThostFtdcQryInstrumentCommissionRateField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.InvestorID, credentials.UserID);
        CopyText(request.InstrumentID, instrumentID);
        return CallApi([&](CThostFtdcTraderApi& api) {
            return api.ReqQryInstrumentCommissionRate(&request, NextRequestID());
        });
    });
    if (result == 0) {
        return;
    }
    AbortInstrumentChain();
    FailFollowUp(FTD::QueryKind::Instrument, instrumentID, result);
}

// A stopped chain keeps neither its guard nor its instruments: they must not
// reach the next query's answer, and the next query must be able to go.
void CTPTrade::AbortInstrumentChain() {
    std::lock_guard<std::mutex> guard(QueryMutex);
    InstrumentTable.clear();
    PendingInstrumentID.clear();
}

void CTPTrade::OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField* field,
                                            CThostFtdcRspInfoField* rspInfo, int, bool isLast) {
    AtBoundary("OnRspQryInstrumentMarginRate", [&] {
        if (IsError(rspInfo)) {
            Notify(NotifyType::QueryMarginRate, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
        }
        if (field == nullptr) {
            NotifyLocalError(NotifyType::QueryMarginRate, ErrorCode::ErrNullResponce);
        } else {
            const std::string instrumentID = FieldText(field->InstrumentID);
            std::lock_guard<std::mutex> guard(QueryMutex);
            const auto entry = InstrumentTable.find(instrumentID);
            if (entry != InstrumentTable.end() && instrumentID == PendingInstrumentID) {
                MergeMarginRate(entry->second, *field);
            }
        }
        if (isLast) {
            PauseChain(RateQueryDelay);
            QueryRate(false);
        }
    });
}

void CTPTrade::OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField* field,
                                                CThostFtdcRspInfoField* rspInfo, int, bool isLast) {
    AtBoundary("OnRspQryInstrumentCommissionRate", [&] {
        if (IsError(rspInfo)) {
            Notify(NotifyType::QueryCommissionRate, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
        }
        if (field == nullptr) {
            NotifyLocalError(NotifyType::QueryCommissionRate, ErrorCode::ErrNullResponce);
        } else {
            // A rate given for a product code applies to every instrument of it;
            // an empty code applies to all.
            const std::string prefix = FieldText(field->InstrumentID);
            std::lock_guard<std::mutex> guard(QueryMutex);
            for (auto& entry : InstrumentTable) {
                if (entry.first.compare(0, prefix.size(), prefix) == 0) {
                    MergeCommissionRate(entry.second, *field);
                }
            }
        }
        if (isLast) {
            PauseChain(RateQueryDelay);
            DeliverInstruments();
        }
    });
}

void CTPTrade::DeliverInstruments() {
    std::vector<Instrument> instruments;
    std::string instrumentID;
    {
        std::lock_guard<std::mutex> guard(QueryMutex);
        instruments.reserve(InstrumentTable.size());
        for (auto& entry : InstrumentTable) {
            instruments.push_back(std::move(entry.second));
        }
        InstrumentTable.clear();
        instrumentID.swap(PendingInstrumentID);
    }
    CompleteQuery(FTD::QueryKind::Instrument);
    Notify(NotifyType::QueryInstrument, NotifyResult::Success);
    WithHostTexts(instruments, IsUtf8(), [&] {
        Listener.Call([&](TradeListener& listener) { listener.OnQueryInstrument(instruments); });
    });
    if (ProxyServer) {
        ProxyServer->OnQueryInstrument(instruments, instrumentID);
    }
}

} // namespace TradeApi
} // namespace Tesmora
