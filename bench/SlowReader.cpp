// A market-data client that falls behind on purpose, for the soak run: it logs
// in through the stand-in API, subscribes, and then takes a long pause over
// every tick, so that the front it reads from (a gateway's market proxy) sees a
// reader that stops reading. Whenever that front cuts it off, the API connects
// again, and it logs in and subscribes again.
//
// Usage: soak_slowreader tcp://host:port SECONDS INSTRUMENT...
#include "ThostFtdcMdApi.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

class SlowSpi : public CThostFtdcMdSpi {
public:
    SlowSpi(CThostFtdcMdApi* api, std::vector<std::string> instruments)
        : Api(api), Instruments(std::move(instruments)) {}

    void OnFrontConnected() override {
        CThostFtdcReqUserLoginField login{};
        std::strncpy(login.BrokerID, "9999", sizeof login.BrokerID - 1);
        std::strncpy(login.UserID, "soak", sizeof login.UserID - 1);
        Api->ReqUserLogin(&login, ++RequestID);
    }

    void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField* info, int, bool) override {
        if (info != nullptr && info->ErrorID != 0) {
            return;
        }
        ++Logins;
        std::vector<char*> names;
        for (std::string& instrument : Instruments) {
            names.push_back(&instrument[0]);
        }
        Api->SubscribeMarketData(names.data(), int(names.size()));
    }

    void OnRtnDepthMarketData(CThostFtdcDepthMarketDataField*) override {
        ++Ticks;
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }

    int Logins = 0; // the API's callback thread only, read after Release
    long Ticks = 0;

private:
    CThostFtdcMdApi* const Api;
    std::vector<std::string> Instruments;
    int RequestID = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s tcp://host:port SECONDS INSTRUMENT...\n", argv[0]);
        return 2;
    }
    std::string front = argv[1];
    const int seconds = std::atoi(argv[2]);
    CThostFtdcMdApi* api = CThostFtdcMdApi::CreateFtdcMdApi("", false, false);
    SlowSpi spi(api, std::vector<std::string>(argv + 3, argv + argc));
    api->RegisterSpi(&spi);
    api->Init();
    api->RegisterFront(&front[0]);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    api->RegisterSpi(nullptr);
    api->Release();
    std::printf("slow reader: %d logins, %ld ticks taken\n", spi.Logins, spi.Ticks);
    return 0;
}
