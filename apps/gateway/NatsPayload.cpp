/*
 * Serializes Tick, Order and TradeOrder records to JSON text in one reusable byte buffer, member
 * by member in the record's order. Each Write resets Size and emits every member as
 * `,"Name":value` through Key and Value. Finish then turns the first comma into the opening brace
 * and closes the object. Room grows the buffer and returns the write position without moving Size,
 * and each caller advances Size by what it actually wrote. The returned view points into Data and
 * is overwritten by the next Write.
 */
#include "NatsPayload.h"

#include "TradeApi/UnsetValues.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace Tesmora {
namespace Gateway {

// Grows by at least doubling, so appends stay amortized constant: 100 bytes held, Size 90 and n 30
// gives 200. A resize may move Data, so a pointer from an earlier Room is stale.
char* PayloadWriter::Room(size_t n) {
    if (Size + n > Data.size()) {
        Data.resize(std::max(Data.size() * 2, Size + n));
    }
    return Data.data() + Size;
}

void PayloadWriter::Append(std::string_view text) {
    std::memcpy(Room(text.size()), text.data(), text.size());
    Size += text.size();
}

void PayloadWriter::Value(double value) {
    // Unset as the records mark it, and what JSON cannot hold, is null, as in the tree.
    if (TradeApi::UnsetDouble(value) || !std::isfinite(value)) {
        Append("null");
        return;
    }
    // The room the tree's serializer gives its number buffer.
    constexpr size_t room = 64;
    // Reserves 64 bytes but advances Size only by the characters to_chars wrote, so the unused
    // tail is overwritten by the next append.
    char* text = Room(room);
    Size += size_t(nlohmann::detail::to_chars(text, text + room, value) - text);
}

template <class Int> void PayloadWriter::Integer(Int value) {
    // The type's least value is the unset mark, so INT32_MIN or INT64_MIN is written as null,
    // never as a number.
    if (value == std::numeric_limits<Int>::min()) {
        Append("null");
        return;
    }
    // 24 bytes cover the longest int64_t text, which is 20 characters with the minus sign.
    constexpr size_t room = 24;
    char* text = Room(room);
    Size += size_t(std::to_chars(text, text + room, value).ptr - text);
}

void PayloadWriter::Value(const std::string& value) {
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        // A control byte, non-ASCII byte, quote or backslash needs escaping or a UTF-8 check. The
        // whole string then goes through the tree's serializer, whose replace handler writes
        // invalid bytes as U+FFFD instead of throwing.
        if (byte < 0x20 || byte > 0x7e || c == '"' || c == '\\') {
            Append(nlohmann::ordered_json(value).dump(-1, ' ', false,
                                                      nlohmann::ordered_json::error_handler_t::replace));
            return;
        }
    }
    // Printable ASCII without quote or backslash is copied between quotes as it is.
    char* text = Room(value.size() + 2);
    text[0] = '"';
    std::memcpy(text + 1, value.data(), value.size());
    text[value.size() + 1] = '"';
    Size += value.size() + 2;
}

template <class T, size_t N> void PayloadWriter::Value(const T (&values)[N]) {
    Append("[");
    // Elements go through the same Value overloads, comma-separated, so an unset element becomes
    // null inside the array.
    for (size_t i = 0; i < N; ++i) {
        if (i > 0) {
            Append(",");
        }
        Value(values[i]);
    }
    Append("]");
}

std::string_view PayloadWriter::Finish() {
    // Each member was written with a leading comma, so byte 0 is that comma, and overwriting it
    // opens the object. This relies on at least one member having been written.
    Data[0] = '{';
    Append("}");
    return std::string_view(Data.data(), Size);
}

// The member's name is its own text, as in the tree, so neither can drift from the record.
#define TESMORA_MEMBER(record, member)                                                                       \
    Key(",\"" #member "\":");                                                                                \
    Value(record.member)

std::string_view PayloadWriter::Write(const TradeApi::Tick& tick) {
    // Zeroing Size reuses the buffer, and Data keeps the capacity of the largest payload so far.
    Size = 0;
    TESMORA_MEMBER(tick, InstrumentID);
    TESMORA_MEMBER(tick, ExchangeID);
    TESMORA_MEMBER(tick, ExchangeInstID);
    TESMORA_MEMBER(tick, TradingDay);
    TESMORA_MEMBER(tick, UpdateTime);
    TESMORA_MEMBER(tick, PreClosePrice);
    TESMORA_MEMBER(tick, PreSettlementPrice);
    TESMORA_MEMBER(tick, PreOpenInterest);
    TESMORA_MEMBER(tick, UpperLimitPrice);
    TESMORA_MEMBER(tick, LowerLimitPrice);
    TESMORA_MEMBER(tick, PreDelta);
    TESMORA_MEMBER(tick, CurrDelta);
    TESMORA_MEMBER(tick, LastPrice);
    TESMORA_MEMBER(tick, LastVolume);
    TESMORA_MEMBER(tick, BidPrice);
    TESMORA_MEMBER(tick, BidVolume);
    TESMORA_MEMBER(tick, AskPrice);
    TESMORA_MEMBER(tick, AskVolume);
    TESMORA_MEMBER(tick, AveragePrice);
    TESMORA_MEMBER(tick, OpenPrice);
    TESMORA_MEMBER(tick, HighestPrice);
    TESMORA_MEMBER(tick, LowestPrice);
    TESMORA_MEMBER(tick, Turnover);
    TESMORA_MEMBER(tick, Volume);
    TESMORA_MEMBER(tick, OpenInterest);
    TESMORA_MEMBER(tick, ClosePrice);
    TESMORA_MEMBER(tick, SettlementPrice);
    TESMORA_MEMBER(tick, ActionDay);
    TESMORA_MEMBER(tick, Status);
    return Finish();
}

std::string_view PayloadWriter::Write(const TradeApi::Order& order, const std::string* statusMsg) {
    Size = 0;
    TESMORA_MEMBER(order, InvestorID);
    TESMORA_MEMBER(order, BrokerID);
    TESMORA_MEMBER(order, ExchangeID);
    TESMORA_MEMBER(order, OrderKind);
    TESMORA_MEMBER(order, InstrumentID);
    TESMORA_MEMBER(order, InsertTime);
    TESMORA_MEMBER(order, TradingDay);
    // Written by hand so that a converted text can replace the record's own while the member keeps
    // its place and name.
    Key(",\"StatusMsg\":");
    Value(statusMsg != nullptr ? *statusMsg : order.StatusMsg);
    TESMORA_MEMBER(order, OrderRef);
    TESMORA_MEMBER(order, OrderID);
    TESMORA_MEMBER(order, FrontID);
    TESMORA_MEMBER(order, SessionID);
    TESMORA_MEMBER(order, Price);
    TESMORA_MEMBER(order, Volume);
    TESMORA_MEMBER(order, NoTradedVolume);
    TESMORA_MEMBER(order, OrderStatus);
    TESMORA_MEMBER(order, Direction);
    TESMORA_MEMBER(order, OpenCloseType);
    TESMORA_MEMBER(order, PriceCond);
    TESMORA_MEMBER(order, TimeCond);
    TESMORA_MEMBER(order, VolumeCond);
    TESMORA_MEMBER(order, HedgeType);
    TESMORA_MEMBER(order, OrderType);
    TESMORA_MEMBER(order, ActionType);
    TESMORA_MEMBER(order, ExecResult);
    TESMORA_MEMBER(order, MinVolume);
    return Finish();
}

std::string_view PayloadWriter::Write(const TradeApi::TradeOrder& trade) {
    Size = 0;
    TESMORA_MEMBER(trade, ExchangeID);
    TESMORA_MEMBER(trade, InstrumentID);
    TESMORA_MEMBER(trade, TradeTime);
    TESMORA_MEMBER(trade, TradingDay);
    TESMORA_MEMBER(trade, OrderID);
    TESMORA_MEMBER(trade, TradeID);
    TESMORA_MEMBER(trade, Price);
    TESMORA_MEMBER(trade, Volume);
    TESMORA_MEMBER(trade, Direction);
    TESMORA_MEMBER(trade, OpenCloseType);
    return Finish();
}

#undef TESMORA_MEMBER

} // namespace Gateway
} // namespace Tesmora
