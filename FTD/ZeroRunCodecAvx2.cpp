// Built with AVX2 enabled; called only where the processor has it.
#include "FTD/ZeroRunBlocks.h"
#include "FTD/ZeroRunPaths.h"

#include <immintrin.h>

namespace Tesmora {
namespace FTD {

namespace {

// A 64-byte block's zero and reserved bytes, a bit each, 32 at a time.
struct Avx2Masks {
    static void Of(const unsigned char* p, uint64_t& zeros, uint64_t& reserved) {
        const __m256i none = _mm256_setzero_si256();
        const __m256i highNibble = _mm256_set1_epi8(static_cast<char>(0xF0));
        const __m256i reservedNibble = _mm256_set1_epi8(static_cast<char>(0xE0));
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const auto bits = [](__m256i flags) { return uint64_t(uint32_t(_mm256_movemask_epi8(flags))); };
        zeros = bits(_mm256_cmpeq_epi8(low, none)) | bits(_mm256_cmpeq_epi8(high, none)) << 32;
        reserved = bits(_mm256_cmpeq_epi8(_mm256_and_si256(low, highNibble), reservedNibble)) |
                   bits(_mm256_cmpeq_epi8(_mm256_and_si256(high, highNibble), reservedNibble)) << 32;
    }
};

} // namespace

namespace ZeroRunPaths {

size_t CompressAvx2(const unsigned char* in, size_t n, unsigned char* out) {
    return CompressBlocks<Avx2Masks>(in, n, out);
}

ExpandResult ExpandAvx2(const unsigned char* in, size_t n, unsigned char* out, size_t capacity,
                        size_t& length) {
    return ExpandBlocks<Avx2Masks>(in, n, out, capacity, length);
}

} // namespace ZeroRunPaths

} // namespace FTD
} // namespace Tesmora
