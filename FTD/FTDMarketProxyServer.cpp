/*
 * Encodes a tick into one reused package and sends those bytes to each session, filtered per
 * session when tick filtering is on.
 */
#include "FTD/FTDMarketProxyServer.h"

#include "FTD/CTPFields.h"
#include "FTD/ProxyRecords.h"
#include "FTD/TransIds.h"

namespace Tesmora {
namespace FTD {

void FTDMarketProxyServer::BroadcastTick(const TradeApi::Tick& tick) {
    // With no session the tick is not even encoded.
    if (SessionCount() == 0) {
        return;
    }
    // Clearing the output and fields first leaves only this tick's record in the reused package.
    TickPackage.Output.Clear();
    TickPackage.ClearFields();
    TickPackage.Series = Series::Session;
    TickPackage.TransID = TransId::DepthMarketDataPush;
    TickPackage.ReqID = 0;
    TickPackage.Counter = 0;
    TickPackage.AddRecord(Fid::DepthMarketData, DepthMarketDataLayout(), DepthMarketDataFieldFrom(tick));
    if (!TickPackage.Encode(true)) {
        return;
    }
    const unsigned char* data = TickPackage.Output.Data();
    const size_t length = TickPackage.Output.Size();
    if (FilterTicks.load()) {
        ForEachSession([&](FTDMarketSession& session) {
            session.SendTickIfSubscribed(tick.InstrumentID, data, length);
        });
    } else {
        ForEachSession([&](FTDMarketSession& session) { session.SendTick(data, length); });
    }
}

} // namespace FTD
} // namespace Tesmora
