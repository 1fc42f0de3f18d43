// The gateway's metrics as operations read them: its /metrics passes
// Prometheus's own checker, a real Prometheus server scrapes it, and each
// counter moves with what a downstream program and the front do.
#include "Metrics.h"
#include "apps/GatewayRun.h"
#include "e2e/ProxyClient.h"
#include "support/Eventually.h"
#include "support/FreePort.h"
#include "support/HttpGet.h"
#include "support/TempFolder.h"

#include "Utils/FieldText.h"
#include "sim/SimFront.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>

using namespace Tesmora;
using namespace Tesmora::Testing;

namespace {

// The value of one sample of a /metrics text ("name{labels}"); -1 when absent.
double SampleOf(const std::string& metrics, const std::string& sample) {
    // Only a sample that starts a line matches, and the trailing space stops one sample's name or
    // labels from matching a longer one; for "\nfoo{a=\"b\"} 3", the offset of the size plus 2
    // skips the newline and the space so that atof reads 3.
    const size_t at = metrics.find("\n" + sample + " ");
    // atof stops at the newline after the number, so the rest of the text does no harm.
    return at == std::string::npos ? -1 : std::atof(metrics.c_str() + at + sample.size() + 2);
}

// The value of an instant query to a Prometheus server; -1 when it has none.
double QueryValue(uint16_t port, const std::string& query) {
    // A query that names no user label matches the series of any user, and only the first result's
    // value is read.
    const std::string answer = HttpGet(port, "/api/v1/query?query=" + UrlEncoded(query));
    // An instant result holds each sample as "value":[time,"number"], with the number quoted.
    const size_t value = answer.find("\"value\":[");
    // A missing "value":[ (an empty result) carries npos through, which gives -1.
    const size_t text = value == std::string::npos ? value : answer.find(",\"", value);
    // The offset of 2 skips the comma and the opening quote: for [12.5,"42"], atof reads 42 and
    // stops at the closing quote.
    return text == std::string::npos ? -1 : std::atof(answer.c_str() + text + 2);
}

// A program started in the background by the shell, stopped with SIGTERM.
class Background {
public:
    // The pid and log files are named from the folder and the name, so two programs in one folder
    // need different names.
    Background(const std::string& command, const std::string& folder, const std::string& name)
        : PidFile(folder + "/" + name + ".pid"), Log(folder + "/" + name + ".log") {
        // The subshell starts the command in the background, writes its pid to the file, then
        // waits for it, so RunCommand returns only after the program has exited. The command is
        // captured by value because the thread outlives the constructor's argument.
        Runner = std::thread([this, command] {
            RunCommand("(" + command + " > " + Log + " 2>&1 & echo $! > " + PidFile + "; wait)");
        });
        // The constructor returns only once the pid is written, so the destructor can always find
        // something to signal.
        Eventually([&] { return std::ifstream(PidFile).peek() != EOF; });
    }
    // The SIGTERM ends the program, which ends the shell's wait and lets the join return. If no
    // pid could be read, nothing is signalled and the join waits for the program to stop by
    // itself.
    ~Background() {
        int pid = 0;
        std::ifstream(PidFile) >> pid;
        if (pid > 0) {
            ::kill(pid, SIGTERM);
        }
        Runner.join();
    }
    // The log is read whole on each call, so it holds everything the program has written so far,
    // including errors that are useful in assertion messages.
    std::string Output() const {
        std::ifstream file(Log);
        return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }

private:
    const std::string PidFile;
    const std::string Log;
    // The runner thread uses PidFile and Log, which are declared above it, so they are built
    // before the constructor body starts the thread.
    std::thread Runner;
};

} // namespace

TEST(GatewayMetrics, PrometheusScrapesWhatTheGatewayCounts) {
    TempFolder folder;
    Sim::SimConfig config;
    // Port 0 lets the front choose its ports; TradePort() and MarketPort() then give the ones it
    // took.
    config.TradePort = 0;
    config.MarketPort = 0;
    config.TickMilliseconds = 50;
    Sim::SimFront front(config);
    ASSERT_TRUE(front.Start());
    // The metrics and proxy ports are chosen before the gateway starts and are handed to it on its
    // command line.
    const uint16_t metricsPort = FreePort();
    const uint16_t tradeProxy = FreePort();
    const std::string fronts = "--trade-front tcp://127.0.0.1:" + std::to_string(front.TradePort()) +
                               " --market-front tcp://127.0.0.1:" + std::to_string(front.MarketPort());
    // The --max-order-volume 5 rule is the one that order "3" below trips.
    Background gateway(
        GatewayCommand("--subscribe rb2105 --metrics 127.0.0.1:" + std::to_string(metricsPort) +
                           " --trade-proxy-port " + std::to_string(tradeProxy) +
                           " --duration 120 risk --max-order-volume 5",
                       folder.Path(), fronts),
        folder.Path(), "gateway");
    // This fetches a fresh exposition on each call, so every poll sees the counters as they are
    // now.
    const auto metrics = [&] { return HttpGet(metricsPort, "/metrics"); };
    // Nothing else starts until the trade adapter reports itself open; on a timeout, the gateway's
    // log explains why.
    ASSERT_TRUE(Eventually([&] {
        return SampleOf(metrics(), "tesmora_adapter_open{side=\"trade\",user=\"1001\"}") == 1;
    })) << gateway.Output();

    // Prometheus's checker takes the exposition as it is.
    const std::string exposition = folder.Path() + "/metrics.txt";
    // The exposition is written to a file so that promtool reads it on stdin; any exit code other
    // than 0 fails the check and prints promtool's findings.
    std::ofstream(exposition) << metrics();
    const ProgramRun checked =
        RunCommand(std::string(TESMORA_PROMTOOL) + " check metrics < " + exposition + " 2>&1");
    EXPECT_EQ(checked.ExitCode, 0) << checked.Output;

    // A real server, scraping every second.
    const uint16_t prometheusPort = FreePort();
    // This is a minimal configuration with one job that scrapes the gateway's metrics port every
    // second.
    std::ofstream(folder.Path() + "/prometheus.yml")
        << "global:\n  scrape_interval: 1s\nscrape_configs:\n  - job_name: gateway\n    static_configs:\n"
           "      - targets: ['127.0.0.1:"
        << metricsPort << "']\n";
    // The server's storage and listening port are kept inside the temporary folder and on
    // loopback, so the test leaves nothing behind.
    Background prometheus(std::string(TESMORA_PROMETHEUS) + " --config.file=" + folder.Path() +
                              "/prometheus.yml --storage.tsdb.path=" + folder.Path() +
                              "/tsdb --web.listen-address=127.0.0.1:" + std::to_string(prometheusPort),
                          folder.Path(), "prometheus");

    // A downstream program trades, once the risk gate learnt the day: a fill,
    // a cancel, and an order the gate refuses.
    ASSERT_TRUE(Eventually([&] {
        // Orders are sent only after both startup queries have succeeded, the point by which the
        // risk gate knows the trading day.
        const std::string said = gateway.Output();
        return said.find("trade QueryOrder Success") != std::string::npos &&
               said.find("trade QueryPosition Success") != std::string::npos;
    })) << gateway.Output();
    ProxyClient program(tradeProxy);
    ASSERT_TRUE(program.Login());
    FTD::DepthMarketDataField quote{};
    ASSERT_TRUE(front.CurrentQuote("rb2105", quote));
    // A buy above the ask crosses the book and is expected to fill completely, which moves the
    // fills counter.
    ASSERT_GT(program.Insert("1", THOST_FTDC_D_Buy, quote.AskPrice1 + 10), 0);
    ASSERT_TRUE(program.Returned("1", THOST_FTDC_OST_AllTraded));
    // A buy at the lower limit price stays queued, which leaves it open to be cancelled.
    ASSERT_GT(program.Insert("2", THOST_FTDC_D_Buy, quote.LowerLimitPrice), 0);
    ASSERT_TRUE(program.Returned("2", THOST_FTDC_OST_NoTradeQueueing));
    // A cancel names its order by OrderRef together with the FrontID and SessionID of the session
    // that sent it.
    const CThostFtdcRspUserLoginField session = program.Session();
    CThostFtdcInputOrderActionField cancel{};
    cancel.ActionFlag = THOST_FTDC_AF_Delete;
    Utils::CopyText(cancel.OrderRef, "2");
    cancel.FrontID = session.FrontID;
    cancel.SessionID = session.SessionID;
    ASSERT_EQ(program.Api->ReqOrderAction(&cancel, ++program.RequestID), 0);
    ASSERT_TRUE(program.Returned("2", THOST_FTDC_OST_Canceled));
    // The gate refuses this order by its OrderVolume rule, so the program sees only an
    // OnRspOrderInsert answer, not a return.
    ASSERT_GT(program.Insert(LimitOrderField("3", THOST_FTDC_D_Buy, quote.AskPrice1, 10)), 0);
    ASSERT_TRUE(program.Spi.WaitForCount("OnRspOrderInsert", 1));

    // Each counter moved by what made it move.
    const struct {
        const char* Sample;
        // Each entry is a lower bound rather than an exact value, because the gateway may count
        // more than this test does, for example ticks.
        double AtLeast;
    } moved[] = {
        {"tesmora_orders_total{user=\"1001\"}", 2},
        {"tesmora_fills_total{user=\"1001\"}", 1},
        {"tesmora_cancels_total{user=\"1001\"}", 1},
        {"tesmora_risk_refusals_total{rule=\"OrderVolume\",user=\"1001\"}", 1},
        {"tesmora_proxy_clients{side=\"trade\",user=\"1001\"}", 1},
        {"tesmora_ticks_received_total{user=\"1001\"}", 1},
    };
    // Each counter is polled, because the gateway updates them apart from the program's callbacks.
    for (const auto& sample : moved) {
        EXPECT_TRUE(Eventually([&] { return SampleOf(metrics(), sample.Sample) >= sample.AtLeast; }))
            << sample.Sample << "\n"
            << metrics();
    }
    // Because an absent sample reads as -1, this also checks that the age is exported at all.
    EXPECT_GE(SampleOf(metrics(), "tesmora_last_tick_age_seconds{user=\"1001\"}"), 0);

    // Prometheus sees the ticks rise, the program while it is connected, and the refusal by its rule.
    double ticks = -1;
    // ticks keeps the first value seen above 0, and the next check needs a larger one, so it
    // proves that a later scrape saw the counter rise.
    ASSERT_TRUE(Eventually(
        [&] { return (ticks = QueryValue(prometheusPort, "tesmora_ticks_received_total")) > 0; }, 60))
        << prometheus.Output();
    EXPECT_TRUE(
        Eventually([&] { return QueryValue(prometheusPort, "tesmora_ticks_received_total") > ticks; }, 30));
    // The program is still connected here, so the client gauge that Prometheus scraped is 1.
    EXPECT_TRUE(Eventually(
        [&] { return QueryValue(prometheusPort, "tesmora_proxy_clients{side=\"trade\"}") == 1; }, 30));
    EXPECT_TRUE(Eventually(
        [&] { return QueryValue(prometheusPort, "tesmora_risk_refusals_total{rule=\"OrderVolume\"}") == 1; },
        30));

    // The front goes away: the adapters count the lost connections and are no
    // longer open. (Their APIs keep trying the port, which another program may
    // take meanwhile: a connection to it is no login.)
    front.Stop();
    // After the front stops, both sides must count a disconnection and report themselves closed,
    // all in one exposition.
    EXPECT_TRUE(Eventually([&] {
        const std::string now = metrics();
        return SampleOf(now, "tesmora_front_disconnections_total{side=\"trade\",user=\"1001\"}") >= 1 &&
               SampleOf(now, "tesmora_front_disconnections_total{side=\"market\",user=\"1001\"}") >= 1 &&
               SampleOf(now, "tesmora_adapter_open{side=\"trade\",user=\"1001\"}") == 0 &&
               SampleOf(now, "tesmora_adapter_open{side=\"market\",user=\"1001\"}") == 0;
    })) << metrics();
}

// Every metric the gateway has, once each has moved: the notifications, the
// returns and fills, the library's Stats.* entries and the NATS counts.
TEST(GatewayMetrics, EachMovesWithWhatItCounts) {
    using Gateway::Metrics;
    using namespace Tesmora::TradeApi;
    // "1001" becomes the user label on every sample that the expected list names.
    Metrics metrics("1001");
    metrics.OnNotify(Metrics::Trade, NotifyParams(NotifyType::Connect, NotifyResult::Success, {}));
    metrics.OnNotify(Metrics::Trade, NotifyParams(NotifyType::Login, NotifyResult::Success, {}));
    metrics.OnNotify(Metrics::Trade, NotifyParams(NotifyType::Open, NotifyResult::Success, {}));
    // After Disconnect, the expected list has the trade side neither connected nor open, with one
    // disconnection.
    metrics.OnNotify(Metrics::Trade, NotifyParams(NotifyType::Disconnect, NotifyResult::Success, {}));
    // A failed notification counts a refusal under its error's name as the reason.
    metrics.OnNotify(Metrics::Trade, NotifyParams(NotifyType::OrderAction, NotifyResult::Failed,
                                                  {ErrorInfo("ErrRiskOrderVolume")}));
    metrics.OnTick();
    Order order;
    order.FrontID = 1;
    order.SessionID = 2;
    order.OrderRef = "7";
    order.TradingDay = "20210510";
    // A queued return counts one order; the cancelled return of the same order counts one cancel.
    order.OrderStatus = OrderStatus::NoTradeQueueing;
    metrics.OnOrder(order);
    order.OrderStatus = OrderStatus::Canceled;
    metrics.OnOrder(order);
    metrics.OnOrder(order); // a repeated return counts once
    // The next trading day's sessions number their orders afresh: the same
    // FrontID, SessionID and OrderRef is another order.
    order.TradingDay = "20210511";
    order.OrderStatus = OrderStatus::Rejected;
    metrics.OnOrder(order);
    metrics.OnFill();
    OpenParams trade, market;
    // Stats.RiskRefused gives the status line's "risk refused=4", and Stats.RiskRefused.SelfTrade
    // gives the refusal sample labelled rule="SelfTrade".
    trade.Configs = {{"Stats.TradeClients", "3"},      {"Stats.RefusedLogins", "2"},
                     {"Stats.RiskRefused", "4"},       {"Stats.RiskRefused.SelfTrade", "4"},
                     {"Stats.MaxCancelsToday", "9"},   {"Stats.Halted", "1"},
                     {"Stats.RefusedConnections", "1"}};
    market.Configs = {{"Stats.MarketClients", "5"}};
    Gateway::NatsPublisher::Counts nats;
    nats.Connected = true;
    nats.Published = 10;
    nats.Dropped = 1;
    nats.Buffered = 2;
    nats.LastError = "Authorization Violation";
    nats.StreamReady = true;
    // Refresh copies the Stats.* entries and the NATS counts into gauges and counters.
    metrics.Refresh(trade, market, &nats);
    const std::string text = metrics.Exposition();
    const struct {
        const char* Sample;
        double Value;
    } expected[] = {
        {"tesmora_adapter_connected{side=\"trade\",user=\"1001\"}", 0},
        {"tesmora_adapter_open{side=\"trade\",user=\"1001\"}", 0},
        {"tesmora_front_disconnections_total{side=\"trade\",user=\"1001\"}", 1},
        {"tesmora_front_disconnections_total{side=\"market\",user=\"1001\"}", 0},
        {"tesmora_refusals_total{reason=\"ErrRiskOrderVolume\",user=\"1001\"}", 1},
        {"tesmora_ticks_received_total{user=\"1001\"}", 1},
        {"tesmora_refusals_total{reason=\"front\",user=\"1001\"}", 1},
        {"tesmora_orders_total{user=\"1001\"}", 2},
        {"tesmora_cancels_total{user=\"1001\"}", 1},
        {"tesmora_fills_total{user=\"1001\"}", 1},
        {"tesmora_proxy_clients{side=\"trade\",user=\"1001\"}", 3},
        {"tesmora_proxy_clients{side=\"market\",user=\"1001\"}", 5},
        {"tesmora_proxy_refused_logins_total{side=\"trade\",user=\"1001\"}", 2},
        {"tesmora_proxy_refused_connections_total{side=\"trade\",user=\"1001\"}", 1},
        {"tesmora_risk_refusals_total{rule=\"SelfTrade\",user=\"1001\"}", 4},
        {"tesmora_risk_max_cancels_today{user=\"1001\"}", 9},
        {"tesmora_risk_halted{user=\"1001\"}", 1},
        {"tesmora_nats_connected{user=\"1001\"}", 1},
        {"tesmora_nats_published_total{user=\"1001\"}", 10},
        {"tesmora_nats_dropped_total{user=\"1001\"}", 1},
        {"tesmora_nats_buffered{user=\"1001\"}", 2},
        {"tesmora_nats_last_error_info{error=\"Authorization Violation\",user=\"1001\"}", 1},
        {"tesmora_nats_stream_ready{user=\"1001\"}", 1},
    };
    // These are exact values, and a missing sample reads as -1, so each sample must both exist and
    // equal its value.
    for (const auto& sample : expected) {
        EXPECT_EQ(SampleOf(text, sample.Sample), sample.Value) << sample.Sample << "\n" << text;
    }
    EXPECT_GE(SampleOf(text, "tesmora_last_tick_age_seconds{user=\"1001\"}"), 0);
    // Both sides read as down here, the trade side after its Disconnect and the market side
    // because it never connected. The ticks rate is printed as given.
    EXPECT_EQ(
        metrics.StatusLine(2.5, true, true),
        "status trade=down market=down ticks/s=2.5 clients trade=3 market=5 risk refused=4 max-cancels=9 "
        "halted nats=up published=10 buffered=2 dropped=1 stream=ready");
    // An error gone is no longer exported; another takes its place.
    nats.LastError.clear();
    // An empty LastError drops the info sample altogether, so no error label is left.
    metrics.Refresh(trade, market, &nats);
    EXPECT_EQ(metrics.Exposition().find("error=\""), std::string::npos) << metrics.Exposition();
    nats.LastError = "No server available for connection";
    metrics.Refresh(trade, market, &nats);
    EXPECT_EQ(
        SampleOf(metrics.Exposition(),
                 "tesmora_nats_last_error_info{error=\"No server available for connection\",user=\"1001\"}"),
        1);

    // The dashboard for operators who run Grafana: a dashboard document whose
    // every query names only metrics the gateway exports.
    std::ifstream file(TESMORA_DASHBOARD);
    // parse throws on a file that is not valid JSON, which fails the test.
    const nlohmann::json dashboard = nlohmann::json::parse(file);
    ASSERT_TRUE(dashboard.is_object());
    EXPECT_TRUE(dashboard.at("title").is_string());
    EXPECT_TRUE(dashboard.at("templating").at("list").is_array());
    ASSERT_FALSE(dashboard.at("panels").empty());
    std::set<std::string> used;
    // The regex picks out each tesmora_ metric name used in a panel's query expression.
    const std::regex name("tesmora_[a-z_]+");
    for (const auto& panel : dashboard.at("panels")) {
        EXPECT_TRUE(panel.at("title").is_string());
        EXPECT_TRUE(panel.at("type").is_string());
        EXPECT_TRUE(panel.at("gridPos").at("w").is_number());
        ASSERT_FALSE(panel.at("targets").empty()) << panel.at("title");
        for (const auto& target : panel.at("targets")) {
            EXPECT_TRUE(target.at("refId").is_string());
            const std::string expr = target.at("expr").get<std::string>();
            for (std::sregex_iterator at(expr.begin(), expr.end(), name), end; at != end; ++at) {
                used.insert(at->str());
            }
        }
    }
    // A name counts as exported only if the exposition has a "# TYPE" line for it.
    for (const std::string& metric : used) {
        EXPECT_NE(text.find("# TYPE " + metric + " "), std::string::npos) << metric << " is not exported";
    }
    // At least 15 distinct names must appear in the dashboard's queries.
    EXPECT_GE(used.size(), 15u) << "the dashboard shows the gateway's metrics";
}
