/*
 * Picks, once per process, which instruction-set build of the zero-run codec CompressZeroRuns and
 * ExpandZeroRuns call, and exposes each build as a ZeroRunPaths entry. The SSE2 and AVX2 builds
 * hand a per-block mask producer to CompressBlocks and ExpandBlocks. The word build adapts
 * FTD::CompressWords and FTD::ExpandWords from lengths to pointer ranges. The AVX2 functions are
 * reached only after HaveAvx2 reports the processor has it.
 */
#include "FTD/ZeroRunCodec.h"

#include "FTD/ZeroRunBlocks.h"
#include "FTD/ZeroRunPaths.h"

namespace Tesmora {
namespace FTD {

namespace {

// A 64-byte block's zero and reserved bytes, a bit each, sixteen at a time.
struct Sse2Masks {
    // Bit i of each mask stands for byte i of the block: part k's 16 movemask bits land at bits
    // 16k to 16k+15, so byte 37 (part 2, lane 5) sets bit 37. A byte is marked reserved when its
    // top four bits are 1110, that is 0xE0 through 0xEF.
    static void Of(const unsigned char* p, uint64_t& zeros, uint64_t& reserved) {
        const __m128i none = _mm_setzero_si128();
        const __m128i highNibble = _mm_set1_epi8(static_cast<char>(0xF0));
        const __m128i reservedNibble = _mm_set1_epi8(static_cast<char>(0xE0));
        uint64_t z = 0;
        uint64_t r = 0;
        for (int part = 0; part < 4; ++part) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * part));
            const auto bits = [](__m128i flags) { return uint64_t(uint32_t(_mm_movemask_epi8(flags))); };
            z |= bits(_mm_cmpeq_epi8(v, none)) << (16 * part);
            r |= bits(_mm_cmpeq_epi8(_mm_and_si128(v, highNibble), reservedNibble)) << (16 * part);
        }
        zeros = z;
        reserved = r;
    }
};

bool HaveAvx2() {
    return __builtin_cpu_supports("avx2");
}

} // namespace

namespace ZeroRunPaths {

size_t CompressWords(const unsigned char* in, size_t n, unsigned char* out) {
    // The word build returns where its output ends; the distance from out is the compressed
    // length.
    return size_t(FTD::CompressWords(in, in + n, out) - out);
}

ExpandResult ExpandWords(const unsigned char* in, size_t n, unsigned char* out, size_t capacity,
                         size_t& length) {
    unsigned char* written = out;
    const ExpandResult result = FTD::ExpandWords(in, in + n, out, out + capacity, written);
    // The word build advances written from out, and length is set from it whatever result reports.
    length = size_t(written - out);
    return result;
}

size_t CompressSse2(const unsigned char* in, size_t n, unsigned char* out) {
    return CompressBlocks<Sse2Masks>(in, n, out);
}

ExpandResult ExpandSse2(const unsigned char* in, size_t n, unsigned char* out, size_t capacity,
                        size_t& length) {
    return ExpandBlocks<Sse2Masks>(in, n, out, capacity, length);
}

std::vector<Path> Available() {
    // Words and SSE2 are always listed; AVX2 is added only when the processor reports it.
    std::vector<Path> paths = {{"words", &CompressWords, &ExpandWords}, {"SSE2", &CompressSse2, &ExpandSse2}};
    if (HaveAvx2()) {
        paths.push_back({"AVX2", &CompressAvx2, &ExpandAvx2});
    }
    return paths;
}

} // namespace ZeroRunPaths

size_t CompressZeroRuns(const unsigned char* in, size_t n, unsigned char* out) {
    // As a function-local static, the processor check and choice run once, on the first call, and
    // later calls reuse that choice.
    static const auto compress = HaveAvx2() ? &ZeroRunPaths::CompressAvx2 : &ZeroRunPaths::CompressSse2;
    return compress(in, n, out);
}

ExpandResult ExpandZeroRuns(const unsigned char* in, size_t n, unsigned char* out, size_t capacity,
                            size_t& length) {
    static const auto expand = HaveAvx2() ? &ZeroRunPaths::ExpandAvx2 : &ZeroRunPaths::ExpandSse2;
    return expand(in, n, out, capacity, length);
}

} // namespace FTD
} // namespace Tesmora
