/*
 * Tests the simulator's command-line options by building a CLI11 app with AddOptions over a
 * SimConfig and parsing argument lists as the program does. The cases pin the defaults and both
 * the "--opt value" and "--opt=value" spellings. They also pin how --trading-hours turns into
 * TradingHours phases, and that each malformed value makes the parse fail instead of reaching the
 * config.
 */
#include "sim/CommandLine.h"

#include <CLI/CLI.hpp>
#include <gtest/gtest.h>

#include <vector>

using namespace Tesmora::Sim;

namespace {

// Parses the arguments as the program does; false when the parse fails.
bool Parse(std::vector<const char*> arguments, SimConfig& config) {
    CLI::App app;
    AddOptions(app, config);
    // CLI11 reads argv[0] as the program name and skips it, so one is put in front; without it the
    // first real argument would be taken as the name.
    arguments.insert(arguments.begin(), "tesmora-simfront");
    try {
        app.parse(int(arguments.size()), arguments.data());
    } catch (const CLI::ParseError&) {
        return false;
    }
    return true;
}

} // namespace

TEST(SimCommandLine, DefaultsAreThoseOfTheProgram) {
    SimConfig config;
    ASSERT_TRUE(Parse({}, config));
    EXPECT_EQ(config.TradePort, 41205);
    EXPECT_EQ(config.MarketPort, 41213);
    EXPECT_EQ(config.Address, "127.0.0.1");
    EXPECT_EQ(config.TickMilliseconds, 500);
    EXPECT_EQ(config.Seed, 42u);
    ASSERT_EQ(config.Accounts.size(), 1u);
    EXPECT_EQ(config.Accounts[0].UserID, "1001");
    EXPECT_EQ(config.Accounts[0].Password, "123456");
    EXPECT_EQ(config.Accounts[0].Balance, 1000000.0);
    EXPECT_TRUE(config.TradingSpans.empty()) << "trading never stops";
    // SettleAt is -1 unless given; when given, it becomes seconds since midnight, as the next test
    // shows.
    EXPECT_EQ(config.SettleAt, -1);
}

TEST(SimCommandLine, ReadsEveryOptionInBothForms) {
    SimConfig config;
    ASSERT_TRUE(
        Parse({"--trade-port", "0", "--market-port=65535", "--address", "::1", "--tick-ms=0", "--seed",
               "18446744073709551615", "--account", "8888:2001:pw:12.5", "--account=8888:2002::0",
               "--trading-hours", "21:00-02:30,09:00-10:15:30", "--settle-at=15:30"},
              config));
    EXPECT_EQ(config.TradePort, 0);
    EXPECT_EQ(config.MarketPort, 65535);
    EXPECT_EQ(config.Address, "::1");
    EXPECT_EQ(config.TickMilliseconds, 0);
    // The largest unsigned 64-bit value is accepted; one more is refused in the last test.
    EXPECT_EQ(config.Seed, 18446744073709551615u);
    ASSERT_EQ(config.Accounts.size(), 2u) << "given accounts replace the default one";
    EXPECT_EQ(config.Accounts[0].BrokerID, "8888");
    EXPECT_EQ(config.Accounts[0].Balance, 12.5);
    EXPECT_EQ(config.Accounts[1].UserID, "2002");
    EXPECT_EQ(config.Accounts[1].Password, "");
    ASSERT_EQ(config.TradingSpans.size(), 2u);
    // Times become seconds since midnight: 21:00 is 21 * 3600 = 75600. A span may end on the next
    // day, as this one ends at 02:30 = 9000.
    EXPECT_EQ(config.TradingSpans[0].Start, 21 * 3600);
    EXPECT_EQ(config.TradingSpans[0].End, 2 * 3600 + 30 * 60);
    // Seconds may be written too: 10:15:30 is 36000 + 900 + 30 = 36930.
    EXPECT_EQ(config.TradingSpans[1].End, 10 * 3600 + 15 * 60 + 30);
    EXPECT_EQ(config.SettleAt, 15 * 3600 + 30 * 60);
}

TEST(SimCommandLine, TradingHoursGiveThePhaseOfEachTimeOfDay) {
    SimConfig config;
    ASSERT_TRUE(Parse({"--trading-hours", "21:00-02:30,09:00-11:30"}, config));
    // Built from the parsed spans, so what is checked is the path from option text to phase.
    const TradingHours hours(config.TradingSpans);
    const struct {
        int Second;
        char Phase;
    } cases[] = {
        {8 * 3600 + 54 * 60, '6'},  // closed
        {8 * 3600 + 55 * 60, '0'},  // five minutes before the open
        {9 * 3600, '2'},            // continuous
        {11 * 3600 + 30 * 60, '6'}, // a span ends before its end second
        {23 * 3600 + 59 * 60, '2'}, // the night session runs past midnight
        {3600, '2'},
        {2 * 3600 + 30 * 60, '6'},
    };
    // Per the cases: '6' outside every span and at a span's end second, '0' in the five minutes
    // before a span opens, '2' inside one, including after midnight for the night span.
    for (const auto& item : cases) {
        EXPECT_EQ(hours.PhaseAt(item.Second), item.Phase) << item.Second;
    }
    EXPECT_EQ(TradingHours().PhaseAt(3 * 3600), '2') << "no table: always open";
}

TEST(SimCommandLine, RefusesWhatIsNoValidValue) {
    // Out-of-range and non-numeric numbers, a short account, a negative or non-numeric balance, an
    // empty broker or address, and malformed, empty or trailing-comma spans must all fail. So must
    // a minute of 60, a missing value, an unknown option and a stray positional argument.
    const std::vector<std::vector<const char*>> bad = {
        {"--trade-port", "65536"},
        {"--trade-port", "-1"},
        {"--market-port", "12ab"},
        {"--market-port", ""},
        {"--tick-ms", "1.5"},
        {"--tick-ms", "99999999999999999999"},
        {"--seed", "-3"},
        {"--seed", "18446744073709551616"},
        {"--account", "9999:1001:123456"},
        {"--account", "9999:1001:pw:-5"},
        {"--account", ":1001:pw:5"},
        {"--account", "9999:1001:pw:lots"},
        {"--account", "9999:1001:pw:nan"},
        {"--address", ""},
        {"--trading-hours", "09:00"},
        {"--trading-hours", "09:00-09:00"},
        {"--trading-hours", "09:00-24:00"},
        {"--trading-hours", "09:00-10:00,"},
        {"--trading-hours", "9:0x-10:00"},
        {"--settle-at", "15:60"},
        {"--settle-at", "-1:00"},
        {"--trade-port"},
        {"--verbose"},
        {"41205"},
    };
    for (const auto& arguments : bad) {
        // A fresh config each time, so a partial parse of one case cannot leak into the next.
        SimConfig config;
        EXPECT_FALSE(Parse(arguments, config))
            << arguments[0] << " " << (arguments.size() > 1 ? arguments[1] : "");
    }
}
