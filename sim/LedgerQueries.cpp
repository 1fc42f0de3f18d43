// The ledger's answers to the queries about money: an investor's position
// rows and its account record.

#include "sim/Ledger.h"

#include "sim/ExchangeRules.h"

#include "FTD/WireCodes.h"
#include "Utils/FieldText.h"

#include <algorithm>
#include <cstring>

namespace Tesmora {
namespace Sim {

using Utils::CopyText;
using Utils::FieldText;

// Walks every position row in key order and keeps the investor's rows whose instrument and
// exchange pass the query's filters as Matches compares them. Each row kept gives one record, so
// an investor with long and short rows, today's and yesterday's, on one instrument gets up to four
// records.
std::vector<FTD::InvestorPositionField> Ledger::PositionRows(const std::string& brokerID,
                                                             const std::string& userID,
                                                             const FTD::QryInvestorPositionField& filter,
                                                             const std::string& tradingDay) const {
    const std::string key = KeyOf(brokerID, userID);
    const std::string instrumentID = FieldText(filter.InstrumentID);
    const std::string exchangeID = FieldText(filter.ExchangeID);
    std::vector<FTD::InvestorPositionField> rows;
    for (const auto& entry : Holdings) {
        if (std::get<0>(entry.first) != key) {
            continue;
        }
        // This index addresses both the listing and its quote, since the market keeps its quotes
        // in the table's order.
        const size_t index = size_t(FindInstrument(Listings, std::get<1>(entry.first)));
        const InstrumentListing& listing = Listings[index];
        if (!Matches(instrumentID, listing.Field.InstrumentID) ||
            !Matches(exchangeID, listing.Field.ExchangeID)) {
            continue;
        }
        const Holding& holding = entry.second;
        const char side = std::get<2>(entry.first);
        const char date = std::get<3>(entry.first);
        const double last = Market.Quote(index).LastPrice;
        // The row's value at the current last price, for example 3500 * 10 per lot * 2 lots =
        // 70000, against which the open cost gives the floating profit.
        const double value = last * listing.Field.VolumeMultiple * holding.Position;

        FTD::InvestorPositionField row{};
        std::memcpy(row.InstrumentID, listing.Field.InstrumentID, sizeof row.InstrumentID);
        CopyText(row.BrokerID, brokerID);
        CopyText(row.InvestorID, userID);
        row.PosiDirection = side;
        row.HedgeFlag = FTD::WireCode::HF_Speculation;
        row.PositionDate = date;
        row.YdPosition = holding.YdPosition;
        row.Position = holding.Position;
        // Only today's row reports its lots as today's; a yesterday row reports zero here and its
        // lots under Position.
        row.TodayPosition = date == TodayRow ? holding.Position : 0;
        // Working closing orders show on the side that would trade them.
        (side == LongSide ? row.ShortFrozen : row.LongFrozen) = holding.Frozen;
        row.OpenVolume = holding.OpenVolume;
        row.CloseVolume = holding.CloseVolume;
        row.OpenAmount = holding.OpenAmount;
        row.CloseAmount = holding.CloseAmount;
        row.PositionCost = holding.OpenCost;
        row.OpenCost = holding.OpenCost;
        row.UseMargin = holding.UseMargin;
        row.ExchangeMargin = holding.UseMargin;
        row.Commission = holding.Commission;
        row.CloseProfit = holding.CloseProfit;
        row.CloseProfitByDate = holding.CloseProfit;
        row.CloseProfitByTrade = holding.CloseProfit;
        // An option's premium went through the cash: the account never counts its value.
        row.PositionProfit = listing.IsOption() ? 0.0
                             : side == LongSide ? value - holding.OpenCost
                                                : holding.OpenCost - value;
        row.PreSettlementPrice = listing.PreSettlementPrice;
        // The settlement price reported is the last price at the moment of the query.
        row.SettlementPrice = last;
        CopyText(row.TradingDay, tradingDay);
        // Both margin rates follow the row's side.
        row.MarginRateByMoney = side == LongSide ? listing.MarginRate.LongMarginRatioByMoney
                                                 : listing.MarginRate.ShortMarginRatioByMoney;
        row.MarginRateByVolume = side == LongSide ? listing.MarginRate.LongMarginRatioByVolume
                                                  : listing.MarginRate.ShortMarginRatioByVolume;
        rows.push_back(row);
    }
    return rows;
}

// An unknown investor gets a zeroed record with no broker or account text filled in.
FTD::TradingAccountField Ledger::AccountRecord(const std::string& brokerID, const std::string& userID,
                                               const std::string& tradingDay) const {
    const std::string key = KeyOf(brokerID, userID);
    FTD::TradingAccountField field{};
    const Account* account = FindAccount(key);
    if (account == nullptr) {
        return field;
    }
    CopyText(field.BrokerID, brokerID);
    CopyText(field.AccountID, userID);
    // The day's opening balance is the account's configured balance.
    field.PreBalance = account->Config.Balance;
    field.FrozenMargin = account->FrozenMargin;
    field.FrozenCommission = account->FrozenCommission;
    field.CurrMargin = account->CurrMargin;
    field.ExchangeMargin = account->CurrMargin;
    field.Commission = account->Commission;
    field.CloseProfit = account->CloseProfit;
    field.FrozenCash = account->FrozenCash;
    field.CashIn = account->CashIn;
    field.PositionProfit = PositionProfit(key);
    // Deposit and Withdraw stay zero from the zeroed record, so the balance is PreBalance +
    // CloseProfit + PositionProfit + CashIn - Commission; for example 1000000 + 2000 - 500 + 300 -
    // 50 = 1001750.
    field.Balance = field.PreBalance + field.Deposit - field.Withdraw + field.CloseProfit +
                    field.PositionProfit + field.CashIn - field.Commission;
    field.Available = Available(*account, key);
    // A negative available amount is reported as no withdrawal quota at all.
    field.WithdrawQuota = std::max(0.0, field.Available);
    CopyText(field.TradingDay, tradingDay);
    CopyText(field.CurrencyID, "CNY");
    return field;
}

} // namespace Sim
} // namespace Tesmora
