/*
 * Writes an account's settlement statement as GBK text, one CRLF-ended line per Append: title, day
 * and investor, eight money figures, the trades, the exercises only when there are any, then the
 * positions. SplitStatement cuts the finished text into parts of a bounded size without separating
 * the two bytes of a GBK character. Labels are fixed byte strings; figures are printed with printf
 * formats.
 */
#include "sim/SettlementStatement.h"

#include "FTD/WireCodes.h"
#include "Utils/FieldText.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

namespace Tesmora {
namespace Sim {

namespace {

// The statement's labels, GBK.
constexpr const char* Title =
    "\xbd\xbb\xd2\xd7\xbd\xe1\xcb\xe3\xb5\xa5\x28\xb6\xa2\xca\xd0\x29";    // statement (marked to market)
constexpr const char* DayLabel = "\xbd\xbb\xd2\xd7\xc8\xd5\xc6\xda";       // trading day
constexpr const char* InvestorLabel = "\xcd\xb6\xd7\xca\xd5\xdf";          // investor
constexpr const char* TradesLabel = "\xb3\xc9\xbd\xbb\xbc\xc7\xc2\xbc";    // trades
constexpr const char* ExercisesLabel = "\xd0\xd0\xc8\xa8";                 // exercises
constexpr const char* PositionsLabel = "\xb3\xd6\xb2\xd6\xbb\xe3\xd7\xdc"; // positions
constexpr const char* InstrumentLabel = "\xba\xcf\xd4\xbc";                // instrument
constexpr const char* LotsLabel = "\xca\xd6\xca\xfd";                      // lots
constexpr const char* PriceLabel = "\xb3\xc9\xbd\xbb\xbc\xdb";             // trade price
constexpr const char* SettlementLabel = "\xbd\xe1\xcb\xe3\xbc\xdb";        // settlement price
constexpr const char* MarginLabel = "\xb1\xa3\xd6\xa4\xbd\xf0\xd5\xbc\xd3\xc3"; // margin in use
constexpr const char* Buy = "\xc2\xf2";                                         // buy
constexpr const char* Sell = "\xc2\xf4";                                        // sell
constexpr const char* Long = "\xb6\xe0";                                        // long
constexpr const char* Short = "\xbf\xd5";                                       // short

// Any offset flag other than open, close today and close yesterday gets the plain close label.
const char* OffsetLabel(char offset) {
    switch (offset) {
    case FTD::WireCode::OF_Open:
        return "\xbf\xaa\xb2\xd6"; // open
    case FTD::WireCode::OF_CloseToday:
        return "\xc6\xbd\xbd\xf1"; // close today
    case FTD::WireCode::OF_CloseYesterday:
        return "\xc6\xbd\xd7\xf2"; // close yesterday
    default:
        return "\xc6\xbd\xb2\xd6"; // close
    }
}

// Lets the compiler check each call's arguments against its format.
void Append(std::string& text, const char* format, ...) __attribute__((format(printf, 2, 3)));

void Append(std::string& text, const char* format, ...) {
    char line[256];
    va_list args;
    va_start(args, format);
    // vsnprintf returns the full length it needed; a line of 256 bytes or more is cut to the 255
    // the buffer holds.
    const int length = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // On zero or a negative result, only the CRLF is added.
    if (length > 0) {
        text.append(line, std::min(size_t(length), sizeof line - 1));
    }
    text += "\r\n";
}

} // namespace

std::string WriteStatement(const StatementFigures& figures, const std::vector<FTD::TradeField>& trades,
                           const std::vector<FTD::ExecOrderField>& exercises,
                           const std::vector<StatementPosition>& positions) {
    std::string text;
    Append(text, "%s", Title);
    Append(text, "%s: %s  %s: %s", DayLabel, figures.TradingDay.c_str(), InvestorLabel,
           figures.InvestorID.c_str());
    // The money figures in the order they are printed.
    const struct {
        const char* Label;
        double Value;
    } rows[] = {
        {"\xc6\xda\xb3\xf5\xbd\xe1\xb4\xe6", figures.PreBalance},     // balance brought forward
        {"\xc6\xbd\xb2\xd6\xd3\xaf\xbf\xf7", figures.CloseProfit},    // close profit
        {"\xb6\xa2\xca\xd0\xd3\xaf\xbf\xf7", figures.MarkedProfit},   // marked-to-market profit
        {"\xc8\xa8\xc0\xfb\xbd\xf0\xca\xd5\xd6\xa7", figures.CashIn}, // premiums
        {"\xca\xd6\xd0\xf8\xb7\xd1", figures.Commission},             // commission
        {"\xc6\xda\xc4\xa9\xbd\xe1\xb4\xe6", figures.Balance},        // balance carried forward
        {MarginLabel, figures.Margin},                                // margin in use
        {"\xbf\xc9\xd3\xc3\xd7\xca\xbd\xf0", figures.Available},      // available
    };
    for (const auto& row : rows) {
        // Money to two decimals.
        Append(text, "%s: %.2f", row.Label, row.Value);
    }
    Append(text, "%s", TradesLabel);
    Append(text, "%s | %s/%s | %s | %s", InstrumentLabel, Buy, Sell, LotsLabel, PriceLabel);
    for (const FTD::TradeField& trade : trades) {
        // %.10g prints up to ten significant digits without trailing zeros: 3512.5 prints as
        // "3512.5".
        Append(text, "%s | %s %s | %d | %.10g", trade.InstrumentID,
               trade.Direction == FTD::WireCode::D_Buy ? Buy : Sell, OffsetLabel(trade.OffsetFlag),
               trade.Volume, trade.Price);
    }
    // The section, heading included, is left out when there is no exercise.
    if (!exercises.empty()) {
        Append(text, "%s", ExercisesLabel);
        for (const FTD::ExecOrderField& exercise : exercises) {
            Append(text, "%s | %d | %s", exercise.InstrumentID, exercise.Volume,
                   Utils::FieldText(exercise.StatusMsg).c_str());
        }
    }
    Append(text, "%s", PositionsLabel);
    Append(text, "%s | %s/%s | %s | %s | %s", InstrumentLabel, Long, Short, LotsLabel, SettlementLabel,
           MarginLabel);
    for (const StatementPosition& position : positions) {
        // Positions print their settlement price like trade prices and their margin like the money
        // figures.
        Append(text, "%s | %s | %d | %.10g | %.2f", position.InstrumentID.c_str(),
               position.Direction == FTD::WireCode::PD_Long ? Long : Short, position.Volume,
               position.SettlementPrice, position.Margin);
    }
    return text;
}

std::vector<std::string> SplitStatement(const std::string& text, size_t size) {
    std::vector<std::string> parts;
    size_t start = 0;
    // size of at least 2 keeps a two-byte character able to fit; with 0 or 1 no part is made at
    // all.
    while (start < text.size() && size >= 2) {
        size_t end = start;
        // A lead byte of 0x81 or above starts a two-byte character.
        while (end < text.size()) {
            // A lead byte of 0x81 or above counts as two bytes, any other byte as one.
            const size_t width = static_cast<unsigned char>(text[end]) >= 0x81 ? 2 : 1;
            // Stops before a character that would make the part longer than size.
            if (end + width - start > size) {
                break;
            }
            // A lead byte at the very end, with no second byte, is taken alone. Example: size 3
            // and "a" plus two two-byte characters give "a" with the first character, then the
            // second character.
            end = std::min(text.size(), end + width);
        }
        parts.push_back(text.substr(start, end - start));
        start = end;
    }
    return parts;
}

} // namespace Sim
} // namespace Tesmora
