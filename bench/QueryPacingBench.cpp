// Many programs on one session: 1, 8 and 32 downstream CTP programs ask for
// account, positions, orders and trades in turn through the trade proxy, each
// kind again only after its answer. Beside the front's allowance of one query
// a second: how many queries went to the front each second, and how many
// program queries their answers served.
//
// Usage: bench_queries [seconds per run]   (default 10)
#include "BenchSetup.h"
#include "TradeApi/CTP/BasePath.h"
#include "TradeApi/CTP/CTPTrade.h"
#include "Utils/FieldText.h"
#include "sim/SimFront.h"

#include "ThostFtdcTraderApi.h"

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

// A program's callbacks: the request ID of the last answer that came.
class AnswerSpi : public CThostFtdcTraderSpi {
public:
    // Marking -1 on connect lets WaitFor(-1) tell a connection apart from the login's id 1 and the
    // query ids from 2 upward; Answered starts at 0, so no wait is met before the first connect.
    void OnFrontConnected() override { Mark(-1); }
    void OnRspUserLogin(CThostFtdcRspUserLoginField*, CThostFtdcRspInfoField*, int id, bool last) override {
        Answer(id, last);
    }
    void OnRspQryTradingAccount(CThostFtdcTradingAccountField*, CThostFtdcRspInfoField*, int id,
                                bool last) override {
        Answer(id, last);
    }
    void OnRspQryInvestorPosition(CThostFtdcInvestorPositionField*, CThostFtdcRspInfoField*, int id,
                                  bool last) override {
        Answer(id, last);
    }
    void OnRspQryOrder(CThostFtdcOrderField*, CThostFtdcRspInfoField*, int id, bool last) override {
        Answer(id, last);
    }
    void OnRspQryTrade(CThostFtdcTradeField*, CThostFtdcRspInfoField*, int id, bool last) override {
        Answer(id, last);
    }

    // Waits for the answer to the request; false at the deadline.
    bool WaitFor(int id, Clock::time_point deadline) {
        std::unique_lock<std::mutex> lock(Mutex);
        // Each program has only one request outstanding and its ids only grow, so an answer to an
        // earlier request cannot satisfy the wait for a later one.
        return Changed.wait_until(lock, deadline, [&] { return Answered == id; });
    }

private:
    // Only the final part of an answer marks it. Rows before it leave Answered alone, and an error
    // answer counts as answered too, because the info argument is ignored.
    void Answer(int id, bool last) {
        if (last) {
            Mark(id);
        }
    }
    void Mark(int id) {
        std::lock_guard<std::mutex> guard(Mutex);
        Answered = id;
        Changed.notify_all();
    }

    std::mutex Mutex;
    std::condition_variable Changed;
    int Answered = 0; // guarded by Mutex
};

// Counts the query answers the front gave the host's adapter.
class FrontQueries : public Bench::QuietTradeListener {
public:
    void OnNotify(const TradeApi::NotifyParams& params) override {
        using N = TradeApi::NotifyType;
        // Only successful notifications of the four kinds the programs ask for are counted, each
        // as one query the front answered for the adapter.
        if (params.Result == TradeApi::NotifyResult::Success &&
            (params.Type == N::QueryOrder || params.Type == N::QueryTrade ||
             params.Type == N::QueryPosition || params.Type == N::QueryAccount)) {
            Answers.fetch_add(1);
        }
        if (params.Type == N::Open && params.Result == TradeApi::NotifyResult::Success) {
            Opened.store(true);
        }
    }

    std::atomic<long> Answers{0};
    std::atomic<bool> Opened{false};
};

struct Result {
    long ProgramAnswers = 0;
    long FrontAnswers = 0;
    long Unanswered = 0;
    double Seconds = 0; // from the first ask to the last answer
};

// Runs the given number of programs against the proxy until the duration ends, then joins them and
// reports their answers beside the front's answers over the same span.
Result Run(uint16_t proxyPort, FrontQueries& front, int programs, std::chrono::seconds duration) {
    std::atomic<long> answers{0}, unanswered{0};
    // The front's counter runs across all runs and the adapter's own queries, so only its growth
    // from this snapshot is reported.
    const long frontBefore = front.Answers.load();
    const auto start = Clock::now();
    const auto end = start + duration;
    std::vector<std::thread> threads;
    for (int program = 0; program < programs; ++program) {
        threads.emplace_back([&, program] {
            AnswerSpi spi;
            CThostFtdcTraderApi* api = CThostFtdcTraderApi::CreateFtdcTraderApi("");
            api->RegisterSpi(&spi);
            api->Init();
            std::string address = "tcp://127.0.0.1:" + std::to_string(proxyPort);
            api->RegisterFront(&address[0]);
            // One 60-second deadline covers both the connection and the login answer.
            const auto deadline = Clock::now() + std::chrono::seconds(60);
            CThostFtdcReqUserLoginField login{};
            // A program that cannot connect or log in is counted once as unanswered and asks
            // nothing.
            if (!spi.WaitFor(-1, deadline) || api->ReqUserLogin(&login, 1) != 0 ||
                !spi.WaitFor(1, deadline)) {
                unanswered.fetch_add(1);
                api->Release();
                return;
            }
            int id = 1;
            // Starting the turn at the program's index staggers the kinds. With 8 programs,
            // programs 0 and 4 begin with the account and 1 and 5 with positions, so different
            // programs ask for the same kind at once.
            for (int turn = program; Clock::now() < end; ++turn) {
                ++id;
                int result;
                do {
                    switch (turn % 4) {
                    case 0: {
                        CThostFtdcQryTradingAccountField query{};
                        result = api->ReqQryTradingAccount(&query, id);
                        break;
                    }
                    case 1: {
                        CThostFtdcQryInvestorPositionField query{};
                        result = api->ReqQryInvestorPosition(&query, id);
                        break;
                    }
                    case 2: {
                        CThostFtdcQryOrderField query{};
                        result = api->ReqQryOrder(&query, id);
                        break;
                    }
                    default: {
                        CThostFtdcQryTradeField query{};
                        result = api->ReqQryTrade(&query, id);
                        break;
                    }
                    }
                    // A result of -3 is retried with the same id every 20 ms until the API takes
                    // the query. Any other non-zero result falls through to the wait below.
                    if (result == -3) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    }
                } while (result == -3);
                // A query left unanswered for 60 seconds is counted once and ends this program's
                // asking.
                if (!spi.WaitFor(id, Clock::now() + std::chrono::seconds(60))) {
                    unanswered.fetch_add(1);
                    break;
                }
                answers.fetch_add(1);
            }
            api->Release();
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Seconds is measured after every thread has joined, so it includes the logins and any answer
    // that came after the end of the run.
    return Result{answers.load(), front.Answers.load() - frontBefore, unanswered.load(),
                  std::chrono::duration<double>(Clock::now() - start).count()};
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    if (seconds <= 0) {
        std::fprintf(stderr, "usage: %s [seconds per run]\n", argv[0]);
        return 2;
    }
    Sim::SimFront simFront(Bench::QuietFrontConfig());
    if (!simFront.Start()) {
        std::fprintf(stderr, "the simulated front did not start\n");
        return 1;
    }
    TradeApi::BasePath::Trade().Set("/tmp/");
    FrontQueries front;
    TradeApi::CTPTrade trade;
    trade.SetListener(&front);
    trade.Open(Bench::ProxiedParams(simFront.TradePort(), "bench_queries"));
    // Polls up to 600 times at 50 ms, so about 30 seconds, for the adapter's successful open.
    for (int i = 0; i < 600 && !front.Opened.load(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    if (!front.Opened.load()) {
        std::fprintf(stderr, "the adapter did not open\n");
        return 1;
    }
    // The programs connect to the port the adapter's proxy bound, not to the front itself.
    const uint16_t proxyPort = trade.GetProxyServer()->GetServer()->GetBoundPort();
    std::printf("%-8s %10s %16s %16s %12s %10s\n", "clients", "seconds", "answered/s", "front queries/s",
                "allowance/s", "unanswered");
    // The same adapter and front serve all three runs, and each run starts new programs that log
    // in again.
    for (int programs : {1, 8, 32}) {
        const Result result = Run(proxyPort, front, programs, std::chrono::seconds(seconds));
        // Both rates divide by the run's own seconds; for example, 40 program answers over 10.0
        // seconds print as 4.00. The allowance column is fixed at 1.00.
        std::printf("%-8d %10.1f %16.2f %16.2f %12.2f %10ld\n", programs, result.Seconds,
                    double(result.ProgramAnswers) / result.Seconds,
                    double(result.FrontAnswers) / result.Seconds, 1.0, result.Unanswered);
        std::fflush(stdout);
    }
    trade.Close();
    return 0;
}
