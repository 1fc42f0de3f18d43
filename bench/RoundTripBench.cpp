// Order round trip: the host's OrderAction to the order return at the host,
// through the stand-in CTP API and the simulated front; and a downstream CTP
// program's ReqOrderInsert to its OnRtnOrder, through the trade proxy as well.
// Beside a plain loopback TCP ping-pong measured in the same run. Orders rest
// far below the market, so every return is the front's acceptance. A return
// counts when the callback that delivers it runs, as for the ping-pong's
// reader: the wake-up of the thread waiting to send the next order is the
// benchmark's, not the path's.
//
// Usage: bench_roundtrip [orders]   (default 500)
#include "BenchSetup.h"
#include "TradeApi/CTP/BasePath.h"
#include "TradeApi/CTP/CTPTrade.h"
#include "Utils/FieldText.h"
#include "sim/SimFront.h"

#include "ThostFtdcTraderApi.h"

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/read.hpp>
#include <asio/write.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Tesmora;
using Clock = std::chrono::steady_clock;

// Both values are in microseconds, as Summarise picks them from the samples that PingPong and main
// collect.
struct Percentiles {
    double P50, P99;
};

// Takes the samples by value and sorts that copy, then picks by nearest rank with no
// interpolation. The index is floor(p * n), clamped to n - 1. With 500 samples, P50 is
// samples[250] and P99 is samples[495]. An empty vector gives 0.0 for both.
Percentiles Summarise(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    // The clamp keeps the index inside the vector when p * n reaches n, as it would for p = 1.
    auto at = [&](double p) {
        return samples.empty() ? 0.0 : samples[std::min(samples.size() - 1, size_t(p * samples.size()))];
    };
    return {at(0.5), at(0.99)};
}

// 64 bytes there and back over loopback TCP, blocking, Nagle off.
std::vector<double> PingPong(int rounds) {
    // Binding to port 0 lets the system choose a free port. local_endpoint then tells the
    // connecting socket which port that is.
    asio::io_context context;
    asio::ip::tcp::acceptor acceptor(context,
                                     asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    // The echo thread blocks in accept until the connect below. It reads exactly 64 bytes and
    // writes them back. Its loop ends once read returns fewer bytes, which happens when the client
    // side closes.
    std::thread echo([&] {
        asio::ip::tcp::socket peer = acceptor.accept();
        peer.set_option(asio::ip::tcp::no_delay(true));
        unsigned char buffer[64];
        std::error_code error;
        while (asio::read(peer, asio::buffer(buffer), error) == sizeof buffer) {
            asio::write(peer, asio::buffer(buffer), error);
        }
    });
    asio::ip::tcp::socket socket(context);
    socket.connect(acceptor.local_endpoint());
    // Nagle is off on both ends, so each 64-byte write leaves at once instead of waiting for the
    // previous segment's acknowledgement.
    socket.set_option(asio::ip::tcp::no_delay(true));
    std::vector<double> samples;
    unsigned char buffer[64] = {};
    for (int i = 0; i < rounds; ++i) {
        // One sample spans the write and the complete read of the echo, so it is one full round
        // trip.
        const auto start = Clock::now();
        asio::write(socket, asio::buffer(buffer));
        asio::read(socket, asio::buffer(buffer));
        samples.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // Closing the socket makes the echo thread's read end short, so its loop exits and the join
    // below returns.
    socket.close();
    echo.join();
    return samples;
}

// Waits for the front's return of each order the host inserts.
class ReturnWaiter : public Bench::QuietTradeListener {
public:
    // A successful Open sets Opened. Any OrderAction notification counts as a failure whatever its
    // result, and main stops at the first one.
    void OnNotify(const TradeApi::NotifyParams& params) override {
        std::lock_guard<std::mutex> guard(Mutex);
        if (params.Type == TradeApi::NotifyType::Open && params.Result == TradeApi::NotifyResult::Success) {
            Opened = true;
        }
        if (params.Type == TradeApi::NotifyType::OrderAction) {
            Failures += 1;
        }
        Changed.notify_all();
    }
    void OnOrderUpdate(const TradeApi::Order& order) override {
        if (order.OrderStatus == TradeApi::OrderStatus::Unknown) {
            return; // the insertion's own echo on the caller's thread
        }
        // The time is taken before the mutex is locked, so time spent waiting on a lock held by
        // the main thread is not counted.
        const auto now = Clock::now();
        std::lock_guard<std::mutex> guard(Mutex);
        // Only one order is in flight at a time, so keeping just the latest OrderRef is enough for
        // main's equality check.
        LastReturned = order.OrderRef;
        ReturnedAt = now;
        Changed.notify_all();
    }

    // The predicate is checked under the lock before any wait. A return that arrived before the
    // wait began is therefore seen, and spurious wake-ups are absorbed. It returns false if the
    // predicate is still false after 10 seconds.
    template <class Predicate> bool WaitFor(Predicate predicate) {
        std::unique_lock<std::mutex> lock(Mutex);
        return Changed.wait_for(lock, std::chrono::seconds(10), predicate);
    }

    // Guards every field below. main locks it before reading ReturnedAt.
    std::mutex Mutex;
    std::condition_variable Changed;
    bool Opened = false;
    int Failures = 0;
    std::string LastReturned;
    Clock::time_point ReturnedAt;
};

// A buy of 1 lot of rb2105 on SHFE at the given price. Every other field keeps its default.
TradeApi::Order RestingOrder(double price) {
    TradeApi::Order order;
    order.InstrumentID = "rb2105";
    order.ExchangeID = "SHFE";
    order.Direction = TradeApi::DirectionType::Buy;
    order.Price = price;
    order.Volume = 1;
    return order;
}

// A downstream CTP program's view of the same round trip.
class DownstreamClient : public CThostFtdcTraderSpi {
public:
    void OnFrontConnected() override {
        Signal([&] { Connected = true; });
    }
    void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField*, int, bool) override {
        Signal([&] { LoggedIn = true; });
    }
    void OnRspSettlementInfoConfirm(CThostFtdcSettlementInfoConfirmField*, CThostFtdcRspInfoField*, int,
                                    bool) override {
        Signal([&] { Confirmed = true; });
    }
    // As in ReturnWaiter, the time is taken before Signal locks the mutex.
    void OnRtnOrder(CThostFtdcOrderField* order) override {
        const auto now = Clock::now();
        Signal([&] {
            LastReturned = order->OrderRef;
            ReturnedAt = now;
        });
    }

    // The change and the notification both happen under the mutex, so a waiting predicate never
    // sees a half-applied update.
    template <class Change> void Signal(Change change) {
        std::lock_guard<std::mutex> guard(Mutex);
        change();
        Changed.notify_all();
    }
    template <class Predicate> bool WaitFor(Predicate predicate) {
        std::unique_lock<std::mutex> lock(Mutex);
        return Changed.wait_for(lock, std::chrono::seconds(10), predicate);
    }

    std::mutex Mutex;
    std::condition_variable Changed;
    bool Connected = false, LoggedIn = false, Confirmed = false;
    std::string LastReturned;
    Clock::time_point ReturnedAt;
};

} // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, so such text falls into the usage error.
    const int orders = argc > 1 ? std::atoi(argv[1]) : 500;
    if (orders <= 0) {
        std::fprintf(stderr, "usage: %s [orders]\n", argv[0]);
        return 2;
    }
    Sim::SimConfig config = Bench::QuietFrontConfig();
    config.Accounts = {{"9999", "1001", "123456", 1e12}};
    Sim::SimFront front(config);
    if (!front.Start()) {
        std::fprintf(stderr, "the simulated front did not start\n");
        return 1;
    }
    // The path is set before the adapter's Open below.
    TradeApi::BasePath::Trade().Set("/tmp/");
    // Below the bid but inside the day's price limits: the order rests, and the
    // market does not move (no ticks), so it never fills.
    CThostFtdcDepthMarketDataField quote{};
    front.CurrentQuote("rb2105", quote);
    // For example, a bid of 3500 gives a resting price of 3480.
    const double restingPrice = quote.BidPrice1 - 20;

    ReturnWaiter waiter;
    TradeApi::CTPTrade trade;
    trade.SetListener(&waiter);
    trade.Open(Bench::ProxiedParams(front.TradePort(), "bench_roundtrip"));
    // Nothing is sent until the adapter reports a successful Open, or 10 seconds pass.
    if (!waiter.WaitFor([&] { return waiter.Opened; })) {
        std::fprintf(stderr, "the adapter did not open\n");
        return 1;
    }

    std::vector<double> host;
    for (int i = 0; i < orders; ++i) {
        TradeApi::Order order = RestingOrder(restingPrice);
        const auto start = Clock::now();
        trade.OrderAction(order);
        // The predicate is also true on a failure, so a rejection ends the wait at once instead of
        // after the timeout. The second check of Failures then tells the two outcomes apart.
        if (!waiter.WaitFor([&] { return waiter.LastReturned == order.OrderRef || waiter.Failures > 0; }) ||
            waiter.Failures > 0) {
            std::fprintf(stderr, "order %s got no return\n", order.OrderRef.c_str());
            return 1;
        }
        // ReturnedAt is read under the lock because the adapter's callback thread writes it.
        std::lock_guard<std::mutex> guard(waiter.Mutex);
        host.push_back(std::chrono::duration<double, std::micro>(waiter.ReturnedAt - start).count());
    }

    // The client connects to the trade adapter's proxy port, not to the front, so its orders cross
    // the proxy as well as the adapter.
    DownstreamClient client;
    CThostFtdcTraderApi* api = CThostFtdcTraderApi::CreateFtdcTraderApi("");
    api->RegisterSpi(&client);
    // Init comes before RegisterFront. Per the API header, the thread connects once a front is
    // registered.
    api->Init();
    std::string proxy =
        "tcp://127.0.0.1:" + std::to_string(trade.GetProxyServer()->GetServer()->GetBoundPort());
    api->RegisterFront(&proxy[0]);
    // Both requests are sent zeroed. Any login or confirm response sets its flag, since the
    // response contents are not checked.
    CThostFtdcReqUserLoginField login{};
    CThostFtdcSettlementInfoConfirmField confirm{};
    // The chain short-circuits, so each request is sent only after the previous step completed.
    // Request IDs 1 and 2 do not collide with the orders' 100 + i.
    if (!client.WaitFor([&] { return client.Connected; }) || api->ReqUserLogin(&login, 1) != 0 ||
        !client.WaitFor([&] { return client.LoggedIn; }) || api->ReqSettlementInfoConfirm(&confirm, 2) != 0 ||
        !client.WaitFor([&] { return client.Confirmed; })) {
        std::fprintf(stderr, "the downstream client could not log in through the proxy\n");
        return 1;
    }
    std::vector<double> downstream;
    for (int i = 0; i < orders; ++i) {
        CThostFtdcInputOrderField request{};
        // Refs run "1", "2", and so on, and the wait compares OrderRef text against them.
        const std::string ref = std::to_string(i + 1);
        Utils::CopyText(request.InstrumentID, "rb2105");
        Utils::CopyText(request.ExchangeID, "SHFE");
        Utils::CopyText(request.OrderRef, ref);
        // Together these fields make a good-for-day limit buy that opens a speculative position,
        // with any volume accepted.
        request.OrderPriceType = THOST_FTDC_OPT_LimitPrice;
        request.Direction = THOST_FTDC_D_Buy;
        request.CombOffsetFlag[0] = THOST_FTDC_OF_Open;
        request.CombHedgeFlag[0] = THOST_FTDC_HF_Speculation;
        request.LimitPrice = restingPrice;
        request.VolumeTotalOriginal = 1;
        request.TimeCondition = THOST_FTDC_TC_GFD;
        request.VolumeCondition = THOST_FTDC_VC_AV;
        const auto start = Clock::now();
        // A nonzero return means the request was not sent, for example -1 when not connected.
        if (api->ReqOrderInsert(&request, 100 + i) != 0 ||
            !client.WaitFor([&] { return client.LastReturned == ref; })) {
            std::fprintf(stderr, "downstream order %s got no return\n", ref.c_str());
            return 1;
        }
        std::lock_guard<std::mutex> guard(client.Mutex);
        downstream.push_back(std::chrono::duration<double, std::micro>(client.ReturnedAt - start).count());
    }
    // The API is released first, so no callback reaches the client after this. The adapter is
    // closed next, and the front is stopped last.
    api->Release();
    trade.Close();
    front.Stop();

    // The ping-pong runs after everything else has stopped, with at least 1000 rounds: 500 orders
    // give 1000 rounds, 5000 orders give 5000.
    const Percentiles ping = Summarise(PingPong(std::max(orders, 1000)));
    const Percentiles direct = Summarise(host);
    const Percentiles proxied = Summarise(downstream);
    // The last column is each path's P50 divided by the ping-pong's P50. For example, 30 µs
    // against 15 µs prints 2.00.
    std::printf("%-44s %10s %10s %12s\n", "path", "p50 us", "p99 us", "p50 / ping");
    std::printf("%-44s %10.1f %10.1f %12.2f\n", "loopback TCP ping-pong, 64 bytes", ping.P50, ping.P99, 1.0);
    std::printf("%-44s %10.1f %10.1f %12.2f\n", "host OrderAction -> order return", direct.P50, direct.P99,
                direct.P50 / ping.P50);
    std::printf("%-44s %10.1f %10.1f %12.2f\n", "downstream ReqOrderInsert -> OnRtnOrder", proxied.P50,
                proxied.P99, proxied.P50 / ping.P50);
    return 0;
}
