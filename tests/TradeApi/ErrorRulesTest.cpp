/*
 * Checks how provider return values and local codes become ErrorInfo values, and checks the fixed
 * table of error-code names. RefusedRequestError and ResponseError turn a number into a code name
 * and keep the number as text. LocalError carries a code alone.
 */
#include "TradeApi/ErrorRules.h"
#include "TradeApi/ErrorCodes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace Tesmora::TradeApi;

// Only -1, -2 and -3 have names of their own. Both -4 and 7 fall back to ErrUndefined, and
// ProviderCode holds the number as text in every case.
TEST(ErrorRules, RefusedRequestsMapThroughTheReturnCodeTable) {
    struct Case {
        int Value;
        const char* Code;
        const char* ProviderCode;
    };
    const Case cases[] = {
        {-1, "ErrNetwork", "-1"},         {-2, "ErrTooManyUnhandledReqs", "-2"},
        {-3, "ErrTooManyRequests", "-3"}, {-4, "ErrUndefined", "-4"},
        {7, "ErrUndefined", "7"},
    };
    for (const Case& c : cases) {
        const ErrorInfo error = RefusedRequestError(c.Value);
        EXPECT_EQ(error.Code, c.Code);
        EXPECT_EQ(error.ProviderCode, c.ProviderCode);
        EXPECT_EQ(error.ProviderMessage, "");
    }
}

TEST(ErrorRules, ResponseErrorKeepsNumberAndMessage) {
    const ErrorInfo error = ResponseError(3, "message");
    EXPECT_EQ(error.Code, "ErrUndefined");
    EXPECT_EQ(error.ProviderCode, "3");
    EXPECT_EQ(error.ProviderMessage, "message");
    // An empty message does not change the number mapping: -3 still gives ErrTooManyRequests, as
    // in the refused-request table.
    EXPECT_EQ(ResponseError(-3, "").Code, "ErrTooManyRequests");
}

TEST(ErrorRules, LocalErrorHasOnlyTheCode) {
    const ErrorInfo error = LocalError(ErrorCode::ErrNotOpened);
    EXPECT_EQ(error.Code, "ErrNotOpened");
    EXPECT_EQ(error.ProviderCode, "");
    EXPECT_EQ(error.ProviderMessage, "");
}

TEST(ErrorRules, VocabularyIsCompleteUniqueAndInDeclaredOrder) {
    // This ASSERT stops the test before the fixed indexes below are read if the count differs.
    ASSERT_EQ(ErrorCodeCount, 86u);
    EXPECT_STREQ(AllErrorCodes[0], "ErrUndefined");
    EXPECT_STREQ(AllErrorCodes[1], "ErrNullResponce");
    EXPECT_STREQ(AllErrorCodes[8], "ErrNotOpened");
    EXPECT_STREQ(AllErrorCodes[73], "ErrIncorrectAuthorizationInformation");
    EXPECT_STREQ(AllErrorCodes[74], "ErrProxyConfig"); // the library's own, appended
    EXPECT_STREQ(AllErrorCodes[75], "ErrQueryTimeout");
    EXPECT_STREQ(AllErrorCodes[ErrorCodeCount - 1], "ErrRiskNotReady");
    // Building a set from the whole array and comparing its size with the count catches any
    // duplicate name.
    std::set<std::string> unique(std::begin(AllErrorCodes), std::end(AllErrorCodes));
    EXPECT_EQ(unique.size(), ErrorCodeCount);
}
