// The payload writer against the tree it replaces: the same text, byte for
// byte, for every kind of value a record can hold.
#include "NatsPayload.h"
#include "NatsJson.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace Tesmora;
using namespace Tesmora::TradeApi;

namespace {

// Renders a record the old way, by building the nlohmann tree with ToJson and turning it to text
// with PayloadText. Every assertion below compares PayloadWriter's output with this text as whole
// strings, so a difference in a single byte, such as spacing, key order, number digits or
// escaping, fails the test.
template <class Record> std::string Tree(const Record& record) {
    return Gateway::PayloadText(Gateway::ToJson(record));
}

// Zero with both signs, fractions with no short binary form, very small and very large magnitudes,
// the extremes of double, both infinities and NaN. Whatever the tree prints for a value, including
// the non-finite ones, the writer has to print the same.
const std::vector<double> EdgeDoubles = {0.0,
                                         -0.0,
                                         3500.0,
                                         3500.5,
                                         -3500.25,
                                         0.1,
                                         1.0 / 3,
                                         1e-4,
                                         1e-5,
                                         1.5e-7,
                                         123456789012345.0,
                                         1e15,
                                         1e16,
                                         1.2345678901234567e17,
                                         1e21,
                                         1e300,
                                         std::numeric_limits<double>::denorm_min(),
                                         std::numeric_limits<double>::max(),
                                         std::numeric_limits<double>::min(),
                                         std::numeric_limits<double>::lowest(),
                                         std::numeric_limits<double>::infinity(),
                                         -std::numeric_limits<double>::infinity(),
                                         std::numeric_limits<double>::quiet_NaN()};

// The int32 and int64 limits, written as 64-bit values. -2147483647 - 1LL gives the int32 least
// value without negating a literal too large for int. INT64_MIN and INT64_MIN + 1 are both listed,
// so the least value and the value just above it are both compared.
const std::vector<int64_t> EdgeIntegers = {
    0, 1, -1, 7, 2147483647, -2147483647 - 1LL, INT64_MAX, INT64_MIN, INT64_MIN + 1};

// Texts that JSON must escape (quote, backslash, tab, newline, other control bytes), DEL, valid
// multibyte UTF-8, and byte runs that are not valid UTF-8: a truncated sequence, an overlong form
// and a lone 0xff. For invalid input the writer has to produce the same replacement text the tree
// produces.
const std::vector<std::string> EdgeTexts = {"",
                                            "rb2105",
                                            "a\"b",
                                            "back\\slash",
                                            "tab\there",
                                            "line\nend",
                                            "\x01\x1f",
                                            "del\x7f",
                                            "已成交",
                                            "\xd2\xd1\xb3\xc9\xbd\xbb" /* GBK, no UTF-8 */,
                                            "ends in half \xe5\xb7",
                                            "\xc0\x80 overlong",
                                            "ok\xff!"};

} // namespace

TEST(NatsPayload, WriterGivesTheTreesTextForEveryEdgeValue) {
    Gateway::PayloadWriter writer;
    // Default records leave every member unset, so each member goes through the writer's unset
    // path at once.
    EXPECT_EQ(writer.Write(Tick()), Tree(Tick())) << "a tick with nothing set";
    EXPECT_EQ(writer.Write(Order()), Tree(Order()));
    EXPECT_EQ(writer.Write(TradeOrder()), Tree(TradeOrder()));
    for (const double value : EdgeDoubles) {
        Tick tick;
        tick.LastPrice = value;
        // Each value goes into a scalar member and into an array element, so both the writer's
        // plain path and its array path meet every edge value.
        tick.AskPrice[19] = value;
        EXPECT_EQ(writer.Write(tick), Tree(tick)) << value;
        Order order;
        order.Price = value;
        EXPECT_EQ(writer.Write(order), Tree(order)) << value;
    }
    for (const int64_t value : EdgeIntegers) {
        Tick tick;
        tick.Volume = value;
        tick.BidVolume[0] = value;
        // The cast keeps the low 32 bits. 2147483647 stays as it is, -2147483648 becomes the int32
        // least value, INT64_MAX becomes -1 and INT64_MIN becomes 0.
        tick.Status = int32_t(value); // an int32: its own least value is unset
        EXPECT_EQ(writer.Write(tick), Tree(tick)) << value;
        TradeOrder trade;
        trade.Volume = value;
        trade.Direction = int32_t(value);
        EXPECT_EQ(writer.Write(trade), Tree(trade)) << value;
    }
    for (const std::string& text : EdgeTexts) {
        Tick tick;
        tick.InstrumentID = text;
        EXPECT_EQ(writer.Write(tick), Tree(tick)) << text;
        Order order;
        order.StatusMsg = text;
        EXPECT_EQ(writer.Write(order), Tree(order)) << text;
        // The second argument of Write is a text to publish in place of the record's StatusMsg.
        // The expected text is therefore the tree of an untouched Order with only StatusMsg
        // overwritten. Appending "!" keeps the replacement non-empty even for the empty edge text.
        Order replaced;
        const std::string converted = text + "!";
        nlohmann::ordered_json expected = Gateway::ToJson(replaced);
        expected["StatusMsg"] = converted;
        EXPECT_EQ(writer.Write(replaced, &converted), Gateway::PayloadText(expected)) << text;
    }
}

// Any bit pattern a double or an integer may hold, in every member at once.
TEST(NatsPayload, WriterGivesTheTreesTextForRandomRecords) {
    // A fixed seed draws the same records on every run, so a failing round can be reproduced.
    std::mt19937_64 random(20261213);
    auto anyDouble = [&] {
        // Copying raw bits into a double reaches NaNs with any payload, infinities, denormals and
        // every exponent.
        const uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Half of them plain prices, whose digits are the common case.
        return (bits & 1) ? value : double(int64_t(bits % 10000000)) / 100;
    };
    Gateway::PayloadWriter writer;
    for (int round = 0; round < 2000; ++round) {
        Tick tick;
        for (double* member : {&tick.PreClosePrice, &tick.LastPrice, &tick.Turnover, &tick.OpenInterest,
                               &tick.AveragePrice, &tick.SettlementPrice}) {
            *member = anyDouble();
        }
        for (int level = 0; level < Tick::DepthLevels; ++level) {
            tick.BidPrice[level] = anyDouble();
            // The volumes take any 64-bit pattern, negatives included.
            tick.AskVolume[level] = int64_t(random());
        }
        // A random shift of 0 to 63 spreads the magnitudes. A shift of 63 leaves only 0 or -1, and
        // a shift of 0 leaves the full value.
        tick.Volume = int64_t(random()) >> (random() % 64);
        // ASSERT stops at the first round that differs and names it, rather than reporting
        // thousands of follow-on failures.
        ASSERT_EQ(writer.Write(tick), Tree(tick)) << "round " << round;
        TradeOrder trade;
        trade.Price = anyDouble();
        trade.Volume = int64_t(random());
        ASSERT_EQ(writer.Write(trade), Tree(trade)) << "round " << round;
    }
}
