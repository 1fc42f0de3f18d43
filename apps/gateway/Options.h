#pragma once

#include "NatsSecurity.h"

#include <CLI/App.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Tesmora {
namespace Gateway {

// The account's rules: the [risk] table of the TOML file (or the "risk"
// subcommand's options); zero or empty leaves a rule off.
struct RiskOptions {
    int64_t OrdersPerSecond = 0;
    int64_t SessionOrdersPerSecond = 0;
    int64_t MaxOrderVolume = 0;
    int64_t MaxWorkingOrders = 0;
    int64_t MaxCancelsPerInstrument = 0;
    int64_t MaxPosition = 0;
    bool SelfTrade = false;
    std::string PriceBand; // "true", or a percentage
    std::string HaltFile;  // empty: "halt" in the cache folder
};

// Settings of the gateway, from its command line or its TOML file.
struct Options {
    // The SONAME: found beside the program's lib/ folder or on the loader path.
    std::string Library = "libtesmora_ctp.so.1";
    std::string TradeFront = "tcp://127.0.0.1:41205";
    std::string MarketFront = "tcp://127.0.0.1:41213";
    std::string BrokerID = "9999";
    std::string UserID = "1001";
    std::string Password = "123456";
    std::string PasswordFile; // its first line is the password, in place of Password
    std::string AppID;
    std::string AuthCode;
    std::string ProxyIP = "127.0.0.1";
    std::string ProxyUsers;      // the users file; empty: any login is accepted
    std::string ProxyAllowFrom;  // addresses and CIDR ranges; empty: any
    bool AllowOpenProxy = false; // any login on an address beyond loopback, meant
    uint16_t TradeProxyPort = 30222;
    uint16_t MarketProxyPort = 30223;
    std::string CachePath = "./";
    bool ProxyFilterTicks = false;          // a program gets only the ticks it subscribed
    int ProxyIdleSeconds = -1;              // -1: the library's default
    int64_t ProxySendQueueBytes = 0;        // 0: the library's default
    bool QueryQueue = false;                // the host's queries wait their turn instead of failing
    double QueryDeadline = 0;               // seconds; 0: the library's default
    bool Trace = false;                     // the library's trace lines on the standard output
    std::string TraceFile;                  // else they go here; empty: /dev/null
    std::vector<std::string> Subscriptions; // instruments the gateway subscribes itself
    bool Gbk = false;                       // hand front texts through unconverted
    int StatusSeconds = 5;
    int DurationSeconds = 0;                         // 0: until SIGINT or SIGTERM
    std::string NatsUrl;                             // publish ticks, returns and fills there; empty: no NATS
    std::string NatsStream;                          // a JetStream stream recording the ticks; empty: none
    size_t NatsQueue = 65536;                        // records waiting to be published, past which they drop
    int NatsBufferBytes = 8 * 1024 * 1024;           // held by the NATS client while the server is away
    std::string NatsPrefix = "tesmora";              // heads every subject
    int64_t NatsStreamMaxAgeSeconds = 7 * 24 * 3600; // limits of a stream the gateway creates
    int64_t NatsStreamMaxBytes = int64_t(10) << 30;
    Apps::NatsSecurity NatsSecurity; // credentials and TLS for a secured server
    bool NatsControl = false;        // "halt" on <prefix>.control.<UserID> halts
    std::string Metrics;             // serve /metrics on "address:port"; empty: no
    RiskOptions Risk;
    bool Resume = false; // remove the halt file and exit
};

// Declares the gateway's options on app, read into options. A key of the
// TOML file given with --config is an option's long name without the dashes.
void AddOptions(CLI::App& app, Options& options);

} // namespace Gateway
} // namespace Tesmora
