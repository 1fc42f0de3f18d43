/*
 * Queues send bytes in fixed-size mapped blocks. Append fills the tail block and opens another
 * when it is full. TakeForWrite moves the oldest blocks out to the writer. Recycle and Clear keep
 * blocks on a spare list, up to MaxSpareBlocks of them, and NewBlock draws on that list before
 * mapping a fresh block.
 */
#include "NetApi/SendBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <sys/mman.h>

namespace Tesmora {
namespace NetApi {

namespace {

// Spare blocks kept for reuse; beyond this a written block is freed.
constexpr size_t MaxSpareBlocks = 16;

} // namespace

void SendBuffer::Unmap::operator()(unsigned char* data) const {
    ::munmap(data, BlockSize);
}

SendBuffer::Block SendBuffer::NewBlock() {
    if (!Spare.empty()) {
        Block block = std::move(Spare.back());
        Spare.pop_back();
        return block;
    }
    void* memory = ::mmap(nullptr, BlockSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        // A failed mapping is reported like a failed heap allocation.
        throw std::bad_alloc();
    }
    Block block;
    block.Data.reset(static_cast<unsigned char*>(memory));
    return block;
}

void SendBuffer::Append(const unsigned char* data, size_t length) {
    QueuedBytes += length;
    while (length > 0) {
        if (Queue.empty() || Queue.back().Used == BlockSize) {
            Queue.push_back(NewBlock());
        }
        Block& tail = Queue.back();
        // With Used at 60000 of 65536 and 10000 bytes to add, 5536 go here and the next pass gets
        // a block for the other 4464.
        const size_t part = std::min(length, BlockSize - tail.Used);
        std::memcpy(tail.Data.get() + tail.Used, data, part);
        tail.Used += part;
        data += part;
        length -= part;
    }
}

void SendBuffer::TakeForWrite(std::deque<Block>& out, size_t maxBlocks) {
    for (size_t taken = 0; taken < maxBlocks && !Queue.empty(); ++taken) {
        // QueuedBytes falls by each block's Used, so taking every block, the partial last one too,
        // brings it to zero.
        QueuedBytes -= Queue.front().Used;
        out.push_back(std::move(Queue.front()));
        Queue.pop_front();
    }
}

void SendBuffer::Recycle(Block&& block) {
    // With the spare list full the block is dropped here, and its Unmap deleter hands the memory
    // back to the system.
    if (Spare.size() < MaxSpareBlocks) {
        block.Used = 0;
        Spare.push_back(std::move(block));
    }
}

void SendBuffer::Clear() {
    while (!Queue.empty()) {
        // The queued bytes are discarded, not written; their blocks become spares up to the cap.
        Recycle(std::move(Queue.front()));
        Queue.pop_front();
    }
    QueuedBytes = 0;
}

} // namespace NetApi
} // namespace Tesmora
