/*
 * Tests the zero-run codec. CompressZeroRuns writes each run of 1 to 15 zeros as the single byte
 * 0xE0 plus the run length, puts 0xE0 before any literal byte from 0xE0 to 0xEF, and copies every
 * other byte. ExpandZeroRuns reverses this into a buffer of fixed capacity and reports Ok,
 * TrailingEscape or TooLong. Fixed cases pin the encoding and the failure results, and a seeded
 * random sweep checks round trips against MaxCompressedLength. Every path from
 * ZeroRunPaths::Available must also match a byte-at-a-time reference on inputs shaped around block
 * edges.
 */
#include "FTD/ZeroRunCodec.h"
#include "FTD/ZeroRunPaths.h"

#include "FtdTestSupport.h"
#include "support/ZeroRunReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using namespace Tesmora;
using namespace Tesmora::FTD;
using FtdTest::Bytes;

namespace {

Bytes Compressed(const Bytes& in) {
    // Sizes the buffer to the stated bound, then trims it to the length the compressor returns.
    Bytes out(MaxCompressedLength(in.size()));
    out.resize(CompressZeroRuns(in.data(), in.size(), out.data()));
    return out;
}

struct Expansion {
    ExpandResult Result;
    Bytes Out;
};

// Expands into exactly capacity bytes of heap, so that a write or read out of
// bounds shows under AddressSanitizer.
Expansion Expanded(const Bytes& in, size_t capacity) {
    std::unique_ptr<unsigned char[]> input(new unsigned char[in.size()]);
    std::copy(in.begin(), in.end(), input.get());
    std::unique_ptr<unsigned char[]> out(new unsigned char[capacity]);
    size_t length = 0;
    // The expander sets length to the bytes it wrote even when it stops with an error, so Out
    // shows the partial output.
    const ExpandResult result = ExpandZeroRuns(input.get(), in.size(), out.get(), capacity, length);
    return {result, Bytes(out.get(), out.get() + length)};
}

Bytes Zeros(size_t n) {
    return Bytes(n, 0);
}

} // namespace

TEST(ZeroRunCodec, CompressesZeroRunsAndEscapesReservedBytes) {
    struct Case {
        const char* Name;
        Bytes In;
        Bytes Out;
    };
    // A run longer than 15 splits into full 0xEF tokens and one token for the rest: 31 zeros are
    // 15, 15 and 1, giving EF EF E1, while 30 end on a full token with nothing after. In the mixed
    // case, 'A' stays, two zeros become E2, 'B' stays, E3 becomes E0 E3, and the last zero becomes
    // E1.
    const Case cases[] = {
        {"one zero", Zeros(1), {0xE1}},
        {"15 zeros", Zeros(15), {0xEF}},
        {"16 zeros", Zeros(16), {0xEF, 0xE1}},
        {"30 zeros", Zeros(30), {0xEF, 0xEF}},
        {"31 zeros", Zeros(31), {0xEF, 0xEF, 0xE1}},
        {"0xE5 escaped", {0xE5}, {0xE0, 0xE5}},
        {"0xE0 escaped", {0xE0}, {0xE0, 0xE0}},
        {"0xEF escaped", {0xEF}, {0xE0, 0xEF}},
        {"0xF0 unchanged", {0xF0}, {0xF0}},
        {"0xDF unchanged", {0xDF}, {0xDF}},
        {"mixed", {'A', 0, 0, 'B', 0xE3, 0}, {'A', 0xE2, 'B', 0xE0, 0xE3, 0xE1}},
        {"reserved byte after a clean word",
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xE7, 'i'},
         {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0xE0, 0xE7, 'i'}},
        {"zero run across words", FtdTest::Concat({{'x'}, Zeros(20), {'y'}}), {'x', 0xEF, 0xE5, 'y'}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Compressed(c.In), c.Out) << c.Name;
        // Expanding into exactly the input's size shows the output needs no spare room; for the
        // empty case the capacity is zero.
        const Expansion back = Expanded(c.Out, c.In.size());
        EXPECT_EQ(back.Result, ExpandResult::Ok) << c.Name;
        EXPECT_EQ(back.Out, c.In) << c.Name;
    }
}

TEST(ZeroRunCodec, ExpansionGivesBackExactlyWhatWasCompressed) {
    // A fixed seed makes any failing input the same on every run.
    std::mt19937 random(20240105);
    // Byte mixes from typical records (many zeros, some 0xE_ bytes) to noise.
    for (int zeroPercent : {0, 10, 50, 90, 100}) {
        for (int reservedPercent : {0, 10, 50}) {
            for (size_t length : {size_t(0), size_t(1), size_t(7), size_t(8), size_t(9), size_t(63),
                                  size_t(354), size_t(3000)}) {
                Bytes in(length);
                for (unsigned char& b : in) {
                    const int roll = int(random() % 100);
                    // The roll splits 0 to 99 into zero, reserved and random bands. With 90% zeros
                    // and 50% reserved, only rolls 90 to 99 are reserved; with 100% zeros every
                    // byte is zero.
                    if (roll < zeroPercent) {
                        b = 0;
                    } else if (roll < zeroPercent + reservedPercent) {
                        // A byte from 0xE0 to 0xEF, which the compressor must escape.
                        b = static_cast<unsigned char>(0xE0 + random() % 16);
                    } else {
                        b = static_cast<unsigned char>(random());
                    }
                }
                const Bytes packed = Compressed(in);
                // The length bound must hold for every mix, including the escape-heavy ones where
                // a byte takes two.
                ASSERT_LE(packed.size(), MaxCompressedLength(in.size()));
                const Expansion back = Expanded(packed, in.size());
                ASSERT_EQ(back.Result, ExpandResult::Ok);
                ASSERT_EQ(back.Out, in)
                    << "zeros " << zeroPercent << "%, reserved " << reservedPercent << "%, length " << length;
            }
        }
    }
}

TEST(ZeroRunCodec, ExpansionStopsAtTrailingEscapeAndAtCapacity) {
    struct Case {
        const char* Name;
        Bytes In;
        size_t Capacity;
        ExpandResult Result;
        Bytes Out;
    };
    // On TrailingEscape, the bytes before the lone 0xE0 are kept. On TooLong, literals fill the
    // capacity byte by byte, so 20 q into 10 gives 10 q, but a run token that does not fit, 15
    // zeros into 14, writes nothing. A last token that ends exactly at capacity is Ok.
    const Case cases[] = {
        {"escape alone", {0xE0}, 16, ExpandResult::TrailingEscape, {}},
        {"escape at the end", {'A', 'B', 0xE0}, 16, ExpandResult::TrailingEscape, {'A', 'B'}},
        {"escape at the end of a long input", FtdTest::Concat({Bytes(9, 'z'), {0xE0}}), 16,
         ExpandResult::TrailingEscape, Bytes(9, 'z')},
        {"escaped escape is complete", {0xE0, 0xE0}, 16, ExpandResult::Ok, {0xE0}},
        {"run beyond capacity", {0xEF}, 14, ExpandResult::TooLong, {}},
        {"literal beyond capacity", {'A', 'B'}, 1, ExpandResult::TooLong, {'A'}},
        {"escaped byte beyond capacity", {'A', 0xE0, 0xE5}, 1, ExpandResult::TooLong, {'A'}},
        {"words beyond capacity", Bytes(20, 'q'), 10, ExpandResult::TooLong, Bytes(10, 'q')},
        {"exactly at capacity", {0xEF, 'A'}, 16, ExpandResult::Ok, FtdTest::Concat({Zeros(15), {'A'}})},
    };
    for (const Case& c : cases) {
        const Expansion back = Expanded(c.In, c.Capacity);
        EXPECT_EQ(back.Result, c.Result) << c.Name;
        EXPECT_EQ(back.Out, c.Out) << c.Name;
    }
}

// Every code path the processor runs (SSE2, and AVX2 where it has it) gives
// the reference's bytes, over inputs long enough for the 64-byte blocks and
// shaped at their edges: runs across blocks, reserved bytes and escapes at a
// block's last byte, and a capacity that ends inside a block.
TEST(ZeroRunCodec, EveryCodePathMatchesTheByteAtATimeReference) {
    std::mt19937 random(20261213);
    std::vector<Bytes> inputs;
    // Sizes sit on and around multiples of 64, and 15 to 17 bytes past them, so inputs end inside
    // a block, at its end and just after it.
    for (size_t size : {0, 1, 63, 64, 79, 80, 81, 127, 128, 143, 144, 200, 380, 1000}) {
        for (int zeroPercent : {0, 30, 70, 100}) {
            Bytes in(size);
            for (unsigned char& b : in) {
                const int roll = int(random() % 100);
                // About zeroPercent zeros, then about 10% reserved bytes, and random bytes for the
                // rest.
                b = roll < zeroPercent ? 0 : roll < zeroPercent + 10 ? 0xE0 + random() % 16 : random() % 256;
            }
            inputs.push_back(in);
        }
    }
    // Positions 62 to 64 and 78 to 80 put the reserved byte, or the start of a 40-byte run, just
    // before, at and just after offsets 64 and 80.
    for (size_t at : {62, 63, 64, 78, 79, 80}) {
        Bytes edge(200, 'x');
        edge[at] = 0xE0; // reserved at a block's edge, or when compressed, an escape there
        inputs.push_back(edge);
        Bytes run(200, 'x');
        std::fill(run.begin() + long(at), run.begin() + long(at) + 40, 0); // a run across the block's end
        inputs.push_back(run);
    }
    // A 300-zero run spans several blocks and compresses to 20 full tokens.
    inputs.push_back(FtdTest::Concat({{'x'}, Zeros(300), {'y'}}));

    for (const ZeroRunPaths::Path& path : ZeroRunPaths::Available()) {
        SCOPED_TRACE(path.Name);
        for (const Bytes& in : inputs) {
            // Exact-size heap buffers: a read or write past one shows under AddressSanitizer.
            std::unique_ptr<unsigned char[]> input(new unsigned char[in.size()]);
            std::copy(in.begin(), in.end(), input.get());
            std::unique_ptr<unsigned char[]> packed(new unsigned char[MaxCompressedLength(in.size())]);
            const size_t packedLength = path.Compress(input.get(), in.size(), packed.get());
            // The reference fixes the exact encoding, so a path must produce its bytes, not just
            // bytes that expand back to the input.
            const Bytes reference = Testing::ReferenceCompress(in.data(), in.size());
            ASSERT_EQ(Bytes(packed.get(), packed.get() + packedLength), reference) << in.size() << " bytes";

            // The input itself as compressed data too: arbitrary tokens, and
            // capacities from none to more than enough.
            for (const Bytes* data : {&reference, &in}) {
                // Capacities are none, half the input, exactly the input, and data->size() * 15,
                // which is always enough because one byte expands to at most 15 zeros. The raw
                // input used as data may end in a lone escape or decode to more than its own size.
                for (size_t capacity : {size_t(0), in.size() / 2, in.size(), data->size() * 15}) {
                    std::unique_ptr<unsigned char[]> source(new unsigned char[data->size()]);
                    std::copy(data->begin(), data->end(), source.get());
                    std::unique_ptr<unsigned char[]> out(new unsigned char[capacity]);
                    size_t length = 0;
                    const ExpandResult result =
                        path.Expand(source.get(), data->size(), out.get(), capacity, length);
                    const Testing::ReferenceExpansion expected =
                        Testing::ReferenceExpand(data->data(), data->size(), capacity);
                    // Results and partial outputs must match the reference at every capacity, so
                    // each path stops at the same byte on TooLong and TrailingEscape.
                    ASSERT_EQ(result, expected.Result) << data->size() << " bytes into " << capacity;
                    ASSERT_EQ(Bytes(out.get(), out.get() + length), expected.Out)
                        << data->size() << " bytes into " << capacity;
                }
            }
        }
    }
}
