/*
 * Works out the market phase for a second of the day from a list of trading spans, and parses the
 * "hh:mm" and span-list text those spans come from.
 */
#include "sim/TradingHours.h"

#include "FTD/WireCodes.h"

#include <cstdio>

namespace Tesmora {
namespace Sim {

namespace {

// Whether second lies in [start, end) on the clock face, across midnight when end < start.
bool Within(int second, int start, int end) {
    // A night span 21:00-02:30 is 75600 to 9000; 01:00 (3600) fails second >= 75600 but passes
    // second < 9000, so it lies inside.
    return start <= end ? second >= start && second < end : second >= start || second < end;
}

} // namespace

char TradingHours::PhaseAt(int secondOfDay) const {
    if (Spans.empty()) {
        return FTD::WireCode::IS_Continous;
    }
    // Every span is tried for continuous trading before any pre-open window, so a pre-open window
    // overlapping another span reads as continuous.
    for (const TradingSpan& span : Spans) {
        if (Within(secondOfDay, span.Start, span.End)) {
            return FTD::WireCode::IS_Continous;
        }
    }
    for (const TradingSpan& span : Spans) {
        // Adding a day before the modulo keeps the window on the clock: a span opening at 00:02
        // (120) gets preOpen 86220, 23:57, a window across midnight.
        const int preOpen = (span.Start - PreOpenSeconds + SecondsPerDay) % SecondsPerDay;
        if (Within(secondOfDay, preOpen, span.Start)) {
            return FTD::WireCode::IS_BeforeTrading;
        }
    }
    return FTD::WireCode::IS_Closed;
}

bool ReadTimeOfDay(const std::string& text, int& seconds) {
    int hours = 0;
    int minutes = 0;
    int secs = 0;
    int used = 0;
    // %n stores how many characters were read; the size check below then rejects trailing text,
    // and the sign and space test rejects what %d would skip or accept.
    const bool full = std::sscanf(text.c_str(), "%2d:%2d:%2d%n", &hours, &minutes, &secs, &used) == 3;
    if (!full && std::sscanf(text.c_str(), "%2d:%2d%n", &hours, &minutes, &used) != 2) {
        return false;
    }
    if (size_t(used) != text.size() || hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || secs < 0 ||
        secs > 59 || text.find_first_of("+- ") != std::string::npos) {
        return false;
    }
    // "09:05" gives 9*3600 + 5*60 = 32700.
    seconds = hours * 3600 + minutes * 60 + (full ? secs : 0);
    return true;
}

bool ReadTradingSpans(const std::string& text, std::vector<TradingSpan>& spans) {
    std::vector<TradingSpan> read;
    size_t start = 0;
    // <= lets an empty text or a trailing comma produce an empty item, which has no dash and
    // fails.
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const std::string item =
            text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t dash = item.find('-');
        TradingSpan span;
        if (dash == std::string::npos || !ReadTimeOfDay(item.substr(0, dash), span.Start) ||
            !ReadTimeOfDay(item.substr(dash + 1), span.End) || span.Start == span.End) {
            return false;
        }
        read.push_back(span);
        if (comma == std::string::npos) {
            break;
        }
        start = comma + 1;
    }
    // spans is written only when every item parsed.
    spans = std::move(read);
    return true;
}

} // namespace Sim
} // namespace Tesmora
