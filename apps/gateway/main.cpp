// tesmora-gateway: loads the adapter library as a host does, opens a trade and
// a market adapter whose proxies re-serve the front to downstream CTP
// programs, prints every notification and a status line, publishes ticks,
// returns and fills on NATS when asked, halts the account's trading on
// SIGUSR2, and closes cleanly on SIGINT or SIGTERM.
#include "NatsPublisher.h"
#include "Options.h"
#include "ProxyExposure.h"
#include "RiskSettings.h"

#include "TradeApi/TradeApiFactory.h"

#include <CLI/CLI.hpp>
#include <dlfcn.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

using namespace Tesmora::TradeApi;
using Tesmora::Gateway::NatsPublisher;
using Tesmora::Gateway::Options;

namespace {

const char* TypeName(int type) {
    struct Name {
        int Type;
        const char* Text;
    };
    static const Name names[] = {
        {NotifyType::Error, "Error"},
        {NotifyType::Close, "Close"},
        {NotifyType::Connect, "Connect"},
        {NotifyType::Authenticate, "Authenticate"},
        {NotifyType::Login, "Login"},
        {NotifyType::Open, "Open"},
        {NotifyType::Logout, "Logout"},
        {NotifyType::Disconnect, "Disconnect"},
        {NotifyType::Subscribe, "Subscribe"},
        {NotifyType::Unsubscribe, "Unsubscribe"},
        {NotifyType::OrderAction, "OrderAction"},
        {NotifyType::QueryOrder, "QueryOrder"},
        {NotifyType::QueryTrade, "QueryTrade"},
        {NotifyType::QueryInstrument, "QueryInstrument"},
        {NotifyType::QueryPosition, "QueryPosition"},
        {NotifyType::QueryAccount, "QueryAccount"},
        {NotifyType::QueryMarginRate, "QueryMarginRate"},
        {NotifyType::QueryCommissionRate, "QueryCommissionRate"},
        {NotifyType::InstrumentStatus, "InstrumentStatus"},
    };
    for (const Name& name : names) {
        if (name.Type == type) {
            return name.Text;
        }
    }
    return "Unknown";
}

void PrintNotification(const char* side, const NotifyParams& params) {
    std::string line = std::string("gateway: ") + side + " " + TypeName(params.Type) +
                       (params.Result == NotifyResult::Success ? " Success" : " Failed");
    for (const ErrorInfo& error : params.Errors) {
        line += " [" + error.Code;
        if (!error.ProviderCode.empty()) {
            line += " " + error.ProviderCode;
        }
        if (!error.ProviderMessage.empty()) {
            line += " " + error.ProviderMessage;
        }
        line += "]";
    }
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class TradePrinter : public TradeListener {
public:
    explicit TradePrinter(NatsPublisher* nats) : Nats(nats) {}

    void OnNotify(const NotifyParams& params) override { PrintNotification("trade", params); }
    void OnOrderUpdate(const Order& order) override {
        if (Nats != nullptr) {
            Nats->PublishOrder(order);
        }
        std::printf("gateway: trade order %s %s status=%d traded=%lld/%lld %s\n", order.InstrumentID.c_str(),
                    order.OrderRef.c_str(), int(order.OrderStatus),
                    static_cast<long long>(order.Volume - order.NoTradedVolume),
                    static_cast<long long>(order.Volume), order.StatusMsg.c_str());
        std::fflush(stdout);
    }
    void OnTradeOrderUpdate(const TradeOrder& trade) override {
        if (Nats != nullptr) {
            Nats->PublishFill(trade);
        }
        std::printf("gateway: trade fill %s %s %lld@%.2f\n", trade.InstrumentID.c_str(),
                    trade.TradeID.c_str(), static_cast<long long>(trade.Volume), trade.Price);
        std::fflush(stdout);
    }
    void OnQueryOrder(const std::vector<Order>&) override {}
    void OnQueryTrade(const std::vector<TradeOrder>&) override {}
    void OnQueryInstrument(const std::vector<Instrument>&) override {}
    void OnQueryPosition(const std::vector<Position>&) override {}
    void OnQueryAccount(const Account&) override {}

private:
    NatsPublisher* const Nats; // null without --nats; outlives the adapters
};

class MarketPrinter : public MarketListener {
public:
    MarketPrinter(IMarket*& market, const std::vector<std::string>& subscriptions, NatsPublisher* nats)
        : Market(market), Subscriptions(subscriptions), Nats(nats) {}

    void OnNotify(const NotifyParams& params) override {
        PrintNotification("market", params);
        // Subscriptions made after each Open are kept by the adapter across reconnections.
        if (params.Type == NotifyType::Open && params.Result == NotifyResult::Success &&
            !Subscribed.exchange(true)) {
            for (const std::string& instrument : Subscriptions) {
                QueryParams query;
                query.InstrumentID = instrument;
                Market->Subscribe(query);
            }
        }
    }
    void OnSubscribed(const QueryParams& params) override {
        std::printf("gateway: market subscribed %s\n", params.InstrumentID.c_str());
        std::fflush(stdout);
    }
    void OnUnsubscribed(const QueryParams&) override {}
    void OnTick(const Tick& tick) override {
        Ticks.fetch_add(1, std::memory_order_relaxed);
        if (Nats != nullptr) {
            Nats->Publish(tick);
        }
    }

    std::atomic<long> Ticks{0}; // CTP callback thread counts, main thread reads

private:
    IMarket*& Market; // set before Open, read on the callback thread afterwards
    const std::vector<std::string>& Subscriptions;
    NatsPublisher* const Nats; // null without --nats; outlives the adapters
    std::atomic<bool> Subscribed{false};
};

const char* StateName(bool opened) {
    return opened ? "open" : "down";
}

// An adapter's Stats.* entry, "0" before it has one.
std::string StatOf(const OpenParams& params, const char* key) {
    const auto found = params.Configs.find(key);
    return found != params.Configs.end() ? found->second : "0";
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Opens a trade and a market adapter on a CTP front and re-serves both to downstream CTP "
                 "programs through the FTD proxies.",
                 "tesmora-gateway"};
    app.set_version_flag("--version", "tesmora-gateway " TESMORA_VERSION);
    Options options;
    Tesmora::Gateway::AddOptions(app, options);
    CLI11_PARSE(app, argc, argv);
    if (options.Resume) {
        bool ok = false;
        const std::string said = Tesmora::Gateway::Resume(options, ok);
        std::printf("gateway: %s\n", said.c_str());
        return ok ? 0 : 1;
    }
    const std::string refused = Tesmora::Gateway::RefusedExposure(options);
    if (!refused.empty()) {
        std::fprintf(stderr, "gateway: refusing to start: %s\n", refused.c_str());
        return 1;
    }
    // Every thread the library starts inherits this mask, so the signals reach
    // only the sigtimedwait below.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    void* library = dlopen(options.Library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        std::fprintf(stderr, "gateway: cannot load %s: %s\n", options.Library.c_str(), dlerror());
        return 1;
    }
    auto createTrade =
        reinterpret_cast<Tesmora_CreateTradeInstanceFn>(dlsym(library, "Tesmora_CreateTradeInstance"));
    auto createMarket =
        reinterpret_cast<Tesmora_CreateMarketInstanceFn>(dlsym(library, "Tesmora_CreateMarketInstance"));
    if (createTrade == nullptr || createMarket == nullptr) {
        std::fprintf(stderr, "gateway: %s exports no adapter factories\n", options.Library.c_str());
        dlclose(library);
        return 1;
    }

    std::unique_ptr<NatsPublisher> nats;
    if (!options.NatsUrl.empty()) {
        NatsPublisher::Settings settings;
        settings.Url = options.NatsUrl;
        settings.UserID = options.UserID;
        settings.Stream = options.NatsStream;
        settings.QueueLimit = options.NatsQueue;
        settings.ReconnectBufferBytes = options.NatsBufferBytes;
        nats = std::make_unique<NatsPublisher>(settings);
        std::string error;
        if (!nats->Start(error)) {
            std::fprintf(stderr, "gateway: cannot publish on NATS: %s\n", error.c_str());
            dlclose(library);
            return 1;
        }
        if (options.NatsControl) {
            const std::string subject = "tesmora.control." + NatsPublisher::SubjectToken(options.UserID);
            const bool subscribed = nats->Subscribe(
                subject,
                [&options](const std::string& payload) {
                    // Only ever halts, as SIGUSR2: nothing on NATS resumes.
                    if (payload == "halt") {
                        std::printf("gateway: %s\n", Tesmora::Gateway::Halt(options, "halt on NATS").c_str());
                    } else {
                        std::printf("gateway: control message ignored: %s\n", payload.c_str());
                    }
                    std::fflush(stdout);
                },
                error);
            if (!subscribed) {
                std::fprintf(stderr, "gateway: cannot listen on %s: %s\n", subject.c_str(), error.c_str());
                dlclose(library);
                return 1;
            }
            std::printf("gateway: a \"halt\" on %s halts trading\n", subject.c_str());
        }
        std::printf("gateway: publishing on NATS %s%s%s\n", options.NatsUrl.c_str(),
                    options.NatsStream.empty() ? "" : ", recording ticks in stream ",
                    options.NatsStream.c_str());
    }
    IMarket* market = nullptr;
    TradePrinter tradePrinter(nats.get());
    MarketPrinter marketPrinter(market, options.Subscriptions, nats.get());
    std::unique_ptr<ITrade> trade(createTrade(options.CachePath.c_str(), nullptr));
    std::unique_ptr<IMarket> marketOwner(createMarket(options.CachePath.c_str(), nullptr));
    market = marketOwner.get();
    std::printf("gateway: adapter %s, interface %s, built for %s\n", trade->GetVersion(0),
                trade->GetVersion(-1), trade->GetVersion(1));
    trade->SetListener(&tradePrinter);
    market->SetListener(&marketPrinter);

    OpenParams params;
    params.BrokerID = options.BrokerID;
    params.UserID = options.UserID;
    params.Password = options.Password;
    params.IsUTF8 = !options.Gbk;
    params.Configs["Proxy.IP"] = options.ProxyIP;
    if (!options.ProxyUsers.empty()) {
        params.Configs["Proxy.Users"] = options.ProxyUsers;
    }
    if (!options.ProxyAllowFrom.empty()) {
        params.Configs["Proxy.AllowFrom"] = options.ProxyAllowFrom;
    }
    if (!options.AppID.empty()) {
        params.Configs["AppID"] = options.AppID;
    }
    if (!options.AuthCode.empty()) {
        params.Configs["AuthCode"] = options.AuthCode;
    }
    OpenParams tradeParams = params;
    tradeParams.HostAddress = options.TradeFront;
    tradeParams.Configs["Proxy.Port"] = std::to_string(options.TradeProxyPort);
    Tesmora::Gateway::AddRiskConfigs(options, tradeParams.Configs);
    OpenParams marketParams = params;
    marketParams.HostAddress = options.MarketFront;
    marketParams.Configs["Proxy.Port"] = std::to_string(options.MarketProxyPort);
    std::printf("gateway: trade front %s, proxy %s:%u; market front %s, proxy %s:%u\n",
                options.TradeFront.c_str(), options.ProxyIP.c_str(), unsigned(options.TradeProxyPort),
                options.MarketFront.c_str(), options.ProxyIP.c_str(), unsigned(options.MarketProxyPort));
    std::printf("gateway: %s\n", Tesmora::Gateway::WhoGetsIn(options).c_str());
    std::printf("gateway: %s\n", Tesmora::Gateway::DescribeRisk(tradeParams.Configs).c_str());
    std::fflush(stdout);
    trade->Open(tradeParams);
    market->Open(marketParams);

    const auto started = std::chrono::steady_clock::now();
    auto lastStatus = started;
    long lastTicks = 0;
    for (;;) {
        timespec second{1, 0};
        const int signal = sigtimedwait(&signals, nullptr, &second);
        if (signal == SIGINT || signal == SIGTERM) {
            std::printf("gateway: %s received, closing\n", signal == SIGINT ? "SIGINT" : "SIGTERM");
            break;
        }
        if (signal == SIGUSR2) {
            // Only ever halts: an operator resumes by removing the file.
            std::printf("gateway: %s\n", Tesmora::Gateway::Halt(options, "SIGUSR2").c_str());
            std::fflush(stdout);
        }
        const auto now = std::chrono::steady_clock::now();
        if (options.DurationSeconds > 0 && now - started >= std::chrono::seconds(options.DurationSeconds)) {
            break;
        }
        if (options.StatusSeconds > 0 && now - lastStatus >= std::chrono::seconds(options.StatusSeconds)) {
            const long ticks = marketPrinter.Ticks.load(std::memory_order_relaxed);
            const double seconds = std::chrono::duration<double>(now - lastStatus).count();
            std::string natsStatus;
            if (nats) {
                const NatsPublisher::Counts counts = nats->GetCounts();
                natsStatus = std::string(" nats=") + (counts.Connected ? "up" : "down") +
                             " published=" + std::to_string(counts.Published) +
                             " dropped=" + std::to_string(counts.Dropped);
            }
            const OpenParams& tradeNow = trade->GetOpenParams();
            const OpenParams& marketNow = market->GetOpenParams();
            std::printf("gateway: status trade=%s market=%s ticks/s=%.1f clients trade=%s market=%s "
                        "risk refused=%s max-cancels=%s%s%s\n",
                        StateName(trade->IsOpened()), StateName(market->IsOpened()),
                        (ticks - lastTicks) / seconds, StatOf(tradeNow, "Stats.TradeClients").c_str(),
                        StatOf(marketNow, "Stats.MarketClients").c_str(),
                        StatOf(tradeNow, "Stats.RiskRefused").c_str(),
                        StatOf(tradeNow, "Stats.MaxCancelsToday").c_str(),
                        StatOf(tradeNow, "Stats.Halted") == "1" ? " halted" : "", natsStatus.c_str());
            std::fflush(stdout);
            lastTicks = ticks;
            lastStatus = now;
        }
    }
    trade->Close();
    market->Close();
    trade.reset();
    marketOwner.reset();
    if (nats) {
        nats->Stop();
        const NatsPublisher::Counts counts = nats->GetCounts();
        std::printf("gateway: NATS published=%llu dropped=%llu\n",
                    static_cast<unsigned long long>(counts.Published),
                    static_cast<unsigned long long>(counts.Dropped));
    }
    // The library stays loaded until the process ends: what it keeps for the
    // whole process (its field catalogue) stays valid, and reachable.
    std::printf("gateway: closed\n");
    return 0;
}
