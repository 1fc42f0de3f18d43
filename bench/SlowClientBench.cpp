// Memory under a slow client: ticks at a fixed rate through the market proxy
// to one client that reads everything, then a second client connects and never
// reads. Prints the process's resident memory before that client came, at its
// peak, and after the client was cut off at the session's send-queue bound
// ("Proxy.SendQueueBytes", 4 MiB by default) and gone, beside how many ticks
// the reading client lost (none, when all is well).
//
// Usage: bench_slowclient [ticks-per-second] [seconds of stalling at most]   (default 5000 and 60)
#include "BenchSetup.h"
#include "FTD/FTDParser.h"
#include "TradeApi/CTP/BasePath.h"
#include "TradeApi/CTP/CTPMarket.h"
#include "Utils/FieldText.h"

#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace {

using namespace Tesmora;
using Clock = std::chrono::steady_clock;

// Resident memory of this process in MiB.
double ResidentMiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// A client that reads and counts every tick package.
class Reader : public FTD::FTDParser {
public:
    Reader() { Decompress = true; }
    void OnFieldData(uint16_t fid, const FTD::FTDFieldInfo&, const char*, size_t) override {
        Ticks += fid == 0x0012;
    }
    long Ticks = 0; // the reading thread only, until joined
};

} // namespace

int main(int argc, char** argv) {
    const int rate = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int stallSeconds = argc > 2 ? std::atoi(argv[2]) : 60;
    if (rate <= 0 || stallSeconds <= 0) {
        std::fprintf(stderr, "usage: %s [ticks-per-second] [seconds of stalling at most]\n", argv[0]);
        return 2;
    }
    TradeApi::BasePath::Market().Set("/tmp/");
    TradeApi::CTPMarket market;
    // No front on port 1: the ticks are injected at the callback.
    TradeApi::OpenParams params = Bench::ProxiedParams(1, "bench_slowclient");
    // The reading client sends no keep-alives: it must not be taken for a silent one.
    params.Configs["Proxy.IdleSeconds"] = "0";
    market.Open(params);
    auto* proxy = market.GetProxyServer();
    if (proxy == nullptr || proxy->GetServer() == nullptr) {
        std::fprintf(stderr, "the proxy did not start\n");
        return 1;
    }
    const uint16_t port = proxy->GetServer()->GetBoundPort();
    const auto endpoint = asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port);

    asio::io_context context;
    asio::ip::tcp::socket reading(context);
    reading.connect(endpoint);
    Reader reader;
    std::thread readThread([&] {
        unsigned char buffer[1 << 16];
        std::error_code error;
        for (;;) {
            const size_t n = reading.read_some(asio::buffer(buffer), error);
            if (error) {
                return;
            }
            reader.Feed(buffer, n);
        }
    });
    while (proxy->SessionCount() != 1) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::thread ticker([&] {
        CThostFtdcDepthMarketDataField depth{};
        Utils::CopyText(depth.InstrumentID, "rb2105");
        Utils::CopyText(depth.UpdateTime, "09:30:01");
        const auto period = std::chrono::nanoseconds(1000000000LL / rate);
        auto next = Clock::now();
        while (!stop.load()) {
            depth.Volume = int(sent.load());
            depth.LastPrice = 3500 + double(sent.load() % 100);
            market.OnRtnDepthMarketData(&depth);
            sent.fetch_add(1);
            next += period;
            std::this_thread::sleep_until(next);
        }
    });

    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double before = ResidentMiB();
    const auto stalledAt = Clock::now();
    // A small receive window before the connection, so that the kernel holds
    // little of what the client never reads.
    asio::ip::tcp::socket stalled(context);
    stalled.open(asio::ip::tcp::v4());
    stalled.set_option(asio::socket_base::receive_buffer_size(4096));
    stalled.connect(endpoint);
    double peak = before;
    while (proxy->SessionCount() < 2 && Clock::now() - stalledAt < std::chrono::seconds(5)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    while (proxy->SessionCount() == 2 && Clock::now() - stalledAt < std::chrono::seconds(stallSeconds)) {
        peak = std::max(peak, ResidentMiB());
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const double cutAfter = std::chrono::duration<double>(Clock::now() - stalledAt).count();
    const bool cut = proxy->SessionCount() == 1;
    stalled.close();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const double after = ResidentMiB();

    stop.store(true);
    ticker.join();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    reading.shutdown(asio::ip::tcp::socket::shutdown_both);
    reading.close();
    readThread.join();
    market.Close();

    std::printf("%-10s %10s %12s %12s %12s %8s %12s %10s\n", "ticks/s", "cut off", "after (s)", "RSS before",
                "RSS peak", "RSS after", "after/before", "lost");
    std::printf("%-10d %10s %12.2f %12.1f %12.1f %8.1f %12.3f %10ld\n", rate, cut ? "yes" : "no", cutAfter,
                before, peak, after, after / before, sent.load() - reader.Ticks);
    return cut ? 0 : 1;
}
