#pragma once

#include "TradeApi/Account.h"
#include "TradeApi/Instrument.h"
#include "TradeApi/Order.h"
#include "TradeApi/Position.h"
#include "TradeApi/QueryParams.h"
#include "TradeApi/Tick.h"
#include "TradeApi/TradeOrder.h"

#include "FTD/WireRecords.h"

#include <string>

namespace Tesmora {
namespace FTD {

// What the proxy sessions put into the CTP fields they send downstream, and
// what they take from the fields downstream clients send. Members not named
// stay zero; texts are cut to their field size less one; int64 values are cut
// to their low 32 bits. Callable from any thread.

// Answers and pushes.
OrderField OrderFieldFrom(const TradeApi::Order& order, const std::string& clientOrderRef);
ExecOrderField ExecOrderFieldFrom(const TradeApi::Order& order, const std::string& clientOrderRef);
InputOrderField InputOrderFieldFrom(const TradeApi::Order& order, const std::string& clientOrderRef);
// The request of a refused exercise order, under the client's reference.
InputExecOrderField InputExecOrderFieldFrom(const TradeApi::Order& order, const std::string& clientOrderRef);
// The action of a refused cancel or modify, under the client's reference.
InputOrderActionField InputOrderActionFieldFrom(const TradeApi::Order& order,
                                                const std::string& clientOrderRef);
TradeField TradeFieldFrom(const TradeApi::TradeOrder& trade);
InvestorPositionField PositionFieldFrom(const TradeApi::Position& position);
InstrumentField InstrumentFieldFrom(const TradeApi::Instrument& instrument);
TradingAccountField AccountFieldFrom(const TradeApi::Account& account);
// The first set of margin rates among arbitrage, hedge and speculation.
InstrumentMarginRateField MarginRateFieldFrom(const TradeApi::Instrument& instrument);
InstrumentCommissionRateField CommissionRateFieldFrom(const TradeApi::Instrument& instrument);
// Level 1 only; Volume carries the volume since the previous tick, and the
// hundredths of UpdateTime become UpdateMillisec.
DepthMarketDataField DepthMarketDataFieldFrom(const TradeApi::Tick& tick);

// Requests. False when the request has no record form (a direction other than
// '0' or '1').
bool OrderFromInputOrder(const InputOrderField& field, TradeApi::Order& order);
TradeApi::Order OrderFromInputOrderAction(const InputOrderActionField& field);

} // namespace FTD
} // namespace Tesmora
