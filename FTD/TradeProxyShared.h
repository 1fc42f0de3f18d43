#pragma once

#include "FTD/OrderIdentityMap.h"
#include "FTD/WireRecords.h"
#include "Utils/SlimLock.h"

#include <atomic>
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Tesmora {
namespace FTD {

// What every session of one trade proxy shares for the life of the gateway:
// the day's order identities, the numbering of the downstream sessions and the
// instrument statuses the front pushed. Any thread.
class TradeProxyShared {
public:
    OrderIdentityMap Identities;

    // A SessionID of a downstream connection's own. Fronts count their
    // sessions up from small numbers; these count down from the top of the
    // int32 range, where a front's are unlikely to be, and skip the gateway's
    // own upstream session.
    int32_t TakeSessionID(int32_t upstreamSessionID) {
        for (;;) {
            const int32_t id = NextSessionID.fetch_sub(1);
            if (id != upstreamSessionID && id > 0) {
                return id;
            }
            if (id <= 0) {
                NextSessionID.store(INT32_MAX); // two billion connections later
            }
        }
    }

    // The latest status of each instrument, pushed to every session after its login.
    void SetStatus(const InstrumentStatusField& status) {
        Utils::SlimLockGuard guard(StatusLock);
        Statuses[status.InstrumentID] = status;
    }
    std::vector<InstrumentStatusField> CurrentStatuses() const {
        Utils::SlimLockGuard guard(StatusLock);
        std::vector<InstrumentStatusField> statuses;
        statuses.reserve(Statuses.size());
        for (const auto& entry : Statuses) {
            statuses.push_back(entry.second);
        }
        return statuses;
    }

private:
    std::atomic<int32_t> NextSessionID{INT32_MAX};
    mutable Utils::SlimLock StatusLock;
    std::map<std::string, InstrumentStatusField> Statuses; // by instrument, guarded by StatusLock
};

} // namespace FTD
} // namespace Tesmora
