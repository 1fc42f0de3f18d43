#pragma once

#include "FTD/WireRecords.h"

#include <cstddef>
#include <string>
#include <vector>

namespace Tesmora {
namespace Sim {

// An account's figures at the end of a trading day.
struct StatementFigures {
    std::string TradingDay;
    std::string InvestorID;
    double PreBalance = 0;
    double CloseProfit = 0;
    double MarkedProfit = 0; // futures marked to their settlement prices
    double CashIn = 0;       // option premiums received less paid
    double Commission = 0;
    double Balance = 0;
    double Margin = 0;
    double Available = 0;
};

// One position carried into the next day.
struct StatementPosition {
    std::string InstrumentID;
    char Direction; // PD_Long or PD_Short
    int Volume;
    double SettlementPrice;
    double Margin;
};

// The settlement statement of one account, GBK text as fronts send it:
// figures, the day's trades, the exercises and the positions carried on.
std::string WriteStatement(const StatementFigures& figures, const std::vector<FTD::TradeField>& trades,
                           const std::vector<FTD::ExecOrderField>& exercises,
                           const std::vector<StatementPosition>& positions);

// The text in parts of at most `size` (at least 2) bytes, in order, never
// splitting a GBK two-byte character; no parts for an empty text.
std::vector<std::string> SplitStatement(const std::string& text, size_t size);

} // namespace Sim
} // namespace Tesmora
