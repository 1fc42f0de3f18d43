#pragma once

#include "Options.h"

#include "TradeApi/OpenParams.h"

namespace Tesmora {
namespace Gateway {

// What the gateway's options ask of each adapter's Open: the session's
// credentials, the front, and the Configs keys of its proxy, its queries and
// (trade side) the account's rules.
TradeApi::OpenParams TradeOpenParams(const Options& options);
TradeApi::OpenParams MarketOpenParams(const Options& options);

} // namespace Gateway
} // namespace Tesmora
