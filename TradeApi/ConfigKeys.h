#pragma once

#include <cstdint>

namespace Tesmora {
namespace TradeApi {

// Keys of OpenParams::Configs. Case-sensitive.
namespace ConfigKey {

// Host to adapter.
constexpr const char ProxyIP[] = "Proxy.IP";
constexpr const char ProxyPort[] = "Proxy.Port";
constexpr const char CacheFolder[] = "CacheFolder";
constexpr const char AppID[] = "AppID";
constexpr const char AuthCode[] = "AuthCode";
// "1": the market proxy sends each session only the ticks of the instruments
// it subscribed; otherwise every tick goes to every session.
constexpr const char ProxyFilterTicks[] = "Proxy.FilterTicks";
// Unsent bytes past which a proxy session is closed (default 4 MiB).
constexpr const char ProxySendQueueBytes[] = "Proxy.SendQueueBytes";
// Seconds without a byte from a proxy client after which its session is
// closed (default 20; 0 never closes a silent client).
constexpr const char ProxyIdleSeconds[] = "Proxy.IdleSeconds";
// "1": the trade adapter's queries wait for the front's query allowance
// instead of failing with "ErrTooManyRequests".
constexpr const char QueryQueue[] = "QueryQueue";
// Seconds a query may wait for its answer before its askers get
// "ErrQueryTimeout" (default 10).
constexpr const char QueryDeadline[] = "QueryDeadline";
// Who may use the proxies: a users file (`user:hash:brokers:investors[:appid]`
// a line; logins are then checked against it) and an allow-list of addresses
// and CIDR ranges, separated by commas or spaces.
constexpr const char ProxyUsers[] = "Proxy.Users";
constexpr const char ProxyAllowFrom[] = "Proxy.AllowFrom";

// Adapter to host, written at every successful login.
constexpr const char TradingDay[] = "TradingDay";
constexpr const char LoginTime[] = "LoginTime";
constexpr const char SystemName[] = "SystemName";
constexpr const char SHFETime[] = "SHFETime";
constexpr const char DCETime[] = "DCETime";
constexpr const char CZCETime[] = "CZCETime";
constexpr const char FFEXTime[] = "FFEXTime";
constexpr const char INETime[] = "INETime";
// Written by the trade adapter when the investor query of Open succeeds.
constexpr const char UserName[] = "UserName";

// Host to trade adapter: the account's rules, each off unless set; the
// orders of the host and of every downstream program are held to them.
// Insertions in any second, the account's and each program's; the largest
// volume of one order; the most orders working at once; the most cancels of
// one instrument in a trading day; "true" refuses an order that could trade
// with a working order of the account; "true" refuses a limit order outside
// the day's limit prices, a percentage besides farther than that from the
// last price; the most lots of one instrument on one side, working openings
// included. While the file HaltFile names exists, the account is halted.
constexpr const char RiskOrdersPerSecond[] = "Risk.OrdersPerSecond";
constexpr const char RiskSessionOrdersPerSecond[] = "Risk.SessionOrdersPerSecond";
constexpr const char RiskMaxOrderVolume[] = "Risk.MaxOrderVolume";
constexpr const char RiskMaxWorkingOrders[] = "Risk.MaxWorkingOrders";
constexpr const char RiskMaxCancelsPerInstrument[] = "Risk.MaxCancelsPerInstrument";
constexpr const char RiskSelfTrade[] = "Risk.SelfTrade";
constexpr const char RiskPriceBand[] = "Risk.PriceBand";
constexpr const char RiskMaxPosition[] = "Risk.MaxPosition";
constexpr const char RiskHaltFile[] = "Risk.HaltFile";

// Adapter to host, read-only: counts of the adapter's proxy, refreshed at most
// once a second when GetOpenParams is called. Logins the users file refused,
// connections closed at accept (not on the allow-list, or blocked after five
// refused logins within a minute), and the downstream clients connected now.
constexpr const char StatsRefusedLogins[] = "Stats.RefusedLogins";
constexpr const char StatsRefusedConnections[] = "Stats.RefusedConnections";
constexpr const char StatsTradeClients[] = "Stats.TradeClients";
constexpr const char StatsMarketClients[] = "Stats.MarketClients";
// The trade adapter's account rules, refreshed the same way: orders and
// cancels they refused, in all and per rule ("Stats.RiskRefused.SelfTrade",
// ...), the most cancels of any one instrument today, and "1" while halted.
constexpr const char StatsRiskRefused[] = "Stats.RiskRefused";
constexpr const char StatsMaxCancelsToday[] = "Stats.MaxCancelsToday";
constexpr const char StatsHalted[] = "Stats.Halted";

} // namespace ConfigKey

constexpr uint16_t DefaultProxyPort = 30222;

} // namespace TradeApi
} // namespace Tesmora
