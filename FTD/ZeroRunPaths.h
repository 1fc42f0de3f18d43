#pragma once

#include "FTD/ZeroRunCodec.h"

#include <cstddef>
#include <vector>

namespace Tesmora {
namespace FTD {
namespace ZeroRunPaths {

// One instruction set's build of the codec. CompressZeroRuns and
// ExpandZeroRuns take the best one the processor runs; the tests and the
// fuzz targets hold each against the reference.
struct Path {
    const char* Name;
    size_t (*Compress)(const unsigned char* in, size_t n, unsigned char* out);
    ExpandResult (*Expand)(const unsigned char* in, size_t n, unsigned char* out, size_t capacity,
                           size_t& length);
};

// A word at a time (what the others use for the input's last bytes), SSE2,
// which every x86-64 has, and AVX2 when this processor has it.
std::vector<Path> Available();

size_t CompressWords(const unsigned char* in, size_t n, unsigned char* out);
ExpandResult ExpandWords(const unsigned char* in, size_t n, unsigned char* out, size_t capacity,
                         size_t& length);

size_t CompressSse2(const unsigned char* in, size_t n, unsigned char* out);
ExpandResult ExpandSse2(const unsigned char* in, size_t n, unsigned char* out, size_t capacity,
                        size_t& length);
// Only where the processor has AVX2.
size_t CompressAvx2(const unsigned char* in, size_t n, unsigned char* out);
ExpandResult ExpandAvx2(const unsigned char* in, size_t n, unsigned char* out, size_t capacity,
                        size_t& length);

} // namespace ZeroRunPaths
} // namespace FTD
} // namespace Tesmora
