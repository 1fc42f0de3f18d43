// The instrument query's chain: the instruments, then their margin and commission rates, delivered as one
// answer.
#include "TradeApi/CTP/CTPTrade.h"

#include "TradeApi/CTP/CTPConversions.h"
#include "TradeApi/CTP/HostTexts.h"

namespace Tesmora {
namespace TradeApi {

// Handles each instrument row of the chain's first step. An error or a null record stops the whole
// chain at once. A row is kept only if it belongs to the instrument the chain asked for. The last
// row starts the margin step. The steps run in this order: instruments, margin rates
// (FollowWithRate(true)), commission rates (FollowWithRate(false)), then DeliverInstruments.
void CTPTrade::OnRspQryInstrument(CThostFtdcInstrumentField* field, CThostFtdcRspInfoField* rspInfo,
                                  int requestID, bool isLast) {
    AtBoundary("OnRspQryInstrument", [&] {
        {
            std::lock_guard<std::mutex> guard(QueryMutex);
            // OnPacerFailure records the ID of a request whose deadline passed. Late answers to
            // that request stop here, so their rows cannot enter a later query's answer.
            if (GivenUpLocked(requestID)) {
                return;
            }
        }
        // Either failure ends the chain. The gathered table and the pending ID are cleared first.
        // Then the host is notified and FailQuery ends the pacer's Instrument query, which tells
        // the proxy, with the front's error or with a local refusal for the null record.
        if (IsError(rspInfo) || field == nullptr) {
            AbortInstrumentChain();
            if (IsError(rspInfo)) {
                Notify(NotifyType::QueryInstrument, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
                FailQuery(FTD::QueryKind::Instrument, *rspInfo);
            } else {
                NotifyLocalError(NotifyType::QueryInstrument, ErrorCode::ErrNullResponce);
                FailQuery(FTD::QueryKind::Instrument, FTD::LocalRefusalErrorID, ErrorCode::ErrNullResponce);
            }
            return;
        }
        const std::string instrumentID = FieldText(field->InstrumentID);
        {
            std::lock_guard<std::mutex> guard(QueryMutex);
            // Both conditions are tested again under the lock, because the deadline may have
            // passed since the first check. For example, a chain started for instrument X keeps
            // X's row and drops a row for any other ID.
            if (instrumentID == PendingInstrumentID && !GivenUpLocked(requestID)) {
                // A second row with the same ID replaces the first.
                InstrumentTable[instrumentID] = ConvertInstrument(*field, false);
            }
        }
        if (isLast) {
            // The margin request is sent only after the last instrument row, so it names
            // PendingInstrumentID while the table is complete.
            FollowWithRate(true);
        }
    });
}

// Hands the next rate request to the pacer as a follow-up of the Instrument query, after the
// PauseChain(RateQueryDelay) pause. FollowUpSent decides the outcome: -3 reports the request as
// not sent, any other nonzero result aborts the chain and fails the query, and 0 lets the chain
// wait for the answer.
void CTPTrade::FollowWithRate(bool margin) {
    Pacer().FollowUp(FTD::QueryKind::Instrument, PauseChain(RateQueryDelay), true,
                     [this, margin] { return FollowUpSent(FTD::QueryKind::Instrument, QueryRate(margin)); });
}

// The follow-up requests of the instrument chain, for PendingInstrumentID.
int CTPTrade::QueryRate(bool margin) {
    const Credentials credentials = GetCredentials();
    std::string instrumentID;
    {
        std::lock_guard<std::mutex> guard(QueryMutex);
        // Copied under QueryMutex, which guards PendingInstrumentID wherever it is written.
        instrumentID = PendingInstrumentID;
    }
    if (margin) {
        CThostFtdcQryInstrumentMarginRateField request{};
        CopyText(request.BrokerID, credentials.BrokerID);
        CopyText(request.InvestorID, credentials.UserID);
        CopyText(request.InstrumentID, instrumentID);
        // Margin rates are asked only for the speculation hedge flag.
        request.HedgeFlag = '1'; // speculation
        // SendQueryRequest files the request ID under the Instrument kind. This lets OnRspError
        // and the give-up checks treat a rate request as part of the instrument query.
        return SendQueryRequest(FTD::QueryKind::Instrument, [&](CThostFtdcTraderApi& api, int id) {
            return api.ReqQryInstrumentMarginRate(&request, id);
        });
    }
    CThostFtdcQryInstrumentCommissionRateField request{};
    CopyText(request.BrokerID, credentials.BrokerID);
    CopyText(request.InvestorID, credentials.UserID);
    CopyText(request.InstrumentID, instrumentID);
    return SendQueryRequest(FTD::QueryKind::Instrument, [&](CThostFtdcTraderApi& api, int id) {
        return api.ReqQryInstrumentCommissionRate(&request, id);
    });
}

// A stopped chain keeps neither its guard nor its instruments: they must not
// reach the next query's answer, and the next query must be able to go.
void CTPTrade::AbortInstrumentChain() {
    std::lock_guard<std::mutex> guard(QueryMutex);
    InstrumentTable.clear();
    PendingInstrumentID.clear();
}

void CTPTrade::OnRspQryInstrumentMarginRate(CThostFtdcInstrumentMarginRateField* field,
                                            CThostFtdcRspInfoField* rspInfo, int requestID, bool isLast) {
    AtBoundary("OnRspQryInstrumentMarginRate", [&] {
        {
            std::lock_guard<std::mutex> guard(QueryMutex);
            if (GivenUpLocked(requestID)) {
                return;
            }
        }
        // Here an error is only notified, unlike in the instrument step. The chain goes on, and
        // the instruments are delivered without this rate.
        if (IsError(rspInfo)) {
            Notify(NotifyType::QueryMarginRate, NotifyResult::Failed, {ResponseErrorOf(*rspInfo)});
        }
        if (field == nullptr) {
            NotifyLocalError(NotifyType::QueryMarginRate, ErrorCode::ErrNullResponce);
        } else {
            const std::string instrumentID = FieldText(field->InstrumentID);
            std::lock_guard<std::mutex> guard(QueryMutex);
            const auto entry = InstrumentTable.find(instrumentID);
            // Merged only into a row the chain holds, and only while the chain's pending ID still
            // matches. A rate for another instrument is dropped.
            if (entry != InstrumentTable.end() && instrumentID == PendingInstrumentID) {
                MergeMarginRate(entry->second, *field);
            }
        }
        if (isLast) {
            // The commission step follows after the same pause as the margin step.
            FollowWithRate(false);
        }
    });
}

void CTPTrade::OnRspQryInstrumentCommissionRate(CThostFtdcInstrumentCommissionRateField* field,
                                                CThostFtdcRspInfoField* rspInfo, int requestID, bool isLast) {
    AtBoundary("OnRspQryInstrumentCommissionRate", [&] {
        {
            std::lock_guard<std::mutex> guard(QueryMutex);
            if (GivenUpLocked(requestID)) {
                return;
            }
        }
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
                // A prefix match. For example, a rate given for "ag" is merged into "ag2412" and
                // "ag2502" but not into "au2412".
                if (entry.first.compare(0, prefix.size(), prefix) == 0) {
                    MergeCommissionRate(entry.second, *field);
                }
            }
        }
        // Delivered at once: a pause here would hold back the answer and
        // pace no request.
        if (isLast) {
            DeliverInstruments();
        }
    });
}

void CTPTrade::DeliverInstruments() {
    // The rows are moved out under the lock, and the table and pending ID are cleared. The next
    // chain therefore starts empty even while this answer is still being delivered.
    std::vector<Instrument> instruments;
    {
        std::lock_guard<std::mutex> guard(QueryMutex);
        instruments.reserve(InstrumentTable.size());
        for (auto& entry : InstrumentTable) {
            instruments.push_back(std::move(entry.second));
        }
        InstrumentTable.clear();
        PendingInstrumentID.clear();
    }
    QueryPacer::Ended ended;
    // If the pacer reports the query abandoned, nothing is notified or delivered. The rows are
    // already dropped.
    if (CompleteQuery(FTD::QueryKind::Instrument, ended) == QueryPacer::Completion::Abandoned) {
        return;
    }
    Notify(NotifyType::QueryInstrument, NotifyResult::Success);
    WithHostTexts(instruments, IsUtf8(), [&] {
        Listener.Call([&](TradeListener& listener) { listener.OnQueryInstrument(instruments); });
    });
    if (ProxyServer) {
        // The proxy receives the filter the pacer kept for this query, so the answer goes to the
        // asker that matches it.
        ProxyServer->OnQueryInstrument(instruments, ended.Filter);
    }
}

} // namespace TradeApi
} // namespace Tesmora
