/*
 * Checks that Python::FrontTextsToUtf8 rewrites, in place, the GBK texts an order and an open's
 * configuration carry into UTF-8. Each byte it cannot read is lost on its own, and ASCII and empty
 * text pass through unchanged.
 */
#include "FrontTexts.h"

#include "TradeApi/ConfigKeys.h"

#include <gtest/gtest.h>

#include <string>

using namespace Tesmora;

namespace {

// What each unreadable byte becomes in the converted text. Both the bad byte inside and the
// trailing lead byte cases expect it.
const std::string Replacement = "\xEF\xBF\xBD";
const std::string AllTradedGbk = "\xC8\xAB\xB2\xBF\xB3\xC9\xBD\xBB"; // 全部成交
// The text the test expects from converting AllTradedGbk.
const std::string AllTraded = "\xE5\x85\xA8\xE9\x83\xA8\xE6\x88\x90\xE4\xBA\xA4";

} // namespace

// Python gets every front text as str: what is GBK is converted, and a byte
// that is no GBK costs that byte, never the whole text.
TEST(FrontTexts, KeepAllButTheBytesTheyCannotRead) {
    const struct {
        const char* Name;
        std::string Gbk;
        std::string Utf8;
    } cases[] = {
        {"valid", AllTradedGbk, AllTraded},
        {"ascii", "CTP:no such instrument", "CTP:no such instrument"},
        {"bad byte inside", AllTradedGbk.substr(0, 4) + "\xFF" + AllTradedGbk.substr(4),
         AllTraded.substr(0, 6) + Replacement + AllTraded.substr(6)},
        {"lead byte at the end", AllTradedGbk + "\xC8", AllTraded + Replacement},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TradeApi::Order order;
        order.StatusMsg = c.Gbk;
        Python::FrontTextsToUtf8(order);
        EXPECT_EQ(order.StatusMsg, c.Utf8);
    }
    TradeApi::OpenParams params;
    // One entry with a bad tail and one clean entry. This shows the config map is converted entry
    // by entry, each losing only its own unreadable byte.
    params.Configs[TradeApi::ConfigKey::SystemName] = AllTradedGbk + "\xFF";
    params.Configs[TradeApi::ConfigKey::UserName] = AllTradedGbk;
    Python::FrontTextsToUtf8(params);
    EXPECT_EQ(params.Configs[TradeApi::ConfigKey::SystemName], AllTraded + Replacement);
    EXPECT_EQ(params.Configs[TradeApi::ConfigKey::UserName], AllTraded);
}
