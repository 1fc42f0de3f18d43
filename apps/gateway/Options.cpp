/*
 * Declares every gateway option with CLI11, each bound straight to a field of Options, so the
 * struct's initializers are the defaults and parsing overwrites only what is given. Values come
 * from the command line or from a TOML file named by --config, whose top-level keys match the long
 * option names. The "risk" subcommand is made configurable so that a [risk] table fills
 * RiskOptions. Validators and transforms reject out-of-range numbers and turn values with units
 * into plain numbers before they reach the struct. AddOptions must run before the app parses, and
 * options must outlive that parse.
 */
#include "Options.h"

#include "SubjectTokens.h"

#include <CLI/Config.hpp>
#include <CLI/Validators.hpp>

#include <map>

namespace Tesmora {
namespace Gateway {

// CLI11 keeps references to the fields of options and writes them during parsing, so options must
// stay alive until parsing ends.
void AddOptions(CLI::App& app, Options& options) {
    // An option given again replaces the earlier value, so a script can append overrides.
    app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    // With an empty default file name, no file is read unless --config is given; a value given on
    // the command line takes precedence over the same key in the file.
    app.set_config("--config", "", "read the options from a TOML file (keys are the long option names)");
    // capture_default_str makes the help text show the field's initial value, here the SONAME from
    // Options.
    app.add_option("--library", options.Library, "adapter library to load")->capture_default_str();
    app.add_option("--trade-front", options.TradeFront,
                   "trade front, tcp://host:port; several, comma-separated, fail over to each other")
        ->capture_default_str();
    app.add_option("--market-front", options.MarketFront,
                   "market-data front, tcp://host:port; several, comma-separated, fail over to each other")
        ->capture_default_str();
    app.add_option("--broker", options.BrokerID, "broker ID")->capture_default_str();
    app.add_option("--user", options.UserID, "user ID")->capture_default_str();
    // Kept as a pointer so that --password-file can exclude it; unlike its neighbours it has no
    // capture_default_str, so help does not print the initial password.
    CLI::Option* password = app.add_option("--password", options.Password, "password");
    // Giving both --password and --password-file is a parse error.
    app.add_option("--password-file", options.PasswordFile,
                   "a file whose first line is the password, in place of --password; keep it mode 0640")
        ->excludes(password);
    app.add_option("--app-id", options.AppID, "application ID, when the front wants client authentication");
    app.add_option("--auth-code", options.AuthCode, "authentication code, with --app-id");
    app.add_option("--proxy-ip", options.ProxyIP, "address the proxies listen on")->capture_default_str();
    app.add_option("--proxy-users", options.ProxyUsers,
                   "users file the proxies check logins against: user:hash:brokers:investors[:appid] a line");
    app.add_option("--proxy-allow-from", options.ProxyAllowFrom,
                   "addresses and CIDR ranges the proxies accept connections from, comma-separated");
    // A flag takes no value: when present it sets the bool to true.
    app.add_flag("--allow-open-proxy", options.AllowOpenProxy,
                 "let the proxies accept any login on an address beyond loopback");
    // Range(1, 65535) rejects 0 and anything that would not fit the uint16_t field.
    app.add_option("--trade-proxy-port", options.TradeProxyPort, "trade proxy port")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str();
    app.add_option("--market-proxy-port", options.MarketProxyPort, "market-data proxy port")
        ->check(CLI::Range(1, 65535))
        ->capture_default_str();
    app.add_option("--cache", options.CachePath, "base folder of the flow files, ending in /")
        ->capture_default_str();
    app.add_flag("--proxy-filter-ticks", options.ProxyFilterTicks,
                 "a downstream program gets only the ticks it subscribed (Proxy.FilterTicks)");
    // The command line accepts 0 to 1000000, so the field's -1 (library default) remains only when
    // the option is absent; help does not print that -1.
    app.add_option("--proxy-idle-seconds", options.ProxyIdleSeconds,
                   "seconds a downstream program may stay silent before it is disconnected; 0: for ever "
                   "(Proxy.IdleSeconds; default 20)")
        ->check(CLI::Range(0, 1000000));
    // From 1 byte up to 2^40 (1 TiB); 0, the library's default, is left only when the option is
    // absent.
    app.add_option("--proxy-send-queue-bytes", options.ProxySendQueueBytes,
                   "bytes a slow downstream program may have waiting before it is disconnected "
                   "(Proxy.SendQueueBytes; default 4 MiB)")
        ->check(CLI::Range(int64_t(1), int64_t(1) << 40));
    app.add_flag("--query-queue", options.QueryQueue,
                 "the gateway's own queries wait for their turn instead of failing (QueryQueue)");
    // PositiveNumber rejects 0 and negatives, so the field's 0 (library default) also arises only
    // when the option is absent.
    app.add_option("--query-deadline", options.QueryDeadline,
                   "seconds a query may wait for its answer before it fails (QueryDeadline; default 10)")
        ->check(CLI::PositiveNumber);
    app.add_flag("--trace", options.Trace,
                 "write the library's trace lines (\"* ...\") on the standard output beside the gateway's");
    app.add_option("--trace-file", options.TraceFile,
                   "without --trace, append the library's trace lines to this file instead of /dev/null");
    app.add_option("--subscribe", options.Subscriptions,
                   "instrument the gateway subscribes itself (repeatable)");
    app.add_flag("--gbk", options.Gbk,
                 "hand front texts through unchanged instead of converting them to UTF-8");
    // 0 is accepted here and means no status lines; the upper bound caps the interval at 1000000
    // seconds.
    app.add_option("--status", options.StatusSeconds, "seconds between status lines; 0 prints none")
        ->check(CLI::Range(0, 1000000))
        ->capture_default_str();
    app.add_option("--duration", options.DurationSeconds,
                   "stop after this many seconds; 0 runs until a signal")
        ->check(CLI::Range(0, 1000000))
        ->capture_default_str();
    app.add_option("--nats", options.NatsUrl,
                   "publish ticks, order returns and fills on this NATS server, e.g. nats://127.0.0.1:4222");
    // needs makes --nats-stream without --nats a parse error.
    app.add_option("--nats-stream", options.NatsStream,
                   "create or bind this JetStream stream over the tick subjects, to record them")
        ->needs("--nats");
    // Between 1 and 2^24 (16777216) records.
    app.add_option("--nats-queue", options.NatsQueue,
                   "records waiting to be published before they are dropped")
        ->check(CLI::Range(size_t(1), size_t(1) << 24))
        ->capture_default_str();
    // The transform runs before the check: "3d" becomes 259200 and "2h" becomes 7200, and a bare
    // number stays seconds. Units are case sensitive, so "2H" is refused; PositiveNumber then
    // rejects 0.
    app.add_option("--nats-stream-max-age", options.NatsStreamMaxAgeSeconds,
                   "ticks older than this leave a stream the gateway creates: seconds, or with s, m, h or d")
        ->transform(CLI::AsNumberWithUnit(
            std::map<std::string, int64_t>{{"s", 1}, {"m", 60}, {"h", 3600}, {"d", 86400}},
            CLI::AsNumberWithUnit::CASE_SENSITIVE))
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    // AsSizeValue(false) counts KiB, MiB and GiB in powers of 1024: "10GiB" becomes 10737418240,
    // the initial value. PositiveNumber then rejects 0.
    app.add_option("--nats-stream-max-bytes", options.NatsStreamMaxBytes,
                   "the oldest ticks leave a stream the gateway creates past this size: bytes, or with KiB, "
                   "MiB, GiB")
        ->transform(CLI::AsSizeValue(false))
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    // Adds the credential and TLS options of the NATS server, their names starting with --nats-,
    // filling options.NatsSecurity.
    Apps::AddNatsSecurityOptions(app, options.NatsSecurity, "--nats-");
    app.add_option("--nats-prefix", options.NatsPrefix,
                   "the first tokens of every subject, so that gateways share a server apart")
        ->check(CLI::Validator(
            [](std::string& head) {
                // A CLI11 validator accepts by returning an empty string; any other string is the
                // error message printed for the value.
                return Subjects::IsSubjectHead(head)
                           ? std::string()
                           : "'" + head +
                                 "' cannot head subjects: dot-separated tokens of printable ASCII, without "
                                 "'*', '>', '%' or spaces";
            },
            "SUBJECT-TOKENS"))
        ->capture_default_str();
    // Also needs --nats; a halt received this way has no counterpart message that resumes trading.
    app.add_flag(
           "--nats-control", options.NatsControl,
           "a message \"halt\" on <prefix>.control.<user> halts trading, as SIGUSR2 does; nothing resumes")
        ->needs("--nats");
    app.add_option("--metrics", options.Metrics,
                   "serve Prometheus metrics at http://ADDRESS:PORT/metrics, e.g. 127.0.0.1:9464");
    app.add_flag(
        "--resume", options.Resume,
        "remove the halt file, so that trading resumes, say so and exit (with --config: its halt-file)");
    // A TOML table reads as the options of the subcommand of its name.
    CLI::App* risk =
        app.add_subcommand("risk", "the account's rules, each off unless set (the [risk] table)");
    // Without configurable(), a [risk] table in the TOML file would not be read into this
    // subcommand's options.
    risk->configurable();
    // Rules not given keep 0 (or false, or empty), which RiskOptions treats as off.
    risk->add_option("--orders-per-second", options.Risk.OrdersPerSecond,
                     "insertions in any second, all programs together");
    risk->add_option("--session-orders-per-second", options.Risk.SessionOrdersPerSecond,
                     "insertions in any second, per downstream program");
    risk->add_option("--max-order-volume", options.Risk.MaxOrderVolume, "the largest volume of one order");
    risk->add_option("--max-working-orders", options.Risk.MaxWorkingOrders,
                     "the most orders working at once");
    risk->add_option("--max-cancels-per-instrument", options.Risk.MaxCancelsPerInstrument,
                     "the most cancels of one instrument in a trading day");
    // An option rather than a flag, so it takes a value such as true or false, as a TOML key
    // would.
    risk->add_option("--self-trade", options.Risk.SelfTrade,
                     "true: refuse an order that could trade with a working order of the account");
    // Kept as a string because it holds either "true" or a percentage; it is not parsed here.
    risk->add_option("--price-band", options.Risk.PriceBand,
                     "true: refuse limit orders outside the day's limit prices; a percentage: also that far "
                     "from the last price");
    risk->add_option("--max-position", options.Risk.MaxPosition,
                     "the most lots of one instrument on one side, working openings included");
    risk->add_option(
        "--halt-file", options.Risk.HaltFile,
        "while this file exists trading is halted (SIGUSR2 creates it); default: halt in the cache "
        "folder");
    // Added to app, not to risk, so it is a top-level option even though it follows the
    // subcommand. The range 1024 to 2^30 fits the int field.
    app.add_option("--nats-buffer", options.NatsBufferBytes,
                   "bytes the NATS client holds while the server is away, before it drops")
        ->check(CLI::Range(1024, 1 << 30))
        ->capture_default_str();
}

} // namespace Gateway
} // namespace Tesmora
