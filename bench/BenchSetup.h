#pragma once

// What the benchmarks share: a quiet simulated front, the parameters of an
// adapter session with its proxy on a port of the system's choosing, and a
// depth market data record as a front sends it.
#include "ThostFtdcUserApiStruct.h"
#include "TradeApi/OpenParams.h"
#include "TradeApi/TradeListener.h"
#include "Utils/FieldText.h"
#include "sim/SimConfig.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Tesmora {
namespace Bench {

// Ephemeral ports and no ticks: the market moves only when a program says.
inline Sim::SimConfig QuietFrontConfig() {
    Sim::SimConfig config;
    config.TradePort = 0;
    config.MarketPort = 0;
    config.TickMilliseconds = 0;
    return config;
}

// The default account on the front at that port, the proxy on loopback, the
// flow files in their own folder.
inline TradeApi::OpenParams ProxiedParams(uint16_t frontPort, const std::string& cacheFolder) {
    TradeApi::OpenParams params;
    params.HostAddress = "tcp://127.0.0.1:" + std::to_string(frontPort);
    params.BrokerID = "9999";
    params.UserID = "1001";
    params.Password = "123456";
    params.Configs["CacheFolder"] = cacheFolder;
    params.Configs["Proxy.IP"] = "127.0.0.1";
    params.Configs["Proxy.Port"] = "0";
    return params;
}

// A trade listener that ignores everything: a benchmark overrides what it watches.
class QuietTradeListener : public TradeApi::TradeListener {
public:
    void OnNotify(const TradeApi::NotifyParams&) override {}
    void OnOrderUpdate(const TradeApi::Order&) override {}
    void OnTradeOrderUpdate(const TradeApi::TradeOrder&) override {}
    void OnQueryOrder(const std::vector<TradeApi::Order>&) override {}
    void OnQueryTrade(const std::vector<TradeApi::TradeOrder>&) override {}
    void OnQueryInstrument(const std::vector<TradeApi::Instrument>&) override {}
    void OnQueryPosition(const std::vector<TradeApi::Position>&) override {}
    void OnQueryAccount(const TradeApi::Account&) override {}
};

// One level of depth on each side, as a quiet instrument's tick.
inline CThostFtdcDepthMarketDataField SampleDepth() {
    CThostFtdcDepthMarketDataField field{};
    Utils::CopyText(field.TradingDay, "20261211");
    Utils::CopyText(field.InstrumentID, "rb2105");
    Utils::CopyText(field.ExchangeID, "SHFE");
    Utils::CopyText(field.UpdateTime, "09:30:01");
    Utils::CopyText(field.ActionDay, "20261211");
    field.UpdateMillisec = 500;
    field.LastPrice = 3500;
    field.Volume = 1000;
    field.BidPrice1 = 3499;
    field.BidVolume1 = 12;
    field.AskPrice1 = 3501;
    field.AskVolume1 = 8;
    return field;
}

} // namespace Bench
} // namespace Tesmora
