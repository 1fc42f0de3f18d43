#pragma once

#include "TradeApi/Order.h"
#include "TradeApi/Tick.h"
#include "TradeApi/TradeOrder.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Tesmora {
namespace Gateway {

// Writes the JSON payloads published on NATS straight into a buffer kept from
// one payload to the next: the text PayloadText(ToJson(record)) gives, byte for
// byte, without building the tree (a tick's tree costs some hundred
// allocations). Numbers go through the same shortest round-trip formatting as
// the tree's dump; a text that is anything but printable ASCII is escaped by
// the tree's own serializer, invalid UTF-8 becoming U+FFFD.
//
// Not thread-safe: one writer per publishing thread. A view it returns holds
// until its next Write.
class PayloadWriter {
public:
    std::string_view Write(const TradeApi::Tick& tick);
    // `statusMsg`, when given, is written in place of the order's own
    // (its text converted from GBK).
    std::string_view Write(const TradeApi::Order& order, const std::string* statusMsg = nullptr);
    std::string_view Write(const TradeApi::TradeOrder& trade);

private:
    // Room for n more bytes at the end of what is written.
    char* Room(size_t n);
    void Append(std::string_view text);
    // `separatedName` is `,"Name":`; the first member's comma becomes the brace.
    void Key(std::string_view separatedName) { Append(separatedName); }
    void Value(double value);
    // Each integer type marks unset with its own least value.
    template <class Int> void Integer(Int value);
    void Value(int64_t value) { Integer(value); }
    void Value(int32_t value) { Integer(value); }
    void Value(const std::string& value);
    template <class T, size_t N> void Value(const T (&values)[N]);
    std::string_view Finish();

    std::vector<char> Data; // grows to the largest payload, then stays
    size_t Size = 0;
};

} // namespace Gateway
} // namespace Tesmora
