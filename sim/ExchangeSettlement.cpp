// The trading day's end: settlement prices, expiry of working orders,
// exercise, each account's statement, and the roll to the next weekday.

#include "sim/Exchange.h"

#include "sim/ExchangeRules.h"
#include "sim/SettlementStatement.h"
#include "sim/Trace.h"

#include "FTD/WireCodes.h"

namespace Tesmora {
namespace Sim {

void Exchange::Settle() {
    std::vector<double> prices;
    for (size_t index = 0; index < Listings.size(); ++index) {
        const double last = Model.Quote(index).LastPrice;
        prices.push_back(last > 0 ? last : Listings[index].PreSettlementPrice);
    }
    for (Order& order : Orders) {
        if (!IsFinished(order.Field.OrderStatus)) {
            Book.Remove(order);
            Finish(order, FTD::WireCode::OST_Canceled);
        }
    }
    for (ExecOrder& exec : ExecOrders) {
        Exercise(exec);
    }
    const std::map<std::string, double> marked = Accounts.MarkToMarket(prices);

    for (const std::string& key : Accounts.Keys()) {
        const auto found = marked.find(key);
        SettleAccount(key, found != marked.end() ? found->second : 0.0, prices);
    }
    Accounts.RollPositions();
    const std::string settled = Day;
    StartNextDay(prices);
    Trace("settlement of %s done: %zu account(s), next trading day %s", settled.c_str(),
          Accounts.AccountCount(), Day.c_str());
}

// The account's day goes into its statement: its figures and the positions
// it carries on from the ledger, its trades and exercises from the day's records.
void Exchange::SettleAccount(const std::string& key, double marked,
                             const std::vector<double>& settlementPrices) {
    std::vector<StatementPosition> positions;
    const StatementFigures figures = Accounts.SettleAccount(key, marked, settlementPrices, Day, positions);
    std::vector<FTD::TradeField> trades;
    for (const FTD::TradeField& trade : Trades) {
        if (KeyOf(trade.BrokerID, trade.InvestorID) == key) {
            trades.push_back(trade);
        }
    }
    std::vector<FTD::ExecOrderField> exercises;
    for (const ExecOrder& exec : ExecOrders) {
        if (exec.AccountKey == key) {
            exercises.push_back(exec.Field);
        }
    }
    Statements[{key, Day}] = WriteStatement(figures, trades, exercises, positions);
}

void Exchange::StartNextDay(const std::vector<double>& settlementPrices) {
    Day = NextWeekday(Day);
    for (size_t index = 0; index < Listings.size(); ++index) {
        Listings[index].StartDayAt(settlementPrices[index]);
    }
    Model.StartDay(Day);
    Book.Clear();
    BySysID.clear();
    ByRef.clear();
    Orders.clear();
    Trades.clear();
    ExecOrders.clear();
}

Exchange::Statement Exchange::FindStatement(const OrderOwner& owner, const std::string& tradingDay) const {
    const std::string key = KeyOf(owner.BrokerID, owner.UserID);
    Statement found;
    // The days of an account come in ascending order: the last one is the latest.
    for (const auto& [written, text] : Statements) {
        if (written.first == key && (tradingDay.empty() || written.second == tradingDay)) {
            found = Statement{written.second, text};
        }
    }
    return found;
}

} // namespace Sim
} // namespace Tesmora
