/*
 * Builds the JSON payloads published for ticks, orders and fills. Each record member becomes an
 * object member of the same name, in the order written, through Value overloads that turn the
 * records' unset markers into JSON null. Fixed-size arrays become JSON arrays element by element.
 * PayloadText renders the object compactly on one line.
 */
#include "NatsJson.h"

#include "TradeApi/UnsetValues.h"

#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>

namespace Tesmora {
namespace Gateway {

namespace {

// A double the library marks unset becomes null instead of a number a reader would take as real.
nlohmann::ordered_json Value(double value) {
    return TradeApi::UnsetDouble(value) ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(value);
}
// The records mark an unset integer with its type's least value (UnsetInt32,
// UnsetInt64); a JSON reader would take that for a number (and many lose its
// precision).
template <class Int, std::enable_if_t<std::is_integral_v<Int>, int> = 0>
nlohmann::ordered_json Value(Int value) {
    // Example: an int32 member equal to its least value, -2147483648, is written as null; any
    // other value, 0 included, is written as the number.
    return value == std::numeric_limits<Int>::min() ? nlohmann::ordered_json(nullptr)
                                                    : nlohmann::ordered_json(value);
}
// Strings pass through as they are; bytes that are not valid UTF-8 are handled when the payload is
// dumped.
nlohmann::ordered_json Value(const std::string& value) {
    return value;
}
// Each element goes through its matching Value overload, so unset elements become null too.
template <class T, size_t N> nlohmann::ordered_json Value(const T (&values)[N]) {
    nlohmann::ordered_json array = nlohmann::ordered_json::array();
    for (const T& value : values) {
        array.push_back(Value(value));
    }
    return array;
}

} // namespace

// The member's name is its own text, so that the payload cannot drift from the record.
#define TESMORA_MEMBER(object, record, member) object[#member] = Value(record.member)

// Member names are the record's own field names, so a payload's keys follow any rename of a field;
// the order of these lines is the order in the payload.
nlohmann::ordered_json ToJson(const TradeApi::Tick& tick) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    TESMORA_MEMBER(object, tick, InstrumentID);
    TESMORA_MEMBER(object, tick, ExchangeID);
    TESMORA_MEMBER(object, tick, ExchangeInstID);
    TESMORA_MEMBER(object, tick, TradingDay);
    TESMORA_MEMBER(object, tick, UpdateTime);
    TESMORA_MEMBER(object, tick, PreClosePrice);
    TESMORA_MEMBER(object, tick, PreSettlementPrice);
    TESMORA_MEMBER(object, tick, PreOpenInterest);
    TESMORA_MEMBER(object, tick, UpperLimitPrice);
    TESMORA_MEMBER(object, tick, LowerLimitPrice);
    TESMORA_MEMBER(object, tick, PreDelta);
    TESMORA_MEMBER(object, tick, CurrDelta);
    TESMORA_MEMBER(object, tick, LastPrice);
    TESMORA_MEMBER(object, tick, LastVolume);
    TESMORA_MEMBER(object, tick, BidPrice);
    TESMORA_MEMBER(object, tick, BidVolume);
    TESMORA_MEMBER(object, tick, AskPrice);
    TESMORA_MEMBER(object, tick, AskVolume);
    TESMORA_MEMBER(object, tick, AveragePrice);
    TESMORA_MEMBER(object, tick, OpenPrice);
    TESMORA_MEMBER(object, tick, HighestPrice);
    TESMORA_MEMBER(object, tick, LowestPrice);
    TESMORA_MEMBER(object, tick, Turnover);
    TESMORA_MEMBER(object, tick, Volume);
    TESMORA_MEMBER(object, tick, OpenInterest);
    TESMORA_MEMBER(object, tick, ClosePrice);
    TESMORA_MEMBER(object, tick, SettlementPrice);
    TESMORA_MEMBER(object, tick, ActionDay);
    TESMORA_MEMBER(object, tick, Status);
    return object;
}

// FrontID, SessionID and OrderRef are all included, so a consumer can key orders the same way
// Metrics::OnOrder does.
nlohmann::ordered_json ToJson(const TradeApi::Order& order) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    TESMORA_MEMBER(object, order, InvestorID);
    TESMORA_MEMBER(object, order, BrokerID);
    TESMORA_MEMBER(object, order, ExchangeID);
    TESMORA_MEMBER(object, order, OrderKind);
    TESMORA_MEMBER(object, order, InstrumentID);
    TESMORA_MEMBER(object, order, InsertTime);
    TESMORA_MEMBER(object, order, TradingDay);
    TESMORA_MEMBER(object, order, StatusMsg);
    TESMORA_MEMBER(object, order, OrderRef);
    TESMORA_MEMBER(object, order, OrderID);
    TESMORA_MEMBER(object, order, FrontID);
    TESMORA_MEMBER(object, order, SessionID);
    TESMORA_MEMBER(object, order, Price);
    TESMORA_MEMBER(object, order, Volume);
    TESMORA_MEMBER(object, order, NoTradedVolume);
    TESMORA_MEMBER(object, order, OrderStatus);
    TESMORA_MEMBER(object, order, Direction);
    TESMORA_MEMBER(object, order, OpenCloseType);
    TESMORA_MEMBER(object, order, PriceCond);
    TESMORA_MEMBER(object, order, TimeCond);
    TESMORA_MEMBER(object, order, VolumeCond);
    TESMORA_MEMBER(object, order, HedgeType);
    TESMORA_MEMBER(object, order, OrderType);
    TESMORA_MEMBER(object, order, ActionType);
    TESMORA_MEMBER(object, order, ExecResult);
    TESMORA_MEMBER(object, order, MinVolume);
    return object;
}

nlohmann::ordered_json ToJson(const TradeApi::TradeOrder& trade) {
    nlohmann::ordered_json object = nlohmann::ordered_json::object();
    TESMORA_MEMBER(object, trade, ExchangeID);
    TESMORA_MEMBER(object, trade, InstrumentID);
    TESMORA_MEMBER(object, trade, TradeTime);
    TESMORA_MEMBER(object, trade, TradingDay);
    TESMORA_MEMBER(object, trade, OrderID);
    TESMORA_MEMBER(object, trade, TradeID);
    TESMORA_MEMBER(object, trade, Price);
    TESMORA_MEMBER(object, trade, Volume);
    TESMORA_MEMBER(object, trade, Direction);
    TESMORA_MEMBER(object, trade, OpenCloseType);
    return object;
}

#undef TESMORA_MEMBER

// Indent -1 gives a single line with no spaces, and ensure_ascii false keeps UTF-8 text as it is.
// Replace puts U+FFFD in place of invalid UTF-8 instead of throwing, so a bad byte in a record
// cannot stop publishing.
std::string PayloadText(const nlohmann::ordered_json& payload) {
    return payload.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

} // namespace Gateway
} // namespace Tesmora
