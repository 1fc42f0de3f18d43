#pragma once

#include "TradeApi/Order.h"
#include "TradeApi/Tick.h"
#include "TradeApi/TradeOrder.h"

#include <nlohmann/json.hpp>

namespace Tesmora {
namespace Gateway {

// The JSON payloads published on NATS: one object per record, its members
// named and ordered as in the record; an unset double (or integer) is null.
// The Reserved members, which this system never sets, are left out.
nlohmann::ordered_json ToJson(const TradeApi::Tick& tick);
nlohmann::ordered_json ToJson(const TradeApi::Order& order);
nlohmann::ordered_json ToJson(const TradeApi::TradeOrder& trade);

// The payload's text. A gateway that hands the front's texts through
// unconverted (--gbk) holds GBK bytes, which are no UTF-8: each invalid byte
// becomes U+FFFD instead of failing the message.
std::string PayloadText(const nlohmann::ordered_json& payload);

} // namespace Gateway
} // namespace Tesmora
