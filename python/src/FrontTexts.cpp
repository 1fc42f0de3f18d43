#include "FrontTexts.h"

#include "TradeApi/ConfigKeys.h"
#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace Tesmora {
namespace Python {

namespace {

// GBK to UTF-8, keeping everything of the text but the bytes that are no
// GBK, each of which becomes U+FFFD: a whole message is never lost for one
// bad byte, as the library's own conversion would lose it.
void ToUtf8(std::string& text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        return;
    }
    const iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == iconv_t(-1)) {
        return;
    }
    std::string utf8;
    utf8.reserve(text.size() * 3 / 2);
    char* in = &text[0];
    size_t inLeft = text.size();
    char buffer[256];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t converted = iconv(cd, &in, &inLeft, &out, &outLeft);
        utf8.append(buffer, size_t(out - buffer));
        if (converted == size_t(-1) && errno != E2BIG) {
            // EILSEQ or EINVAL (a lead byte at the end): that byte is lost.
            utf8 += "\xEF\xBF\xBD";
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    iconv_close(cd);
    text = std::move(utf8);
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
    // The login's texts, which the adapter keeps as the front sent them.
    for (const char* key : {TradeApi::ConfigKey::UserName, TradeApi::ConfigKey::SystemName}) {
        const auto entry = params.Configs.find(key);
        if (entry != params.Configs.end()) {
            ToUtf8(entry->second);
        }
    }
}

} // namespace Python
} // namespace Tesmora
