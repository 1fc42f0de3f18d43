// tesmora-gateway: loads the adapter library as a host does, opens a trade and
// a market adapter whose proxies re-serve the front to downstream CTP
// programs, prints every notification and a status line, says what is wrong
// and what to do about it, publishes ticks, returns and fills on NATS when
// asked, halts the account's trading on SIGUSR2, and closes cleanly on SIGINT
// or SIGTERM. It exits non-zero when it cannot go on: 2 for a configuration it
// cannot read, 1 for anything else.
#include "AdapterParams.h"
#include "ConfigFile.h"
#include "Console.h"
#include "CredentialFiles.h"
#include "FrontWatch.h"
#include "Metrics.h"
#include "NatsPublisher.h"
#include "NatsWatch.h"
#include "Options.h"
#include "Printers.h"
#include "ProxyExposure.h"
#include "RiskSettings.h"
#include "SecretFile.h"

#include "TradeApi/TradeApiFactory.h"

#include <CLI/CLI.hpp>
#include <dlfcn.h>
#include <signal.h>

#include <chrono>
#include <ctime>
#include <memory>
#include <string>

using namespace Tesmora::TradeApi;
using namespace Tesmora::Gateway;

namespace {

// The exit codes main returns when it cannot go on; a clean close returns 0.
constexpr int CannotGoOn = 1;
constexpr int BadConfiguration = 2;

// Reads the command line and the TOML file it names (configFile); -1 to go
// on, else the exit code.
int ReadOptions(CLI::App& app, int argc, char** argv, std::string& configFile) {
    // The config file is found in argv before CLI11 parses, so a TOML file it cannot read fails
    // with 2 before any option from it is applied.
    configFile = ConfigFileArgument(argc, argv);
    if (!configFile.empty()) {
        const std::string problem = CheckConfigFile(configFile, app);
        if (!problem.empty()) {
            Console::SayFailure(problem);
            return BadConfiguration;
        }
    }
    try {
        // CLI11 reports --help and --version as ParseErrors too; app.exit below prints those and
        // returns 0 for them.
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        // An option error is explained in terms of the TOML file only when one was given; when
        // ExplainOptionError has nothing to add, CLI11's own message and exit code stand.
        const std::string explained =
            configFile.empty() ? std::string() : ExplainOptionError(configFile, app, error.what());
        if (explained.empty()) {
            return app.exit(error);
        }
        Console::SayFailure(explained);
        return BadConfiguration;
    }
    // -1 rather than 0, because 0 is already a real exit code for --help and --version.
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app{"Opens a trade and a market adapter on a CTP front and re-serves both to downstream CTP "
                 "programs through the FTD proxies.",
                 "tesmora-gateway"};
    app.set_version_flag("--version", "tesmora-gateway " TESMORA_VERSION);
    Options options;
    AddOptions(app, options);
    std::string configFile;
    // Any non-negative value is an exit code: 0 for --help or --version, 2 for a bad
    // configuration, or whatever CLI11 returns for a parse error.
    const int read = ReadOptions(app, argc, argv, configFile);
    if (read >= 0) {
        return read;
    }
    // Files that hold or name a secret should be the operator's and the service's alone.
    const Tesmora::Apps::NatsSecurity& natsSecurity = options.NatsSecurity;
    // Unset options are empty strings here and are skipped below. A file readable by others only
    // draws a warning; start-up goes on.
    for (const std::string& file : {configFile, options.PasswordFile, natsSecurity.CredsFile,
                                    natsSecurity.PasswordFile, natsSecurity.TokenFile, natsSecurity.TlsKey}) {
        const std::string warning = file.empty() ? std::string() : ReadableByOthers(file);
        if (!warning.empty()) {
            Console::SayFailure(warning, Console::Level::Warning);
        }
    }
    std::string error;
    if (!options.PasswordFile.empty()) {
        // The password file is read before --resume is handled, so an unreadable password file
        // makes --resume exit with 2 as well.
        if (!Tesmora::Apps::ReadSecretFile(options.PasswordFile, "password", options.Password, error)) {
            Console::SayFailure(error);
            return BadConfiguration;
        }
    }
    // --resume only removes the halt file and returns. It exits before the exposure check, signal
    // mask, library or NATS are touched.
    if (options.Resume) {
        bool ok = false;
        const std::string said = Resume(options, ok);
        Console::Say(said);
        return ok ? 0 : CannotGoOn;
    }
    // The exposure check runs before anything is loaded or opened, so a refused configuration
    // opens no proxy port.
    const std::string refused = RefusedExposure(options);
    if (!refused.empty()) {
        Console::SayFailure("refusing to start: " + refused);
        return CannotGoOn;
    }
    // RouteTrace returns a description of where tracing goes, or an empty string with error set.
    const std::string traceGoes = Console::RouteTrace(options.Trace, options.TraceFile, error);
    if (traceGoes.empty()) {
        Console::SayFailure(error);
        return CannotGoOn;
    }
    Console::Say(traceGoes);
    // Every thread the library starts inherits this mask, so the signals reach
    // only the sigtimedwait below.
    sigset_t signals;
    // The mask must be set before dlopen and the factory calls, because a thread started earlier
    // would keep the old mask and could take these signals itself.
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGUSR2);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // RTLD_NOW makes unresolved symbols fail here rather than at the first call; RTLD_LOCAL keeps
    // the library's symbols out of later lookups by other libraries.
    void* library = dlopen(options.Library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
        Console::SayFailure("cannot load " + options.Library + ": " + dlerror());
        return CannotGoOn;
    }
    auto createTrade =
        reinterpret_cast<Tesmora_CreateTradeInstanceFn>(dlsym(library, "Tesmora_CreateTradeInstance"));
    auto createMarket =
        reinterpret_cast<Tesmora_CreateMarketInstanceFn>(dlsym(library, "Tesmora_CreateMarketInstance"));
    // Both factories are required, even though a single adapter would be enough for one side.
    if (createTrade == nullptr || createMarket == nullptr) {
        Console::SayFailure(options.Library + " exports no adapter factories");
        dlclose(library);
        return CannotGoOn;
    }

    // nats stays null without --nats-url. The printers then get a null publisher, and metrics gets
    // null counts each second.
    std::unique_ptr<NatsPublisher> nats;
    if (!options.NatsUrl.empty()) {
        NatsPublisher::Settings settings;
        settings.Url = options.NatsUrl;
        settings.Security = options.NatsSecurity;
        settings.Prefix = options.NatsPrefix;
        settings.UserID = options.UserID;
        settings.Stream = options.NatsStream;
        settings.Gbk = options.Gbk;
        settings.StreamMaxAgeSeconds = options.NatsStreamMaxAgeSeconds;
        settings.StreamMaxBytes = options.NatsStreamMaxBytes;
        settings.QueueLimit = options.NatsQueue;
        settings.ReconnectBufferBytes = options.NatsBufferBytes;
        nats = std::make_unique<NatsPublisher>(settings);
        if (!nats->Start(error)) {
            Console::SayFailure("cannot publish on NATS: " + error);
            return CannotGoOn;
        }
        // The control subject only ever leads to Halt. The callback captures options by reference,
        // which stays valid because nats is stopped before main returns.
        if (options.NatsControl) {
            const std::string subject = nats->SubjectOf("control", options.UserID);
            const bool subscribed = nats->Subscribe(
                subject,
                [&options](const std::string& payload) {
                    // Only ever halts, as SIGUSR2: nothing on NATS resumes.
                    Console::Say(payload == "halt" ? Halt(options, "halt on NATS")
                                                   : "control message ignored: " + payload);
                },
                error);
            if (!subscribed) {
                Console::SayFailure("cannot listen on " + subject + ": " + error);
                return CannotGoOn;
            }
            Console::Say("a \"halt\" on " + subject + " halts trading");
        }
        Console::Say("publishing on NATS " + Tesmora::Apps::WithoutUserInfo(options.NatsUrl) +
                     (options.NatsStream.empty() ? "" : ", recording ticks in stream " + options.NatsStream));
    }
    // Metrics is built even when it is not served, because the loop refreshes it every second and
    // the status line takes its tick count from it.
    Metrics metrics(options.UserID);
    if (!options.Metrics.empty()) {
        if (!metrics.Serve(options.Metrics, error)) {
            Console::SayFailure(error);
            return CannotGoOn;
        }
        Console::Say("metrics at http://" + options.Metrics + "/metrics");
    }
    // A steady clock keeps --duration and the status interval unaffected by changes to the wall
    // clock.
    const auto started = std::chrono::steady_clock::now();
    // The printers get &ending and can record an exit code in it; the main loop runs only while
    // ExitCode() is negative.
    Verdict ending;
    FrontWatch tradeWatch("trade", options.TradeFront, started);
    FrontWatch marketWatch("market", options.MarketFront, started);
    const std::string account = "broker (" + options.BrokerID + ") and user (" + options.UserID + ")";
    // market is declared null before the printers and set only once the factory has run.
    IMarket* market = nullptr;
    TradePrinter tradePrinter(
        {Metrics::Trade, "trade", account, "trade-proxy-port", &tradeWatch, &ending, &metrics}, nats.get());
    MarketPrinter marketPrinter(
        {Metrics::Market, "market", account, "market-proxy-port", &marketWatch, &ending, &metrics}, market,
        options.Subscriptions, nats.get());
    std::unique_ptr<ITrade> trade(createTrade(options.CachePath.c_str(), nullptr));
    std::unique_ptr<IMarket> marketOwner(createMarket(options.CachePath.c_str(), nullptr));
    market = marketOwner.get();
    Console::Say(std::string("adapter ") + trade->GetVersion(0) + ", interface " + trade->GetVersion(-1) +
                 ", built for " + trade->GetVersion(1));
    // The listeners are set before Open, so notifications caused by opening already reach the
    // printers.
    trade->SetListener(&tradePrinter);
    market->SetListener(&marketPrinter);

    const OpenParams tradeParams = TradeOpenParams(options);
    const OpenParams marketParams = MarketOpenParams(options);
    Console::Say("trade front " + options.TradeFront + ", proxy " + options.ProxyIP + ":" +
                 std::to_string(options.TradeProxyPort) + "; market front " + options.MarketFront +
                 ", proxy " + options.ProxyIP + ":" + std::to_string(options.MarketProxyPort));
    Console::Say(WhoGetsIn(options));
    // The halt file and rules are printed from the trade params' Configs, the same map the trade
    // adapter is opened with.
    Console::Say(DescribeRisk(tradeParams.Configs));
    trade->Open(tradeParams);
    market->Open(marketParams);

    auto lastStatus = started;
    double lastTicks = 0;
    NatsWatch natsWatch(Tesmora::Apps::WithoutUserInfo(options.NatsUrl));
    // Each pass takes at most about a second: sigtimedwait returns early with a blocked signal, or
    // returns -1 after the one-second timeout.
    while (ending.ExitCode() < 0) {
        timespec second{1, 0};
        // The timespec is rebuilt on every pass so each wait gets a full second.
        const int signal = sigtimedwait(&signals, nullptr, &second);
        if (signal == SIGINT || signal == SIGTERM) {
            Console::Say(std::string(signal == SIGINT ? "SIGINT" : "SIGTERM") + " received, closing");
            break;
        }
        // SIGUSR2 does not break the loop; the gateway keeps running, halted.
        if (signal == SIGUSR2) {
            // Only ever halts: an operator resumes by removing the file.
            Console::Say(Halt(options, "SIGUSR2"));
        }
        const auto now = std::chrono::steady_clock::now();
        // DurationSeconds 0 means run until a signal or a verdict. Leaving through this break
        // still exits with 0 when no verdict was recorded.
        if (options.DurationSeconds > 0 && now - started >= std::chrono::seconds(options.DurationSeconds)) {
            break;
        }
        // Each watch returns text only when it has something to report, and that text is printed
        // as a failure without stopping the gateway.
        for (FrontWatch* watch : {&tradeWatch, &marketWatch}) {
            const std::string said = watch->Check(now);
            if (!said.empty()) {
                Console::SayFailure(said);
            }
        }
        // Counts are read once per pass, so metrics and the NATS watch see the same snapshot.
        const NatsPublisher::Counts counts = nats ? nats->GetCounts() : NatsPublisher::Counts();
        metrics.Refresh(trade->GetOpenParams(), market->GetOpenParams(), nats ? &counts : nullptr);
        if (nats) {
            natsWatch.Look(counts);
        }
        if (options.StatusSeconds > 0 && now - lastStatus >= std::chrono::seconds(options.StatusSeconds)) {
            const double ticks = metrics.TicksReceived();
            // The rate divides by the time actually elapsed: 300 new ticks over 10.4 s gives about
            // 28.8 ticks per second. seconds is never zero here, because StatusSeconds is positive
            // and at least that much time has passed.
            const double seconds = std::chrono::duration<double>(now - lastStatus).count();
            Console::Say(metrics.StatusLine((ticks - lastTicks) / seconds, nats != nullptr,
                                            !options.NatsStream.empty()));
            lastTicks = ticks;
            lastStatus = now;
        }
    }
    // A signal or the duration limit leaves ExitCode() negative, which counts as a clean exit with
    // 0.
    const int exitCode = ending.ExitCode() < 0 ? 0 : ending.ExitCode();
    if (exitCode != 0) {
        Console::SayFailure(ending.Why() + "; exiting");
    }
    // Both adapters are closed before either is destroyed, and both are destroyed before NATS is
    // stopped, so the printers' last notifications can still publish.
    trade->Close();
    market->Close();
    trade.reset();
    marketOwner.reset();
    if (nats) {
        nats->Stop();
        // Finish reads the counts only after Stop, so they include everything the publisher
        // handled.
        natsWatch.Finish(nats->GetCounts());
    }
    // The library stays loaded until the process ends, on the failures above
    // too: what it keeps for the whole process (its field catalogue) stays
    // valid, and reachable.
    Console::Say(exitCode == 0 ? "closed" : "closed, exit code " + std::to_string(exitCode));
    return exitCode;
}
