/*
 * Declares the simulator's command-line options on a CLI11 app. Validators reject malformed text
 * during the parse, and option callbacks convert accepted text into the config. Each text option
 * is read twice: once by its validator into a throwaway value, then by its callback into the
 * config. The callbacks therefore ignore the readers' results.
 */
#include "sim/CommandLine.h"

#include <CLI/Validators.hpp>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace Tesmora {
namespace Sim {

namespace {

bool ReadBalance(const std::string& text, double& value) {
    if (text.empty()) {
        return false;
    }
    // errno is reset because strtod only sets it on failure; a stale value would reject a good
    // number.
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be consumed, and the value must be finite and not negative. "12.5"
    // passes; "12x", "-1", "nan" and an overflowing "1e999" (ERANGE) fail.
    return errno == 0 && *end == '\0' && std::isfinite(value) && value >= 0;
}

// broker:user:password:balance; the password may be empty.
bool ReadAccount(const std::string& text, SimAccount& account) {
    // The text splits at its first three colons, and the balance takes the rest. "9999:1001::500"
    // gives broker 9999, user 1001, an empty password and balance 500. A text with fewer than
    // three colons is refused.
    std::string parts[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t colon = i < 3 ? text.find(':', start) : std::string::npos;
        if (i < 3 && colon == std::string::npos) {
            return false;
        }
        parts[i] = text.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
        // On the last pass colon is npos and start wraps around, but it is not read again.
        start = colon + 1;
    }
    // Longer texts would be cut by the records that carry them, and two users could look alike.
    if (parts[0].empty() || parts[0].size() > 10 || parts[1].empty() || parts[1].size() > 12 ||
        parts[2].size() > 40) {
        return false;
    }
    account.BrokerID = parts[0];
    account.UserID = parts[1];
    account.Password = parts[2];
    return ReadBalance(parts[3], account.Balance);
}

// The validator parses into a scratch account. An empty returned string means accepted, and
// anything else is the error message shown.
const CLI::Validator AccountText(
    [](std::string& text) -> std::string {
        SimAccount account;
        return ReadAccount(text, account)
                   ? std::string()
                   : "takes broker:user:password:balance (balance a number of at least 0), not '" + text +
                         "'";
    },
    "BROKER:USER:PASSWORD:BALANCE");

// CLI11 wraps negative and oversized texts into an unsigned 64-bit value; a seed is digits only.
const CLI::Validator Unsigned64(
    [](std::string& text) -> std::string {
        errno = 0;
        const bool digits = !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
        if (digits) {
            // The converted value is discarded. Only the ERANGE that strtoull sets above
            // 18446744073709551615 matters, so a digit string one past that fails.
            std::strtoull(text.c_str(), nullptr, 10);
        }
        return digits && errno == 0 ? "" : "takes an unsigned 64-bit number, not '" + text + "'";
    },
    "UINT64");

const CLI::Validator TradingSpansText(
    [](std::string& text) -> std::string {
        std::vector<TradingSpan> spans;
        return ReadTradingSpans(text, spans)
                   ? ""
                   : "takes spans hh:mm-hh:mm separated by commas, not '" + text + "'";
    },
    "HH:MM-HH:MM[,...]");

const CLI::Validator TimeOfDayText(
    [](std::string& text) -> std::string {
        int seconds = 0;
        return ReadTimeOfDay(text, seconds) ? "" : "takes a time hh:mm, not '" + text + "'";
    },
    "HH:MM");

// This keeps --address from being given an empty value.
const CLI::Validator NotEmpty([](std::string& text) { return text.empty() ? "needs a value" : ""; }, "TEXT");

} // namespace

void AddOptions(CLI::App& app, SimConfig& config) {
    // Ports are limited to 0 to 65535.
    app.add_option("--trade-port", config.TradePort, "trade port; 0 takes an ephemeral port")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    app.add_option("--market-port", config.MarketPort, "market-data port; 0 takes an ephemeral port")
        ->check(CLI::Range(0, 65535))
        ->capture_default_str();
    app.add_option("--address", config.Address, "address both ports listen on")
        ->check(NotEmpty)
        ->capture_default_str();
    app.add_option("--tick-ms", config.TickMilliseconds, "milliseconds between ticks; 0 stops the ticks")
        ->check(CLI::Range(0, 3600000))
        ->capture_default_str();
    app.add_option("--seed", config.Seed, "seed of the random walk, so that a run can be repeated")
        ->check(Unsigned64)
        ->capture_default_str();
    app.add_option("--replay", config.ReplayFile,
                   "a CSV file of recorded ticks (header: Tick members) replayed in place of the random walk")
        ->check(CLI::ExistingFile);
    app.add_option("--replay-speed", config.ReplaySpeed,
                   "pace of the replay: 1 as recorded, 2 twice as fast (ticks come on the --tick-ms timer)")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    // The callback runs only after TradingSpansText has accepted the text, and writes the parsed
    // spans straight into config.TradingSpans.
    app.add_option_function<std::string>(
           "--trading-hours",
           [&config](const std::string& text) { ReadTradingSpans(text, config.TradingSpans); },
           "continuous trading on the local clock, e.g. 21:00-23:00,09:00-10:15,10:30-11:30,13:30-15:00; "
           "orders are refused outside (default: always open)")
        ->check(TradingSpansText);
    app.add_option_function<std::string>(
           "--settle-at", [&config](const std::string& text) { ReadTimeOfDay(text, config.SettleAt); },
           "settle and roll to the next trading day at this local time each day, e.g. 15:30 (SIGUSR1 does "
           "it at any time)")
        ->check(TimeOfDayText);
    app.add_option_function<std::vector<std::string>>(
           "--account",
           [&config](const std::vector<std::string>& texts) {
               // The default account is cleared first, so the given accounts replace it. Accounts
               // are appended in the order given, and repeats are not rejected here.
               config.Accounts.clear();
               for (const std::string& text : texts) {
                   SimAccount account;
                   // The result is not checked: AccountText has already refused any text
                   // ReadAccount cannot read.
                   ReadAccount(text, account);
                   config.Accounts.push_back(account);
               }
           },
           "an investor account (repeatable; replaces the default 9999:1001:123456:1000000)")
        ->check(AccountText);
}

} // namespace Sim
} // namespace Tesmora
