#pragma once

// The zero-run codec's loops, over a 64-byte block at a time: one pass of
// vector compares gives a bit per byte for the zeros and for the reserved
// bytes (0xE0 to 0xEF), and the tokens are then found with bit scans, the
// spans between them copied 16 bytes at a time. The input's last bytes, and
// an expansion into a capacity too tight for a block's worst case, go a word
// at a time.
//
// Included by one translation unit per instruction set, each with its own
// Masks; everything here has internal linkage, so that code built for AVX2
// never stands in for the SSE2 build of the same function.

#include "FTD/ZeroRunCodec.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

namespace Tesmora {
namespace FTD {
namespace {

constexpr unsigned char Escape = 0xE0;
constexpr unsigned char LongestRunByte = 0xEF;
constexpr size_t LongestRun = 15;
constexpr size_t Block = 64;
// The block loops run while this much input remains: the blind 16-byte
// copies of a block's last span read and write at most this far.
constexpr size_t BlockMargin = Block + 16;
// And, when expanding, while this much room remains: a block of runs
// writes at most 15 bytes per input byte, plus a blind copy.
constexpr size_t ExpandRoom = LongestRun * Block + 32;
// Short inputs (a depth field compresses to some 150 bytes) would leave most
// of their bytes to the word loop: their last bytes go 16 at a time, on the
// same terms.
constexpr size_t Piece = 16;
constexpr size_t PieceMargin = Piece + 16;
constexpr size_t PieceExpandRoom = LongestRun * Piece + 32;

// The zero and reserved bytes of 16 bytes, a bit each; SSE2, which every
// x86-64 has, in both builds.
inline void PieceMasks(const unsigned char* p, uint64_t& zeros, uint64_t& reserved) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    zeros = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    reserved = uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(
        _mm_and_si128(v, _mm_set1_epi8(static_cast<char>(0xF0))), _mm_set1_epi8(static_cast<char>(0xE0)))));
}

constexpr uint64_t Ones = 0x0101010101010101ULL;
constexpr uint64_t Highs = 0x8080808080808080ULL;

// The high bit of each zero byte, and possibly of bytes after one; the lowest
// bit set is always exact, which is all the word scans use.
inline uint64_t ZeroBytes(uint64_t v) {
    return (v - Ones) & ~v & Highs;
}

// Bytes from 0xE0 to 0xEF (high nibble E), flagged the same way.
inline uint64_t ReservedBytes(uint64_t v) {
    return ZeroBytes((v ^ (0xE0 * Ones)) & (0xF0 * Ones));
}

// Index of the first flagged byte of a non-zero word mask (little-endian load).
inline size_t FirstFlagged(uint64_t mask) {
    return size_t(__builtin_ctzll(mask)) / 8;
}

inline uint64_t Load64(const unsigned char* p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline void Store64(unsigned char* p, uint64_t v) {
    std::memcpy(p, &v, sizeof v);
}

inline bool IsReserved(unsigned char b) {
    return (b & 0xF0) == 0xE0;
}

// Copies n <= 64 bytes in 16-byte pieces, up to 16 bytes past both ends.
// Most spans between tokens are short: the first piece goes without a test.
inline void CopySpan(unsigned char* to, const unsigned char* from, size_t n) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    for (size_t i = 16; i < n; i += 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i)));
    }
}

inline unsigned char* PutRun(unsigned char* o, size_t run) {
    for (; run > LongestRun; run -= LongestRun) {
        *o++ = LongestRunByte;
    }
    *o++ = static_cast<unsigned char>(Escape + run);
    return o;
}

// The end of the zeros from p on, reading no byte at or past end.
inline const unsigned char* ZerosEnd(const unsigned char* p, const unsigned char* end) {
    while (end - p >= 8) {
        const uint64_t w = Load64(p);
        if (w != 0) {
            return p + FirstFlagged(w); // the first non-zero byte is the lowest set bit's
        }
        p += 8;
    }
    while (p < end && *p == 0) {
        ++p;
    }
    return p;
}

// A word at a time, from p to end; the output has room for twice that.
unsigned char* CompressWords(const unsigned char* p, const unsigned char* const end, unsigned char* o) {
    while (p < end) {
        // A whole word is stored even when only its first bytes count: at
        // most twice the input read so far is written, and eight input bytes
        // remain, so the store stays inside the output's twice the input.
        while (end - p >= 8) {
            const uint64_t v = Load64(p);
            const uint64_t special = ZeroBytes(v) | ReservedBytes(v);
            Store64(o, v);
            if (special != 0) {
                const size_t clean = FirstFlagged(special);
                p += clean;
                o += clean;
                break;
            }
            p += 8;
            o += 8;
        }
        if (p == end) {
            break;
        }
        const unsigned char b = *p;
        if (b == 0) {
            const unsigned char* runEnd = ZerosEnd(p + 1, end);
            o = PutRun(o, size_t(runEnd - p));
            p = runEnd;
        } else if (IsReserved(b)) {
            *o++ = Escape;
            *o++ = b;
            ++p;
        } else {
            *o++ = b;
            ++p;
        }
    }
    return o;
}

// The tokens of `Bytes` bytes (64 or 16) whose masks are given; a run that
// reaches their end goes on to its own end. Bytes + 16 bytes from p are read,
// and up to 16 bytes past what it writes written. Returns where the next
// block starts.
template <size_t Bytes>
const unsigned char* CompressTokens(const unsigned char* p, const unsigned char* end, uint64_t zeros,
                                    uint64_t reserved, unsigned char*& out) {
    const uint64_t special = zeros | reserved;
    unsigned char* o = out;
    size_t i = 0;
    while (i < Bytes) {
        const uint64_t ahead = special >> i;
        const size_t clean = ahead == 0 ? Bytes - i : size_t(__builtin_ctzll(ahead));
        CopySpan(o, p + i, clean);
        o += clean;
        i += clean;
        if (i == Bytes) {
            break;
        }
        if ((zeros >> i) & 1) {
            // The bits past the block's own read as non-zero.
            const uint64_t rest = (~zeros >> i) | (Bytes < 64 ? ~uint64_t(0) << (Bytes - i) : 0);
            if (rest == 0 || size_t(__builtin_ctzll(rest)) >= Bytes - i) {
                // The run goes on past the block.
                const unsigned char* runEnd = ZerosEnd(p + Bytes, end);
                out = PutRun(o, size_t(runEnd - (p + i)));
                return runEnd;
            }
            const size_t run = size_t(__builtin_ctzll(rest));
            o = PutRun(o, run);
            i += run;
        } else {
            *o++ = Escape;
            *o++ = p[i];
            ++i;
        }
    }
    out = o;
    return p + Bytes;
}

template <class Masks>
const unsigned char* CompressBlock(const unsigned char* p, const unsigned char* end, unsigned char*& out) {
    uint64_t zeros;
    uint64_t reserved;
    Masks::Of(p, zeros, reserved);
    return CompressTokens<Block>(p, end, zeros, reserved, out);
}

inline const unsigned char* CompressPiece(const unsigned char* p, const unsigned char* end,
                                          unsigned char*& out) {
    uint64_t zeros;
    uint64_t reserved;
    PieceMasks(p, zeros, reserved);
    return CompressTokens<Piece>(p, end, zeros, reserved, out);
}

template <class Masks> size_t CompressBlocks(const unsigned char* in, size_t n, unsigned char* out) {
    const unsigned char* p = in;
    const unsigned char* const end = in + n;
    unsigned char* o = out;
    // The output holds twice the input: with a block and a piece of input
    // left, the blind copies stay inside it.
    while (size_t(end - p) >= BlockMargin) {
        p = CompressBlock<Masks>(p, end, o);
    }
    while (size_t(end - p) >= PieceMargin) {
        p = CompressPiece(p, end, o);
    }
    return size_t(CompressWords(p, end, o) - out);
}

// A word at a time, with every write checked against the capacity.
ExpandResult ExpandWords(const unsigned char* p, const unsigned char* const end, unsigned char* o,
                         unsigned char* const outEnd, unsigned char*& written) {
    ExpandResult result = ExpandResult::Ok;
    while (p < end) {
        // With room for a word and a longest run, a token needs no bounds
        // check and a run no call: two word stores clear its room.
        if (end - p >= 8 && outEnd - o >= 8 + 16) {
            const uint64_t v = Load64(p);
            const uint64_t reserved = ReservedBytes(v);
            Store64(o, v);
            if (reserved == 0) {
                p += 8;
                o += 8;
                continue;
            }
            const size_t clean = FirstFlagged(reserved);
            p += clean;
            o += clean;
            const unsigned char b = *p;
            if (b != Escape) {
                Store64(o, 0);
                Store64(o + 8, 0);
                o += b - Escape;
                ++p;
                continue;
            }
            if (end - p >= 2) {
                *o++ = p[1];
                p += 2;
                continue;
            }
        }
        while (end - p >= 8 && outEnd - o >= 8) {
            const uint64_t v = Load64(p);
            const uint64_t reserved = ReservedBytes(v);
            Store64(o, v);
            if (reserved != 0) {
                const size_t clean = FirstFlagged(reserved);
                p += clean;
                o += clean;
                break;
            }
            p += 8;
            o += 8;
        }
        if (p == end) {
            break;
        }
        const unsigned char b = *p++;
        if (b == Escape) {
            if (p == end) {
                result = ExpandResult::TrailingEscape;
                break;
            }
            if (o == outEnd) {
                result = ExpandResult::TooLong;
                break;
            }
            *o++ = *p++;
        } else if (IsReserved(b)) {
            const size_t run = size_t(b - Escape);
            if (size_t(outEnd - o) < run) {
                result = ExpandResult::TooLong;
                break;
            }
            std::memset(o, 0, run);
            o += run;
        } else {
            if (o == outEnd) {
                result = ExpandResult::TooLong;
                break;
            }
            *o++ = b;
        }
    }
    written = o;
    return result;
}

// The tokens of `Bytes` bytes (64 or 16) whose reserved bytes are given.
// Bytes + 16 bytes from p are read, and up to 16 bytes past what it writes
// written. Returns where the next block starts.
template <size_t Bytes>
const unsigned char* ExpandTokens(const unsigned char* p, uint64_t reserved, unsigned char*& out) {
    unsigned char* o = out;
    size_t i = 0;
    while (i < Bytes) {
        const uint64_t ahead = reserved >> i;
        const size_t clean = ahead == 0 ? Bytes - i : size_t(__builtin_ctzll(ahead));
        CopySpan(o, p + i, clean);
        o += clean;
        i += clean;
        if (i == Bytes) {
            break;
        }
        const unsigned char b = p[i];
        if (b == Escape) {
            *o++ = p[i + 1]; // at the block's last byte, the next block's first
            i += 2;
        } else {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm_setzero_si128());
            o += b - Escape;
            ++i;
        }
    }
    out = o;
    return p + i;
}

template <class Masks> const unsigned char* ExpandBlock(const unsigned char* p, unsigned char*& out) {
    uint64_t zeros;
    uint64_t reserved;
    Masks::Of(p, zeros, reserved);
    return ExpandTokens<Block>(p, reserved, out);
}

inline const unsigned char* ExpandPiece(const unsigned char* p, unsigned char*& out) {
    uint64_t zeros;
    uint64_t reserved;
    PieceMasks(p, zeros, reserved);
    return ExpandTokens<Piece>(p, reserved, out);
}

template <class Masks>
ExpandResult ExpandBlocks(const unsigned char* in, size_t n, unsigned char* out, size_t capacity,
                          size_t& length) {
    const unsigned char* p = in;
    const unsigned char* const end = in + n;
    unsigned char* o = out;
    unsigned char* const outEnd = out + capacity;
    // With room for the longest expansion of a block, no token needs a check.
    while (size_t(end - p) >= BlockMargin && size_t(outEnd - o) >= ExpandRoom) {
        p = ExpandBlock<Masks>(p, o);
    }
    while (size_t(end - p) >= PieceMargin && size_t(outEnd - o) >= PieceExpandRoom) {
        p = ExpandPiece(p, o);
    }
    unsigned char* written = o;
    const ExpandResult result = ExpandWords(p, end, o, outEnd, written);
    length = size_t(written - out);
    return result;
}

} // namespace
} // namespace FTD
} // namespace Tesmora
