// The account's rules around the adapter: their configuration, the login's
// learning of the day's orders and positions, the halt and the counts.
#include "TradeApi/CTP/CTPTrade.h"

namespace Tesmora {
namespace TradeApi {

void CTPTrade::ConfigureRisk() {
    RiskRules rules;
    std::string haltFile;
    {
        std::lock_guard<std::mutex> guard(ParamsMutex);
        rules = RiskRules::From(Params.Configs);
        const auto found = Params.Configs.find(ConfigKey::RiskHaltFile);
        haltFile = found != Params.Configs.end() ? found->second : std::string();
    }
    Gate.Configure(rules, !haltFile.empty());
    Halt.Stop();
    if (!haltFile.empty()) {
        Halt.Start(haltFile, [this](bool halted) { OnHaltChanged(halted); });
    } else {
        Gate.SetHalted(false);
    }
}

// The private flow is subscribed in quick mode: what was working before the
// login comes from the queries, not from returns.
void CTPTrade::StartRiskLearning() {
    Gate.SetTradingDay(ConfigValue(ConfigKey::TradingDay));
    if (!Gate.Rules().Any()) {
        return;
    }
    Gate.SetReady(false);
    RiskAnswersDue.store(2);
    Pacer().Demand(FTD::QueryKind::Order, QueryParams(), RiskAsker);
    Pacer().Demand(FTD::QueryKind::Position, QueryParams(), RiskAsker);
}

void CTPTrade::RiskLearned() {
    if (RiskAnswersDue.fetch_sub(1) == 1) {
        Gate.SetReady(true);
        if (Gate.Halted()) {
            OnHaltChanged(true); // what the queries taught is cancelled too
        }
    }
}

void CTPTrade::LearnForRisk(const std::vector<Order>& orders) {
    Gate.LearnOrders(orders);
    RiskLearned();
}

void CTPTrade::LearnForRisk(const std::vector<Position>& positions) {
    Gate.LearnPositions(positions);
    RiskLearned();
}

void CTPTrade::AskAgainForRisk(const QueryPacer::Ended& ended) {
    if (ended.Asked(RiskAsker) && IsOpenedState()) {
        Pacer().Demand(ended.QueryKind, QueryParams(), RiskAsker);
    }
}

void CTPTrade::OnHaltChanged(bool halted) {
    Gate.SetHalted(halted);
    if (!halted || !IsOpenedState()) {
        return;
    }
    for (Order order : Gate.WorkingOrders()) {
        order.ActionType = ActionType::Cancel;
        ActOnOrder(order, nullptr, true, RiskGate::Host, true);
    }
}

void CTPTrade::AddRiskStats(std::map<std::string, std::string>& stats) {
    const RiskGate::Counts counts = Gate.Totals();
    stats[ConfigKey::StatsRiskRefused] = std::to_string(counts.Refused);
    for (int rule = 0; rule < RiskRuleCount; ++rule) {
        stats[std::string(ConfigKey::StatsRiskRefused) + "." + RiskRuleName(RiskRule(rule))] =
            std::to_string(counts.ByRule[rule]);
    }
    stats[ConfigKey::StatsMaxCancelsToday] = std::to_string(counts.MaxCancelsToday);
    stats[ConfigKey::StatsHalted] = Gate.Halted() ? "1" : "0";
}

} // namespace TradeApi
} // namespace Tesmora
