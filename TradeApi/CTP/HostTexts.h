#pragma once

#include "TradeApi/CTP/CTPConversions.h"
#include "TradeApi/Instrument.h"
#include "TradeApi/Order.h"

#include <string>
#include <utility>
#include <vector>

namespace Tesmora {
namespace TradeApi {

// The free text of a record, which fronts send in GBK; null for records
// without one.
inline std::string* FreeTextOf(Order& order) {
    return &order.StatusMsg;
}
inline std::string* FreeTextOf(Instrument& instrument) {
    return &instrument.InstrumentName;
}
template <class Record> std::string* FreeTextOf(Record&) {
    return nullptr;
}

// The host may read texts in UTF-8 while the proxy passes the front's bytes on,
// since converting back could not restore what GbkToUtf8 drops. Records are
// converted with their texts as the front sent them; for the length of
// `toHost` they read in the host's form (`utf8`: the adapter's IsUTF8).
template <class Record, class Call>
void WithHostTexts(std::vector<Record>& records, bool utf8, Call&& toHost) {
    if (!utf8) {
        toHost();
        return;
    }
    std::vector<std::string> front;
    for (Record& record : records) {
        if (std::string* text = FreeTextOf(record)) {
            front.push_back(std::move(*text));
            *text = ConvertFreeText(front.back().c_str(), true);
        }
    }
    toHost();
    size_t next = 0;
    for (Record& record : records) {
        if (std::string* text = FreeTextOf(record)) {
            *text = std::move(front[next++]);
        }
    }
}

template <class Record, class Call> void WithHostTexts(Record& record, bool utf8, Call&& toHost) {
    std::string* text = FreeTextOf(record);
    if (!utf8 || text == nullptr) {
        toHost();
        return;
    }
    std::string front = std::move(*text);
    *text = ConvertFreeText(front.c_str(), true);
    toHost();
    *text = std::move(front);
}

} // namespace TradeApi
} // namespace Tesmora
