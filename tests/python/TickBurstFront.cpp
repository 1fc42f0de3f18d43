// A market front for the Python suite: it logs in any user, confirms every
// subscription, and once `instruments` instruments ("burst00", "burst01", ...)
// are subscribed, sends `ticks` ticks round the instruments as fast as the
// connection takes them. Each instrument's Volume counts its own ticks and each
// tick's LastPrice is its number, so a listener can tell which it saw.
// Prints "port N" once it listens and "sent N" once the ticks are out; ends
// when its standard input closes.
//
// Usage: tick_burst_front instruments ticks
#include "FTD/CTPFields.h"
#include "FTD/FTDLoginRecords.h"
#include "FTD/TransIds.h"
#include "Utils/FieldText.h"
#include "support/ScriptedFront.h"

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>
#include <string>
#include <vector>

using namespace Tesmora;
using namespace Tesmora::FTD;

namespace {

FTDPackage Answer(uint32_t transID, uint32_t reqID) {
    FTDPackage package;
    package.Series = Series::Session;
    package.TransID = transID;
    package.ReqID = reqID;
    return package;
}

std::string InstrumentName(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "burst%02d", index);
    return name;
}

DepthMarketDataField EmptyDepth() {
    DepthMarketDataField depth{};
    Utils::CopyText(depth.TradingDay, "20261211");
    Utils::CopyText(depth.ActionDay, "20261211");
    Utils::CopyText(depth.ExchangeID, "SHFE");
    Utils::CopyText(depth.UpdateTime, "09:30:00");
    for (double* price : {&depth.LastPrice, &depth.PreSettlementPrice, &depth.PreClosePrice, &depth.OpenPrice,
                          &depth.HighestPrice, &depth.LowestPrice, &depth.ClosePrice, &depth.SettlementPrice,
                          &depth.UpperLimitPrice, &depth.LowerLimitPrice, &depth.AveragePrice,
                          &depth.BidPrice1, &depth.AskPrice1}) {
        *price = DBL_MAX;
    }
    return depth;
}

} // namespace

int main(int argc, char** argv) {
    const int instruments = argc > 2 ? std::atoi(argv[1]) : 0;
    const int ticks = argc > 2 ? std::atoi(argv[2]) : 0;
    if (instruments <= 0 || instruments > 100 || ticks <= 0) {
        std::fprintf(stderr, "usage: %s instruments ticks\n", argv[0]);
        return 2;
    }
    Testing::ScriptedFront front;
    std::printf("port %u\n", unsigned(front.Server.GetBoundPort()));
    std::fflush(stdout);

    Testing::SentPackage login;
    if (!front.WaitForPackage(TransId::LoginRequest, login, 0, 60)) {
        std::fprintf(stderr, "no login came\n");
        return 1;
    }
    RspUserLoginField user{};
    Utils::CopyText(user.TradingDay, "20261211");
    Utils::CopyText(user.SystemName, "Tick burst");
    auto loggedIn = Answer(TransId::LoginAnswer, login.ReqID);
    loggedIn.AddRecord(Fid::RspInfo, RspInfoLayout(), SuccessRspInfo());
    loggedIn.AddRecord(Fid::RspUserLogin, RspUserLoginLayout(), user);
    front.Send(loggedIn);

    // Every subscription is confirmed as it comes, until all are in.
    std::set<std::string> subscribed;
    size_t next = 0;
    while (subscribed.size() < size_t(instruments)) {
        std::vector<Testing::SentPackage> requests;
        const bool came = front.WaitFor(
            [&] {
                for (; next < front.Packages.size(); ++next) {
                    if (front.Packages[next].TransID == TransId::SubscribeRequest) {
                        requests.push_back(front.Packages[next]);
                    }
                }
                return !requests.empty();
            },
            60);
        if (!came) {
            std::fprintf(stderr, "%zu of %d instruments subscribed\n", subscribed.size(), instruments);
            return 1;
        }
        for (const Testing::SentPackage& request : requests) {
            auto confirmed = Answer(TransId::SubscribeAnswer, request.ReqID);
            confirmed.AddRecord(Fid::RspInfo, RspInfoLayout(), SuccessRspInfo());
            for (size_t nth = 0; const auto* field = request.Field(Fid::SpecificInstrument, nth); ++nth) {
                const auto instrument = SpecificInstrumentLayout().Decode(field->data(), field->size());
                subscribed.insert(Utils::FieldText(instrument.InstrumentID));
                confirmed.AddRecord(Fid::SpecificInstrument, SpecificInstrumentLayout(), instrument);
            }
            front.Send(confirmed);
        }
    }

    std::vector<DepthMarketDataField> depth(size_t(instruments), EmptyDepth());
    for (int i = 0; i < instruments; ++i) {
        Utils::CopyText(depth[size_t(i)].InstrumentID, InstrumentName(i));
    }
    for (int i = 0; i < ticks; ++i) {
        DepthMarketDataField& tick = depth[size_t(i % instruments)];
        tick.Volume += 1;
        tick.LastPrice = i;
        auto push = Answer(TransId::DepthMarketDataPush, 0);
        push.AddRecord(Fid::DepthMarketData, DepthMarketDataLayout(), tick);
        front.Send(push);
    }
    std::printf("sent %d\n", ticks);
    std::fflush(stdout);
    std::string line;
    while (std::getline(std::cin, line)) {
    }
    return 0;
}
