#pragma once

#include <string>
#include <vector>

namespace Tesmora {
namespace Sim {

// One span of continuous trading in seconds after midnight, local time; a
// span that ends before it starts runs past midnight (a night session).
struct TradingSpan {
    int Start = 0;
    int End = 0;
};

// The phase the market is in at a time of day, as the instrument status code
// fronts push: continuous trading inside a span, before trading in the minutes
// before a span opens, closed otherwise. An empty table trades at every hour.
// Immutable; any thread.
class TradingHours {
public:
    static constexpr int PreOpenSeconds = 5 * 60;
    static constexpr int SecondsPerDay = 24 * 60 * 60;

    explicit TradingHours(std::vector<TradingSpan> spans = {}) : Spans(std::move(spans)) {}

    bool AlwaysOpen() const { return Spans.empty(); }
    // IS_Continous, IS_BeforeTrading or IS_Closed (FTD/WireCodes.h).
    char PhaseAt(int secondOfDay) const;

private:
    std::vector<TradingSpan> Spans;
};

// "hh:mm" or "hh:mm:ss" to seconds after midnight; false when it is none.
bool ReadTimeOfDay(const std::string& text, int& seconds);
// "21:00-23:00,09:00-10:15,...": spans separated by commas; false on any
// malformed or empty span.
bool ReadTradingSpans(const std::string& text, std::vector<TradingSpan>& spans);

} // namespace Sim
} // namespace Tesmora
