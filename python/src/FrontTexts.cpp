#include "FrontTexts.h"

#include "TradeApi/ConfigKeys.h"
#include "Utils/GbkToUtf8.h"

#include <algorithm>

namespace Tesmora {
namespace Python {

namespace {

void ToUtf8(std::string& text) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (!ascii) {
        text = Utils::GbkToUtf8(text.c_str());
    }
}

} // namespace

void FrontTextsToUtf8(TradeApi::NotifyParams& notify) {
    for (auto& error : notify.Errors) {
        ToUtf8(error.ProviderMessage);
    }
}

void FrontTextsToUtf8(TradeApi::Order& order) {
    ToUtf8(order.StatusMsg);
}

void FrontTextsToUtf8(TradeApi::Instrument& instrument) {
    ToUtf8(instrument.InstrumentName);
}

void FrontTextsToUtf8(TradeApi::OpenParams& params) {
    const auto name = params.Configs.find(TradeApi::ConfigKey::UserName);
    if (name != params.Configs.end()) {
        ToUtf8(name->second);
    }
}

} // namespace Python
} // namespace Tesmora
