#pragma once

#include "TradeApi/Instrument.h"
#include "TradeApi/NotifyParams.h"
#include "TradeApi/OpenParams.h"
#include "TradeApi/Order.h"

#include <vector>

namespace Tesmora {
namespace Python {

// The texts a front writes in GBK (messages, names), converted to UTF-8 as the
// adapters do when IsUTF8 is set; for adapters opened without it, so that
// Python always receives them as str. Records without such texts pass as
// they are.
void FrontTextsToUtf8(TradeApi::NotifyParams& notify);
void FrontTextsToUtf8(TradeApi::Order& order);
void FrontTextsToUtf8(TradeApi::Instrument& instrument);
void FrontTextsToUtf8(TradeApi::OpenParams& params);

template <typename Record> void FrontTextsToUtf8(Record&) {}

template <typename Record> void FrontTextsToUtf8(std::vector<Record>& records) {
    for (auto& record : records) {
        FrontTextsToUtf8(record);
    }
}

} // namespace Python
} // namespace Tesmora
