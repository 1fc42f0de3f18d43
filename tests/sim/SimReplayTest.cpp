// The market replayed from a file of recorded ticks: subscribers get exactly
// its ticks, and orders trade against the replayed book.
#include "sim/SimClients.h"
#include "support/TempFolder.h"

#include <cfloat>
#include <fstream>
#include <stdexcept>

using namespace Tesmora;
using namespace Tesmora::Testing;

namespace {

// Columns in any order, empty cells, a column a front's record does not carry
// (Status), and a time with tenths.
constexpr char Recorded[] = "UpdateTime,InstrumentID,LastPrice,Volume,BidPrice1,BidVolume1,AskPrice1,"
                            "AskVolume1,AskPrice2,AskVolume2,Status\n"
                            "09:00:00.500,rb2105,3500,10,3499,5,3501,4,3502,6,2\n"
                            "09:00:01,cu2106,68000,3,67990,2,68010,1,,,\n"
                            "09:00:01.2,rb2105,3502,15,3501,7,3503,2,3504,9,\n";

// Fixture that writes a tick file into a temporary folder and builds a test config that replays
// it.
class SimReplay : public ::testing::Test {
protected:
    std::string Write(const std::string& text) {
        // One fixed name, so within one test each Write replaces the file the previous one wrote.
        const std::string path = Folder.Path() + "/ticks.csv";
        // The temporary stream is flushed and closed at the end of this statement, so the file is
        // complete before SimFront reads it.
        std::ofstream(path) << text;
        return path;
    }

    Sim::SimConfig Config(const std::string& text) {
        Sim::SimConfig config = TestConfig();
        // The file is read by the SimFront constructor, which is why a bad file throws there
        // rather than from Start.
        config.ReplayFile = Write(text);
        return config;
    }

    TempFolder Folder;
};

} // namespace

TEST_F(SimReplay, SubscribersGetExactlyTheRecordedTicksAndOrdersTradeAgainstThem) {
    Sim::SimFront front(Config(Recorded));
    ASSERT_TRUE(front.Start());
    MdClient market(front.MarketPort());
    char rb[] = "rb2105";
    char cu[] = "cu2106";
    char* ids[] = {rb, cu};
    ASSERT_EQ(market.Api->SubscribeMarketData(ids, 2), 0);
    // Subscribing gives one snapshot per instrument before any replay. Its asks are empty, price
    // DBL_MAX and volume 0, because no recorded row has been applied yet.
    ASSERT_TRUE(market.Spi.WaitForCount("OnRtnDepthMarketData", 2)); // the snapshots: nothing traded yet
    const auto snapshots = market.Ticks();
    for (const auto& snapshot : snapshots) {
        EXPECT_EQ(snapshot.AskVolume1, 0);
        EXPECT_EQ(snapshot.AskPrice1, DBL_MAX);
    }
    // The order of the two snapshots is not relied on, so the rb2105 one is picked by name.
    const auto& rbSnapshot = std::string(snapshots[0].InstrumentID) == "rb2105" ? snapshots[0] : snapshots[1];
    EXPECT_LT(rbSnapshot.UpperLimitPrice, DBL_MAX);

    // Each Tick replays the next row in file order, so rows one to three arrive as three pushes.
    for (int step = 0; step < 4; ++step) { // the fourth finds nothing left to replay
        front.Tick();
    }
    ASSERT_TRUE(market.Spi.WaitForCount("OnRtnDepthMarketData", 5));
    auto ticks = market.Ticks();
    // Dropping the two snapshots makes index 0 the first replayed row.
    ticks.erase(ticks.begin(), ticks.begin() + 2);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_STREQ(ticks[0].InstrumentID, "rb2105");
    // 09:00:00.500 is split into UpdateTime 09:00:00 and UpdateMillisec 500. Below, 09:00:01.2
    // gives 200, its tenths digit scaled to milliseconds.
    EXPECT_STREQ(ticks[0].UpdateTime, "09:00:00");
    EXPECT_EQ(ticks[0].UpdateMillisec, 500);
    EXPECT_EQ(ticks[0].LastPrice, 3500);
    EXPECT_EQ(ticks[0].Volume, 10);
    EXPECT_EQ(ticks[0].AskPrice2, 3502);
    EXPECT_EQ(ticks[0].AskVolume2, 6);
    EXPECT_EQ(ticks[0].AskPrice3, DBL_MAX) << "a level the file does not have is empty";
    EXPECT_EQ(ticks[0].UpperLimitPrice, rbSnapshot.UpperLimitPrice) << "the instrument's static prices stay";
    EXPECT_STREQ(ticks[1].InstrumentID, "cu2106");
    EXPECT_EQ(ticks[1].AskPrice2, DBL_MAX) << "an empty cell leaves its member unset";
    EXPECT_EQ(ticks[1].AskVolume1, 1);
    EXPECT_STREQ(ticks[2].InstrumentID, "rb2105");
    EXPECT_EQ(ticks[2].UpdateMillisec, 200);
    EXPECT_EQ(ticks[2].BidPrice1, 3501);
    EXPECT_EQ(ticks[2].AskVolume2, 9);

    // The replayed book: a buy at the second ask takes both levels at their prices.
    TraderClient trader(front.TradePort());
    trader.LoginOrFail("1001", "123456");
    // The last rb2105 row offers 2 at 3503 and 9 at 3504. A limit of 3504 for 5 lots therefore
    // fills 2 at 3503, then 3 at 3504.
    trader.Insert(trader.Order("rb2105", THOST_FTDC_D_Buy, THOST_FTDC_OF_Open, 3504, 5));
    trader.WaitForStatus("1", THOST_FTDC_OST_AllTraded);
    ASSERT_TRUE(Eventually([&] { return trader.TradeReturns("1").size() == 2; }));
    EXPECT_EQ(trader.TradeReturns("1")[0].Price, 3503);
    EXPECT_EQ(trader.TradeReturns("1")[0].Volume, 2);
    EXPECT_EQ(trader.TradeReturns("1")[1].Price, 3504);
    EXPECT_EQ(trader.TradeReturns("1")[1].Volume, 3);
}

TEST_F(SimReplay, AFileItCannotReadStopsTheFrontWithItsLine) {
    struct Case {
        const char* Text;
        const char* Says;
    };
    const Case cases[] = {
        {"", "line 1: no header"},
        {"InstrumentID,LastPrice\nrb2105,1\n", "no InstrumentID or no UpdateTime"},
        {"InstrumentID,UpdateTime\n", "no tick"},
        {"InstrumentID,UpdateTime\nzz9999,09:00:00\n", "line 2: 'zz9999' is no instrument"},
        {"InstrumentID,UpdateTime,LastPrice\nrb2105,09:00:00,abc\n", "line 2: 'abc' is no number"},
        {"InstrumentID,UpdateTime\nrb2105,9:00\n", "is no time"},
        {"InstrumentID,UpdateTime,AskVolume1\nrb2105,09:00:00,-1\n", "is no volume"},
        {"InstrumentID,UpdateTime\nrb2105,09:00:00,1\n", "3 cells for 2 columns"},
    };
    for (const Case& c : cases) {
        try {
            // The constructor reads the file, so a bad one throws before Start; reaching the next
            // line means the text was accepted.
            Sim::SimFront front(Config(c.Text));
            ADD_FAILURE() << "accepted: " << c.Text;
        } catch (const std::runtime_error& error) {
            // A substring match, so the message may say more than the case names.
            EXPECT_NE(std::string(error.what()).find(c.Says), std::string::npos) << error.what();
        }
    }
}
