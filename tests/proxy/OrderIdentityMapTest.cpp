// The day's order identities stay bounded however many inserts the API refuses.
#include "FTD/OrderIdentityMap.h"

#include <gtest/gtest.h>

using Tesmora::FTD::OrderIdentityMap;

TEST(OrderIdentityMap, RefusedInsertsLeaveNothingBehind) {
    OrderIdentityMap map;
    OrderIdentityMap::Entry insert;
    insert.Upstream = {5, 6, ""};
    for (size_t i = 0; i < 3 * OrderIdentityMap::MaxEntries; ++i) {
        insert.Upstream.OrderRef = std::to_string(i);
        map.Forget(map.RememberInsert(insert));
    }
    EXPECT_EQ(map.Size(), 0u);
    EXPECT_LE(map.QueueLength(), 2 * OrderIdentityMap::MaxEntries + 1);
}
