/*
 * ReferenceCompress writes each zero run as tokens 0xE1 to 0xEF that carry the run length, and
 * puts 0xE0 before any literal byte whose high nibble is E. ReferenceExpand undoes this into at
 * most capacity bytes and keeps what it wrote before it stopped.
 */
#pragma once

// The zero-run codec a byte at a time, as its rules read: what the fast code
// paths are held against, in the tests and the differential fuzz target.
#include "FTD/ZeroRunCodec.h"

#include <cstddef>
#include <vector>

namespace Tesmora {
namespace Testing {

inline std::vector<unsigned char> ReferenceCompress(const unsigned char* in, size_t n) {
    std::vector<unsigned char> out;
    for (size_t i = 0; i < n;) {
        const unsigned char b = in[i];
        if (b == 0) {
            size_t run = 0;
            while (i < n && in[i] == 0) {
                ++run;
                ++i;
            }
            // Long runs are split into tokens of 15 so the last token never stands for zero; 31
            // zeros become 0xEF, 0xEF, 0xE1.
            for (; run > 15; run -= 15) {
                out.push_back(0xEF);
            }
            out.push_back(static_cast<unsigned char>(0xE0 + run));
            continue;
        }
        // Bytes 0xE0 to 0xEF would read as run tokens, so each one gets an escape.
        if ((b & 0xF0) == 0xE0) {
            out.push_back(0xE0);
        }
        out.push_back(b);
        ++i;
    }
    return out;
}

struct ReferenceExpansion {
    FTD::ExpandResult Result = FTD::ExpandResult::Ok;
    std::vector<unsigned char> Out; // what was written before it stopped
};

inline ReferenceExpansion ReferenceExpand(const unsigned char* in, size_t n, size_t capacity) {
    ReferenceExpansion expansion;
    std::vector<unsigned char>& out = expansion.Out;
    for (size_t i = 0; i < n;) {
        const unsigned char b = in[i++];
        if (b == 0xE0) {
            if (i == n) {
                expansion.Result = FTD::ExpandResult::TrailingEscape;
                break;
            }
            if (out.size() == capacity) {
                expansion.Result = FTD::ExpandResult::TooLong;
                break;
            }
            out.push_back(in[i++]);
        } else if ((b & 0xF0) == 0xE0) {
            const size_t run = size_t(b - 0xE0);
            // Compared by subtraction because out never exceeds capacity, so this cannot wrap.
            if (capacity - out.size() < run) {
                expansion.Result = FTD::ExpandResult::TooLong;
                break;
            }
            out.insert(out.end(), run, 0);
        } else {
            if (out.size() == capacity) {
                expansion.Result = FTD::ExpandResult::TooLong;
                break;
            }
            out.push_back(b);
        }
    }
    return expansion;
}

} // namespace Testing
} // namespace Tesmora
