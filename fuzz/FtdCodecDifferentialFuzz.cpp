// Each code path of the zero-run codec against the byte-at-a-time reference:
// the same compressed bytes for any input, and the same expansion (result,
// length and bytes) of any input into a capacity the input's first bytes pick.
#include "FTD/ZeroRunPaths.h"
#include "support/ZeroRunReference.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Tesmora;
using namespace Tesmora::FTD;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<ZeroRunPaths::Path> paths = ZeroRunPaths::Available();
    const std::vector<unsigned char> packed = Testing::ReferenceCompress(data, size);
    size_t capacity = MaxExpandedLength(size);
    if (size >= 2) {
        capacity = (size_t(data[0]) << 8 | data[1]) % (capacity + 1);
    }
    const Testing::ReferenceExpansion expected = Testing::ReferenceExpand(data, size, capacity);
    for (const ZeroRunPaths::Path& path : paths) {
        std::unique_ptr<unsigned char[]> out(new unsigned char[MaxCompressedLength(size)]);
        const size_t length = path.Compress(data, size, out.get());
        if (length != packed.size() || (length > 0 && std::memcmp(out.get(), packed.data(), length) != 0)) {
            std::abort();
        }
        std::unique_ptr<unsigned char[]> expanded(new unsigned char[capacity]);
        size_t expandedLength = 0;
        const ExpandResult result = path.Expand(data, size, expanded.get(), capacity, expandedLength);
        if (result != expected.Result || expandedLength != expected.Out.size() ||
            (expandedLength > 0 && std::memcmp(expanded.get(), expected.Out.data(), expandedLength) != 0)) {
            std::abort();
        }
    }
    return 0;
}
