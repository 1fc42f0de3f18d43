// Query load on one session: 16 downstream CTP programs ask the trade proxy
// for random kinds of query with random filters, one query at a time each,
// while the front goes away and comes back and the adapter is closed and
// opened again. Every query must be answered exactly once: with rows of its
// own filter, or with an error answer (a deadline, the adapter closed, a
// front error). At the end the pacer holds nothing more than at the start.
// Exits non-zero when any of that fails.
//
// Usage: bench_query_load [seconds] [programs]   (defaults 60 and 16)
#include "BenchSetup.h"
#include "TradeApi/CTP/BasePath.h"
#include "TradeApi/CTP/CTPTrade.h"
#include "Utils/FieldText.h"
#include "sim/SimFront.h"

#include "ThostFtdcTraderApi.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace Tesmora;
using Clock = std::chrono::steady_clock;

// A port free on loopback now, so that the front comes back on the same one.
uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return port;
}

enum Kind { Account, Position, Order, Trade, Instrument, Settlement, KindCount };
const char* const KindNames[] = {"account", "position", "order", "trade", "instrument", "settlement"};

// Totals of every program.
struct Tally {
    std::mutex Mutex;
    long Asked = 0;
    long WithRows = 0;
    std::map<std::string, long> Errors; // by the error's text
    long Unanswered = 0;
    long Stray = 0;     // an answer to no query outstanding: a second answer, or an unasked one
    long WrongRows = 0; // rows of another filter
    long Disconnects = 0;
};

// One program's callbacks: the answer to its one outstanding query.
class ProgramSpi : public CThostFtdcTraderSpi {
public:
    explicit ProgramSpi(Tally& tally) : Totals(tally) {}

    void OnFrontConnected() override {
        Signal([&] { Connected = true; });
    }
    void OnFrontDisconnected(int) override {
        std::lock_guard<std::mutex> guard(Totals.Mutex);
        ++Totals.Disconnects;
    }
    void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField* info, int id,
                        bool last) override {
        Part(id, info, last, nullptr);
    }
    void OnRspQryTradingAccount(CThostFtdcTradingAccountField* row, CThostFtdcRspInfoField* info, int id,
                                bool last) override {
        Part(id, info, last, row != nullptr ? "" : nullptr);
    }
    void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField* row, CThostFtdcRspInfoField* info, int id,
                                  bool last) override {
        Part(id, info, last, row != nullptr ? row->InstrumentID : nullptr);
    }
    void OnRspQryOrder(CThostFtdcOrderField* row, CThostFtdcRspInfoField* info, int id, bool last) override {
        Part(id, info, last, row != nullptr ? row->InstrumentID : nullptr);
    }
    void OnRspQryTrade(CThostFtdcTradeField* row, CThostFtdcRspInfoField* info, int id, bool last) override {
        Part(id, info, last, row != nullptr ? row->InstrumentID : nullptr);
    }
    void OnRspQryInstrument(CThostFtdcInstrumentField* row, CThostFtdcRspInfoField* info, int id,
                            bool last) override {
        Part(id, info, last, row != nullptr ? row->InstrumentID : nullptr);
    }
    void OnRspQrySettlementInfo(CThostFtdcSettlementInfoField* row, CThostFtdcRspInfoField* info, int id,
                                bool last) override {
        Part(id, info, last, row != nullptr ? "" : nullptr);
    }

    bool WaitConnected(Clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(Mutex);
        return Changed.wait_until(lock, deadline, [&] { return Connected; });
    }
    // The query now outstanding, and the instrument its rows must name ("" any).
    void Expect(int id, const std::string& instrumentID) {
        std::lock_guard<std::mutex> guard(Mutex);
        Outstanding = id;
        Filter = instrumentID;
        Rows = 0;
        Error.clear();
        Done = false;
    }
    // Waits for the outstanding query's last part; false at the deadline.
    bool WaitAnswer(Clock::time_point deadline, int& rows, std::string& error) {
        std::unique_lock<std::mutex> lock(Mutex);
        if (!Changed.wait_until(lock, deadline, [&] { return Done; })) {
            return false;
        }
        rows = Rows;
        error = Error;
        Outstanding = -1;
        return true;
    }

private:
    template <class Change> void Signal(Change change) {
        std::lock_guard<std::mutex> guard(Mutex);
        change();
        Changed.notify_all();
    }
    void Part(int id, CThostFtdcRspInfoField* info, bool last, const char* instrumentID) {
        std::lock_guard<std::mutex> guard(Mutex);
        if (id != Outstanding || Done) {
            std::lock_guard<std::mutex> totals(Totals.Mutex);
            ++Totals.Stray;
            return;
        }
        if (instrumentID != nullptr) {
            ++Rows;
            if (!Filter.empty() && Filter != instrumentID) {
                std::lock_guard<std::mutex> totals(Totals.Mutex);
                ++Totals.WrongRows;
            }
        }
        if (info != nullptr && info->ErrorID != 0) {
            Error = Utils::FieldText(info->ErrorMsg);
            if (Error.empty()) {
                Error = "front error " + std::to_string(info->ErrorID);
            }
        }
        if (last) {
            Done = true;
            Changed.notify_all();
        }
    }

    Tally& Totals;
    std::mutex Mutex;
    std::condition_variable Changed;
    // Guarded by Mutex.
    bool Connected = false;
    int Outstanding = -1;
    std::string Filter;
    int Rows = 0;
    std::string Error;
    bool Done = false;
};

// Sends a query of the kind and filter; the API's result.
int Ask(CThostFtdcTraderApi& api, Kind kind, const std::string& instrumentID, int id) {
    switch (kind) {
    case Account: {
        CThostFtdcQryTradingAccountField query{};
        return api.ReqQryTradingAccount(&query, id);
    }
    case Position: {
        CThostFtdcQryInvestorPositionField query{};
        Utils::CopyText(query.InstrumentID, instrumentID);
        return api.ReqQryInvestorPosition(&query, id);
    }
    case Order: {
        CThostFtdcQryOrderField query{};
        Utils::CopyText(query.InstrumentID, instrumentID);
        return api.ReqQryOrder(&query, id);
    }
    case Trade: {
        CThostFtdcQryTradeField query{};
        Utils::CopyText(query.InstrumentID, instrumentID);
        return api.ReqQryTrade(&query, id);
    }
    case Instrument: {
        CThostFtdcQryInstrumentField query{};
        Utils::CopyText(query.InstrumentID, instrumentID);
        return api.ReqQryInstrument(&query, id);
    }
    default: {
        CThostFtdcQrySettlementInfoField query{};
        return api.ReqQrySettlementInfo(&query, id);
    }
    }
}

void RunProgram(int program, uint16_t proxyPort, Clock::time_point end, Tally& tally) {
    ProgramSpi spi(tally);
    CThostFtdcTraderApi* api = CThostFtdcTraderApi::CreateFtdcTraderApi("");
    api->RegisterSpi(&spi);
    std::string address = "tcp://127.0.0.1:" + std::to_string(proxyPort);
    api->RegisterFront(&address[0]);
    api->Init();
    // An answer may wait behind every other demand in the pacer's queue.
    const auto patience = std::chrono::seconds(180);
    std::mt19937 random(1000 + program);
    int id = 1;
    spi.Expect(id, "");
    CThostFtdcReqUserLoginField login{};
    int rows = 0;
    std::string error;
    if (!spi.WaitConnected(Clock::now() + patience) || api->ReqUserLogin(&login, id) != 0 ||
        !spi.WaitAnswer(Clock::now() + patience, rows, error) || !error.empty()) {
        std::lock_guard<std::mutex> guard(tally.Mutex);
        ++tally.Unanswered;
        api->Release();
        return;
    }
    // Filters that overlap between programs, so that demands fold, and an
    // instrument of the program's own that nobody else asks for.
    const std::string filters[] = {"", "rb2105", "cu2106", "zz" + std::to_string(program % 4)};
    while (Clock::now() < end) {
        const Kind kind = Kind(random() % KindCount);
        const bool filtered = kind == Position || kind == Order || kind == Trade || kind == Instrument;
        const std::string filter = filtered ? filters[random() % 4] : "";
        ++id;
        spi.Expect(id, filter);
        int result;
        while ((result = Ask(*api, kind, filter, id)) == -3) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        {
            std::lock_guard<std::mutex> guard(tally.Mutex);
            ++tally.Asked;
        }
        if (result != 0 || !spi.WaitAnswer(Clock::now() + patience, rows, error)) {
            std::lock_guard<std::mutex> guard(tally.Mutex);
            ++tally.Unanswered;
            std::fprintf(stderr, "program %d: %s query %d for '%s' %s\n", program, KindNames[kind], id,
                         filter.c_str(), result != 0 ? "not sent" : "never answered");
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(tally.Mutex);
            if (error.empty()) {
                ++tally.WithRows;
            } else {
                ++tally.Errors[error];
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(random() % 50));
    }
    api->Release();
}

// Buys at the day's lower limit, so that the order rests and order queries have rows.
void RestOrder(TradeApi::CTPTrade& trade, Sim::SimFront& front, const char* instrumentID) {
    FTD::DepthMarketDataField quote{};
    if (!front.CurrentQuote(instrumentID, quote)) {
        return;
    }
    TradeApi::Order order;
    order.InstrumentID = instrumentID;
    order.ExchangeID = "SHFE";
    order.Price = quote.LowerLimitPrice;
    order.Volume = 1;
    order.Direction = TradeApi::DirectionType::Buy;
    order.OpenCloseType = TradeApi::OpenCloseType::Open;
    trade.OrderAction(order);
}

// The host's view: whether the adapter is open, and when each order's first
// return came.
class HostWatcher : public Bench::QuietTradeListener {
public:
    void OnNotify(const TradeApi::NotifyParams& params) override {
        if (params.Type == TradeApi::NotifyType::Open) {
            Opened.store(params.Result == TradeApi::NotifyResult::Success);
        }
    }
    // The update OrderAction gives on its own thread is not a return.
    void OnOrderUpdate(const TradeApi::Order& order) override {
        if (std::this_thread::get_id() == Prober.load()) {
            return;
        }
        std::lock_guard<std::mutex> guard(Mutex);
        FirstReturns.emplace(order.OrderRef, Clock::now());
        Changed.notify_all();
    }
    // When the first return of the order came; false at the deadline.
    bool WaitReturn(const std::string& orderRef, Clock::time_point deadline, Clock::time_point& came) {
        std::unique_lock<std::mutex> lock(Mutex);
        if (!Changed.wait_until(lock, deadline, [&] { return FirstReturns.count(orderRef) != 0; })) {
            return false;
        }
        came = FirstReturns[orderRef];
        return true;
    }

    bool WaitOpened() {
        for (int i = 0; i < 600 && !Opened.load(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return Opened.load();
    }
    std::atomic<bool> Opened{false};
    std::atomic<std::thread::id> Prober{};

private:
    std::mutex Mutex;
    std::condition_variable Changed;
    std::map<std::string, Clock::time_point> FirstReturns; // guarded by Mutex
};

// How long the host's orders wait for their first return: one order at a
// time, every `every`, until `end`. Orders that get no return (the front or
// the adapter went away meanwhile) are not counted.
std::vector<double> ProbeReturns(TradeApi::CTPTrade& trade, HostWatcher& watcher, double lowerLimit,
                                 Clock::time_point end, std::chrono::milliseconds every) {
    std::vector<double> delays;
    watcher.Prober.store(std::this_thread::get_id());
    while (Clock::now() < end) {
        const auto next = Clock::now() + every;
        if (trade.IsOpened()) {
            TradeApi::Order order;
            order.InstrumentID = "rb2105";
            order.ExchangeID = "SHFE";
            order.Price = lowerLimit;
            order.Volume = 1;
            order.Direction = TradeApi::DirectionType::Buy;
            order.OpenCloseType = TradeApi::OpenCloseType::Open;
            const auto sent = Clock::now();
            trade.OrderAction(order);
            Clock::time_point came;
            if (!order.OrderRef.empty() &&
                watcher.WaitReturn(order.OrderRef, Clock::now() + std::chrono::seconds(5), came)) {
                delays.push_back(std::chrono::duration<double, std::milli>(came - sent).count());
            }
        }
        std::this_thread::sleep_until(next);
    }
    return delays;
}

double Percentile(std::vector<double> values, double fraction) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[size_t(fraction * double(values.size() - 1) + 0.5)];
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    const int programs = argc > 2 ? std::atoi(argv[2]) : 16;
    if (seconds <= 0 || programs <= 0) {
        std::fprintf(stderr, "usage: %s [seconds] [programs]\n", argv[0]);
        return 2;
    }
    Sim::SimConfig config;
    config.TradePort = FreePort();
    config.MarketPort = FreePort();
    config.TickMilliseconds = 0;
    Sim::SimFront front(config);
    if (config.TradePort == 0 || !front.Start()) {
        std::fprintf(stderr, "the simulated front did not start\n");
        return 1;
    }
    char folder[] = "/tmp/query_load_XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        return 1;
    }
    TradeApi::BasePath::Trade().Set((std::string(folder) + "/").c_str());
    TradeApi::OpenParams params;
    params.HostAddress = "tcp://127.0.0.1:" + std::to_string(front.TradePort());
    params.BrokerID = "9999";
    params.UserID = "1001";
    params.Password = "123456";
    params.Configs["Proxy.IP"] = "127.0.0.1";
    params.Configs["Proxy.Port"] = "0";
    HostWatcher watcher;
    TradeApi::CTPTrade trade;
    trade.SetListener(&watcher);
    trade.Open(params);
    if (!watcher.WaitOpened()) {
        std::fprintf(stderr, "the adapter did not open\n");
        return 1;
    }
    RestOrder(trade, front, "rb2105");
    RestOrder(trade, front, "cu2106");
    FTD::DepthMarketDataField quote{};
    front.CurrentQuote("rb2105", quote);
    // The host's order returns with nothing else going on, then under the load.
    const std::vector<double> quiet =
        ProbeReturns(trade, watcher, quote.LowerLimitPrice, Clock::now() + std::chrono::seconds(2),
                     std::chrono::milliseconds(100));
    const uint16_t proxyPort = trade.GetProxyServer()->GetServer()->GetBoundPort();
    const std::pair<size_t, size_t> before = trade.QueryBacklog();

    Tally tally;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    std::vector<std::thread> threads;
    for (int program = 0; program < programs; ++program) {
        threads.emplace_back([&, program] { RunProgram(program, proxyPort, end, tally); });
    }
    std::vector<double> loaded;
    std::thread probe([&] {
        loaded = ProbeReturns(trade, watcher, quote.LowerLimitPrice, end, std::chrono::milliseconds(250));
    });
    // Turns of trouble, evenly spread: the front goes away and comes back,
    // then the adapter is closed and opened again.
    const int turns = std::max(3, seconds / 10);
    int frontRestarts = 0;
    int reopenings = 0;
    for (int turn = 1; turn <= turns; ++turn) {
        std::this_thread::sleep_until(start + std::chrono::seconds(seconds) * turn / (turns + 1));
        if (turn % 2 == 1) {
            front.Stop();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            if (!front.Start()) {
                std::fprintf(stderr, "the simulated front did not come back\n");
                return 1;
            }
            ++frontRestarts;
        } else {
            trade.Close();
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            watcher.Opened.store(false);
            trade.Open(params);
            if (!watcher.WaitOpened()) {
                std::fprintf(stderr, "the adapter did not open again\n");
                return 1;
            }
            ++reopenings;
        }
    }
    probe.join();
    for (std::thread& thread : threads) {
        thread.join();
    }
    // The sessions end as their programs go; what they asked for goes with them.
    std::pair<size_t, size_t> after = trade.QueryBacklog();
    for (int i = 0; i < 300 && (trade.GetProxyServer()->SessionCount() != 0 || after.first > before.first ||
                                after.second > before.second);
         ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        after = trade.QueryBacklog();
    }
    const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    trade.Close();

    long errors = 0;
    std::string errorList;
    for (const auto& entry : tally.Errors) {
        errors += entry.second;
        errorList += " " + entry.first + "=" + std::to_string(entry.second);
    }
    std::printf("%-9s %8s %8s %8s %8s %10s %6s %10s %8s %8s %16s\n", "programs", "seconds", "asked", "rows",
                "errors", "unanswered", "stray", "wrong-rows", "restarts", "reopens", "backlog before/after");
    std::printf("%-9d %8.1f %8ld %8ld %8ld %10ld %6ld %10ld %8d %8d %7zu+%zu/%zu+%zu\n", programs, elapsed,
                tally.Asked, tally.WithRows, errors, tally.Unanswered, tally.Stray, tally.WrongRows,
                frontRestarts, reopenings, before.first, before.second, after.first, after.second);
    std::printf("error answers:%s\n", errorList.empty() ? " none" : errorList.c_str());
    std::printf(
        "host order returns (ms): quiet p50 %.2f max %.2f (%zu); under load p50 %.2f max %.2f (%zu)\n",
        Percentile(quiet, 0.5), Percentile(quiet, 1.0), quiet.size(), Percentile(loaded, 0.5),
        Percentile(loaded, 1.0), loaded.size());
    const bool sound = tally.Unanswered == 0 && tally.Stray == 0 && tally.WrongRows == 0 &&
                       tally.Asked == tally.WithRows + errors && after.first <= before.first &&
                       after.second <= before.second && tally.Disconnects == 0;
    if (!sound) {
        std::printf("FAILED: every query answered exactly once with its own rows, nothing left behind\n");
    }
    return sound ? 0 : 1;
}
