/*
 * Tests the two exported factory functions and the objects they return. It checks the shared
 * library's binary shape, read with nm and readelf through popen: exported symbols, SONAME,
 * RUNPATH and needed libraries. It also checks how ITrade and IMarket behave before any connection
 * exists. Each behavioural test attaches a recording listener and compares the whole list of notes
 * (type, result, error codes) with the expected one, so an extra or missing callback also fails.
 * NewTrade and NewMarket pass a null error-code pointer and own the instance through unique_ptr.
 */
#include "TradeApi/TradeApiFactory.h"
#include "support/RecordingListeners.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Tesmora::TradeApi;
using Tesmora::Testing::Note;
using Tesmora::Testing::RecordingMarketListener;
using Tesmora::Testing::RecordingTradeListener;

namespace {

std::unique_ptr<ITrade> NewTrade(const char* path = "") {
    return std::unique_ptr<ITrade>(Tesmora_CreateTradeInstance(path, nullptr));
}

std::unique_ptr<IMarket> NewMarket(const char* path = "") {
    return std::unique_ptr<IMarket>(Tesmora_CreateMarketInstance(path, nullptr));
}

// The lines a binutils command prints about the library; empty if it failed.
std::vector<std::string> ToolLines(const char* tool) {
    // TESMORA_CTP_LIBRARY is a string macro naming the library's path. The tool argument may carry
    // options, as in "nm -D --defined-only".
    const std::string command = std::string(tool) + " " + TESMORA_CTP_LIBRARY;
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return lines;
    }
    char line[1024];
    // A line longer than 1023 characters arrives as several entries. The parsers below only search
    // within one entry at a time.
    while (fgets(line, sizeof line, pipe) != nullptr) {
        lines.emplace_back(line);
    }
    // A nonzero exit status, as when the tool is missing, discards any partial output. The caller
    // then gets an empty list and its ASSERT fails.
    return pclose(pipe) == 0 ? lines : std::vector<std::string>{};
}

// The text between the brackets of the readelf -d line of the given tag.
std::string DynamicEntry(const std::vector<std::string>& lines, const std::string& tag) {
    for (const std::string& line : lines) {
        // The tag is matched with its parentheses, so "(RPATH)" does not match a "(RUNPATH)" line.
        // The value runs from the first '[' to the last ']'.
        if (line.find("(" + tag + ")") != std::string::npos) {
            const size_t open = line.find('[');
            const size_t close = line.rfind(']');
            // If the brackets are missing or reversed, the line is skipped and the search goes on.
            // A tag with no bracketed value therefore yields an empty string.
            if (open != std::string::npos && close > open) {
                return line.substr(open + 1, close - open - 1);
            }
        }
    }
    return "";
}

} // namespace

TEST(Factory, OnlyTheTwoFactoriesAreExported) {
    // Each nm line is read as address, type letter and name. A line with fewer fields leaves name
    // empty and is skipped.
    const std::vector<std::string> lines = ToolLines("nm -D --defined-only");
    ASSERT_FALSE(lines.empty());
    std::set<std::string> symbols;
    for (const std::string& line : lines) {
        std::istringstream fields(line);
        std::string address, type, name;
        fields >> address >> type >> name;
        if (!name.empty()) {
            symbols.insert(name);
        }
    }
    // Comparing whole sets means an extra exported symbol fails the test, not only a missing
    // factory.
    EXPECT_EQ(symbols,
              (std::set<std::string>{"Tesmora_CreateMarketInstance", "Tesmora_CreateTradeInstance"}));
}

// A host links or loads libtesmora_ctp.so.1, and the library finds the CTP
// client libraries beside itself before the loader path.
TEST(Factory, LibraryCarriesItsSonameAndLooksBesideItselfFirst) {
    const std::vector<std::string> lines = ToolLines("readelf -d");
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(DynamicEntry(lines, "SONAME"), "libtesmora_ctp.so.1");
    const std::string runpath = DynamicEntry(lines, "RUNPATH");
    // Only the first colon-separated RUNPATH entry is compared, so $ORIGIN must come first. Later
    // entries may follow.
    EXPECT_EQ(runpath.substr(0, runpath.find(':')), "$ORIGIN") << runpath;
    EXPECT_EQ(DynamicEntry(lines, "RPATH"), "") << "RUNPATH, so that LD_LIBRARY_PATH still applies";
}

// Whatever the programs around it use (NATS, JSON), the library needs only the
// CTP client libraries and the C and C++ runtimes (and a sanitizer's).
TEST(Factory, LibraryNeedsOnlyTheCtpClientsAndTheRuntime) {
    const std::vector<std::string> lines = ToolLines("readelf -d");
    ASSERT_FALSE(lines.empty());
    const char* const allowed[] = {"thosttraderapi_se.so",
                                   "thostmduserapi_se.so",
                                   "libstdc++.so",
                                   "libgcc_s.so",
                                   "libc.so",
                                   "libm.so",
                                   "libcrypt.so", // the proxies' users file
                                   "ld-linux",
                                   "libasan.so",
                                   "libubsan.so",
                                   "libtsan.so"};
    size_t needed = 0;
    for (const std::string& line : lines) {
        if (line.find("(NEEDED)") == std::string::npos) {
            continue;
        }
        ++needed;
        // The name keeps the closing ']', which does no harm because only prefixes are compared.
        const std::string name = line.substr(line.find('[') + 1);
        bool known = false;
        for (const char* prefix : allowed) {
            // rfind(prefix, 0) == 0 is a starts-with test, so a versioned name such as
            // libstdc++.so.6 matches its prefix.
            known = known || name.rfind(prefix, 0) == 0;
        }
        EXPECT_TRUE(known) << name;
    }
    // Requiring at least two NEEDED entries stops the loop from passing with nothing checked when
    // the output has no NEEDED lines.
    EXPECT_GE(needed, 2u);
}

TEST(Factory, FactoriesNeverWriteTheErrorCode) {
    // A sentinel value shows whether either factory wrote to the out-parameter.
    int errorCode = 12345;
    std::unique_ptr<ITrade> trade(Tesmora_CreateTradeInstance("", &errorCode));
    std::unique_ptr<IMarket> market(Tesmora_CreateMarketInstance("", &errorCode));
    EXPECT_EQ(errorCode, 12345);
    EXPECT_FALSE(trade->IsOpened());
    EXPECT_FALSE(market->IsOpened());
}

TEST(Factory, NullPathIsTakenAsEmpty) {
    auto trade = NewTrade(nullptr);
    auto market = NewMarket(nullptr);
    ASSERT_NE(trade, nullptr);
    ASSERT_NE(market, nullptr);
    EXPECT_FALSE(trade->IsOpened());
}

TEST(Factory, GetVersionGivesTheThreeStrings) {
    auto trade = NewTrade();
    auto market = NewMarket();
    struct Case {
        int Type;
        const char* Expected;
    };
    const Case cases[] = {
        {-1, "Tesmora.TradeApi.180302"},
        {1, "CTP 6.3.15_20190220"},
        {0, "Quillmark 3.0.1905.0914"},
        {7, "Quillmark 3.0.1905.0914"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(trade->GetVersion(c.Type), c.Expected);
        EXPECT_STREQ(market->GetVersion(c.Type), c.Expected);
    }
}

TEST(Factory, OpenWithNothingReportsAllFourMissingValuesInOneNotification) {
    auto trade = NewTrade();
    auto market = NewMarket();
    RecordingTradeListener tradeListener;
    RecordingMarketListener marketListener;
    trade->SetListener(&tradeListener);
    market->SetListener(&marketListener);

    trade->Open(OpenParams());
    market->Open(OpenParams());

    // All four empty required fields are gathered, in this order, into one Failed Open note rather
    // than stopping at the first.
    const std::vector<Note> expected = {{NotifyType::Open,
                                         NotifyResult::Failed,
                                         {"ErrHostAddress", "ErrBrokerID", "ErrUserID", "ErrPassword"}}};
    EXPECT_EQ(tradeListener.Notes(), expected);
    EXPECT_EQ(marketListener.Notes(), expected);
    EXPECT_FALSE(trade->IsOpened());
    EXPECT_FALSE(market->IsOpened());
}

TEST(Factory, OpenValidatesOnlyEmptinessAndKeepsACopy) {
    auto trade = NewTrade();
    RecordingTradeListener listener;
    trade->SetListener(&listener);
    OpenParams params;
    params.UserID = "1001";
    params.HostAddress = "127.0.0.1:1";
    // Only emptiness is checked, so this address and Proxy.Port value raise no error. BrokerID and
    // Password are reported because they are the two left empty.
    params.Configs["Proxy.Port"] = "0";
    params.AuxFlag = false;
    trade->Open(params);

    const std::vector<Note> expected = {
        {NotifyType::Open, NotifyResult::Failed, {"ErrBrokerID", "ErrPassword"}}};
    EXPECT_EQ(listener.Notes(), expected);
    const OpenParams& stored = trade->GetOpenParams();
    EXPECT_EQ(stored.UserID, "1001");
    EXPECT_EQ(stored.HostAddress, "127.0.0.1:1");
    EXPECT_EQ(stored.Configs.at("Proxy.Port"), "0");
    EXPECT_FALSE(stored.AuxFlag);
    // Changing the caller's struct after Open leaves the stored copy as it was.
    params.UserID = "changed";
    EXPECT_EQ(trade->GetOpenParams().UserID, "1001");
}

TEST(Factory, SecondOpenIsRefusedEvenAfterAFailedOne) {
    auto trade = NewTrade();
    RecordingTradeListener listener;
    trade->SetListener(&listener);
    // The first Open fails validation, yet the object still counts as opened once. The second gets
    // ErrAlreadyOpened instead of a fresh validation.
    trade->Open(OpenParams());
    trade->Open(OpenParams());
    const auto notes = listener.Notes();
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[1], (Note{NotifyType::Open, NotifyResult::Failed, {"ErrAlreadyOpened"}}));
}

TEST(Factory, CloseAfterAFailedOpenDisconnectsAndClosesWithoutLogout) {
    auto market = NewMarket();
    RecordingMarketListener listener;
    market->SetListener(&listener);
    market->Open(OpenParams());
    // The first Close after a failed Open still gives a successful Disconnect and then a
    // successful Close, with no logout note. The second Close fails with ErrAlreadyClosed.
    market->Close();
    market->Close();
    const std::vector<Note> expected = {
        {NotifyType::Open,
         NotifyResult::Failed,
         {"ErrHostAddress", "ErrBrokerID", "ErrUserID", "ErrPassword"}},
        {NotifyType::Disconnect, NotifyResult::Success, {}},
        {NotifyType::Close, NotifyResult::Success, {}},
        {NotifyType::Close, NotifyResult::Failed, {"ErrAlreadyClosed"}},
    };
    EXPECT_EQ(listener.Notes(), expected);
}

TEST(Factory, RequestsBeforeOpenAreRefused) {
    auto trade = NewTrade();
    auto market = NewMarket();
    RecordingTradeListener tradeListener;
    RecordingMarketListener marketListener;
    trade->SetListener(&tradeListener);
    market->SetListener(&marketListener);
    Order order;
    // A default-constructed Order is refused with ErrNotOpened alone, with no errors about its
    // fields.
    trade->OrderAction(order);
    trade->QueryOrder(QueryParams());
    trade->QueryAccount(QueryParams());
    market->Subscribe(QueryParams());
    market->Unsubscribe(QueryParams());
    const std::vector<Note> tradeExpected = {
        {NotifyType::OrderAction, NotifyResult::Failed, {"ErrNotOpened"}},
        {NotifyType::QueryOrder, NotifyResult::Failed, {"ErrNotOpened"}},
        {NotifyType::QueryAccount, NotifyResult::Failed, {"ErrNotOpened"}},
    };
    const std::vector<Note> marketExpected = {
        {NotifyType::Subscribe, NotifyResult::Failed, {"ErrNotOpened"}},
        {NotifyType::Unsubscribe, NotifyResult::Failed, {"ErrNotOpened"}},
    };
    EXPECT_EQ(tradeListener.Notes(), tradeExpected);
    EXPECT_EQ(marketListener.Notes(), marketExpected);
}

TEST(Factory, NullListenerRunsWithoutCallbacks) {
    auto trade = NewTrade();
    RecordingTradeListener listener;
    trade->SetListener(&listener);
    // Setting null replaces the earlier listener, so the recorder sees none of the failures that
    // follow. No call fails for lack of a listener.
    trade->SetListener(nullptr);
    trade->Open(OpenParams());
    trade->Open(OpenParams());
    trade->Close();
    Order order;
    trade->OrderAction(order);
    EXPECT_TRUE(listener.Notes().empty());
}
