#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <vector>

namespace Tesmora {
namespace NetApi {

// Bytes waiting to be written, kept in fixed-size blocks that are reused, so
// that a stream of sends neither allocates per call nor hands the kernel one
// small buffer per call. Not thread-safe: its owner guards it.
//
// Blocks are mapped from the system one by one rather than taken from the
// heap: a queue that grew to its bound behind a stalled client goes back to
// the system the moment its blocks are freed, whichever thread allocated them
// and whatever the heap holds above them.
class SendBuffer {
public:
    static constexpr size_t BlockSize = 64 * 1024;

    struct Unmap {
        void operator()(unsigned char* data) const;
    };
    struct Block {
        std::unique_ptr<unsigned char, Unmap> Data;
        size_t Used = 0;
    };

    // Copies the bytes after everything appended before.
    void Append(const unsigned char* data, size_t length);
    // Moves up to `maxBlocks` of the oldest blocks, the partly filled last one
    // included, to `out`; appends then start a fresh block.
    void TakeForWrite(std::deque<Block>& out, size_t maxBlocks);
    // Returns a written block for reuse.
    void Recycle(Block&& block);
    void Clear();

    size_t Bytes() const { return QueuedBytes; }
    bool Empty() const { return QueuedBytes == 0; }

private:
    Block NewBlock();

    std::deque<Block> Queue;
    std::vector<Block> Spare;
    size_t QueuedBytes = 0;
};

} // namespace NetApi
} // namespace Tesmora
