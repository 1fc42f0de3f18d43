// The query answers: an investor's orders, exercise orders, trades,
// positions and account, and the instrument table with its rates.

#include "sim/Exchange.h"

#include "sim/ExchangeRules.h"

#include "FTD/WireCodes.h"
#include "Utils/FieldText.h"

namespace Tesmora {
namespace Sim {

using Utils::CopyText;
using Utils::FieldText;

namespace {

// The records of an investor's day that a query's instrument, exchange and
// system ID pick out, as the client sees them.
template <typename Records, typename Filter, typename Field, typename Text>
std::vector<Field> Selected(const Records& records, const std::string& key, const Filter& filter,
                            const std::string& sysID, Text Field::*sysIDOf) {
    // Instrument and exchange filters are compared as they arrive. Only the system ID comes in
    // trimmed by the caller.
    const std::string instrumentID = FieldText(filter.InstrumentID);
    const std::string exchangeID = FieldText(filter.ExchangeID);
    std::vector<Field> selected;
    for (const auto& record : records) {
        // The member pointer picks the ID field to compare, so one loop serves both orders and
        // exercise orders. Records are copied in the day's insertion order.
        if (record.AccountKey == key && Matches(instrumentID, record.Field.InstrumentID) &&
            Matches(exchangeID, record.Field.ExchangeID) && Matches(sysID, record.Field.*sysIDOf)) {
            selected.push_back(record.Field);
        }
    }
    return selected;
}

} // namespace

std::vector<FTD::OrderField> Exchange::QueryOrders(const OrderOwner& owner,
                                                   const FTD::QryOrderField& filter) const {
    // The account key is the one the records were stored under, so another investor's orders never
    // match. Example: an OrderSysID filter of "  12 " is trimmed to "12" before comparing.
    return Selected(Orders, KeyOf(owner.BrokerID, owner.UserID), filter,
                    Trimmed(FieldText(filter.OrderSysID)), &FTD::OrderField::OrderSysID);
}

std::vector<FTD::ExecOrderField> Exchange::QueryExecOrders(const OrderOwner& owner,
                                                           const FTD::QryExecOrderField& filter) const {
    // Exercise orders are matched on ExecOrderSysID, trimmed the same way.
    return Selected(ExecOrders, KeyOf(owner.BrokerID, owner.UserID), filter,
                    Trimmed(FieldText(filter.ExecOrderSysID)), &FTD::ExecOrderField::ExecOrderSysID);
}

std::vector<FTD::TradeField> Exchange::QueryTrades(const OrderOwner& owner,
                                                   const FTD::QryTradeField& filter) const {
    // Trade records carry no account key, so the owner is matched on BrokerID and InvestorID
    // directly.
    const std::string instrumentID = FieldText(filter.InstrumentID);
    const std::string exchangeID = FieldText(filter.ExchangeID);
    // The trade ID filter is trimmed of spaces like the system IDs; the other two filters are not.
    const std::string tradeID = Trimmed(FieldText(filter.TradeID));
    std::vector<FTD::TradeField> trades;
    for (const FTD::TradeField& trade : Trades) {
        if (owner.BrokerID == trade.BrokerID && owner.UserID == trade.InvestorID &&
            Matches(instrumentID, trade.InstrumentID) && Matches(exchangeID, trade.ExchangeID) &&
            Matches(tradeID, trade.TradeID)) {
            trades.push_back(trade);
        }
    }
    return trades;
}

std::vector<FTD::InvestorPositionField>
Exchange::QueryPositions(const OrderOwner& owner, const FTD::QryInvestorPositionField& filter) const {
    // Rows are built by the ledger, which holds the positions, for the current trading day.
    return Accounts.PositionRows(owner.BrokerID, owner.UserID, filter, Day);
}

FTD::TradingAccountField Exchange::QueryAccount(const OrderOwner& owner) const {
    // The account figures come from the ledger, stamped with the current day.
    return Accounts.AccountRecord(owner.BrokerID, owner.UserID, Day);
}

// Instruments are not per investor, so the owner plays no part. All four filters must match, and
// empty ones match everything.
std::vector<FTD::InstrumentField> Exchange::QueryInstruments(const FTD::QryInstrumentField& filter) const {
    const std::string instrumentID = FieldText(filter.InstrumentID);
    const std::string exchangeID = FieldText(filter.ExchangeID);
    const std::string exchangeInstID = FieldText(filter.ExchangeInstID);
    const std::string productID = FieldText(filter.ProductID);
    std::vector<FTD::InstrumentField> instruments;
    for (const InstrumentListing& listing : Listings) {
        const FTD::InstrumentField& f = listing.Field;
        if (Matches(instrumentID, f.InstrumentID) && Matches(exchangeID, f.ExchangeID) &&
            Matches(exchangeInstID, f.ExchangeInstID) && Matches(productID, f.ProductID)) {
            instruments.push_back(f);
        }
    }
    return instruments;
}

std::vector<FTD::InstrumentMarginRateField>
Exchange::QueryMarginRates(const OrderOwner& owner, const FTD::QryInstrumentMarginRateField& filter) const {
    const std::string instrumentID = FieldText(filter.InstrumentID);
    std::vector<FTD::InstrumentMarginRateField> rates;
    // Only speculation rates exist.
    if (filter.HedgeFlag != '\0' && filter.HedgeFlag != FTD::WireCode::HF_Speculation) {
        return rates;
    }
    for (const InstrumentListing& listing : Listings) {
        if (Matches(instrumentID, listing.Field.InstrumentID)) {
            // The rate is a copy, so stamping the owner's IDs leaves the listing's own record
            // unchanged.
            FTD::InstrumentMarginRateField rate = listing.MarginRate;
            CopyText(rate.BrokerID, owner.BrokerID);
            CopyText(rate.InvestorID, owner.UserID);
            rates.push_back(rate);
        }
    }
    return rates;
}

std::vector<FTD::InstrumentCommissionRateField>
Exchange::QueryCommissionRates(const OrderOwner& owner,
                               const FTD::QryInstrumentCommissionRateField& filter) const {
    const std::string instrumentID = FieldText(filter.InstrumentID);
    // Unlike margin rates, commission rates are also filtered by exchange and have no hedge flag
    // check.
    const std::string exchangeID = FieldText(filter.ExchangeID);
    std::vector<FTD::InstrumentCommissionRateField> rates;
    for (const InstrumentListing& listing : Listings) {
        if (Matches(instrumentID, listing.Field.InstrumentID) &&
            Matches(exchangeID, listing.Field.ExchangeID)) {
            FTD::InstrumentCommissionRateField rate = listing.CommissionRate;
            CopyText(rate.BrokerID, owner.BrokerID);
            CopyText(rate.InvestorID, owner.UserID);
            rates.push_back(rate);
        }
    }
    return rates;
}

} // namespace Sim
} // namespace Tesmora
