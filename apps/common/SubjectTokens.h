#pragma once

#include <string>

namespace Tesmora {
namespace Subjects {

// One NATS subject token from an ID, one to one and reversible: '%', the
// separator '.', the wildcards '*' and '>', whitespace, control bytes and
// bytes beyond printable ASCII become %XX (upper-case hex). The empty ID, for
// which a token cannot be empty, is a lone '%', which no other ID becomes.
inline std::string EncodeToken(const std::string& id) {
    if (id.empty()) {
        return "%";
    }
    static const char hex[] = "0123456789ABCDEF";
    std::string token;
    token.reserve(id.size());
    for (const char c : id) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '%' || byte == '.' || byte == '*' || byte == '>' || byte <= ' ' || byte >= 0x7f) {
            token += '%';
            token += hex[byte >> 4];
            token += hex[byte & 0x0f];
        } else {
            token += c;
        }
    }
    return token;
}

namespace Detail {
inline int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}
} // namespace Detail

// The ID EncodeToken made the token of; a token it cannot have made (a '%'
// without two hex digits) is returned as it is.
inline std::string DecodeToken(const std::string& token) {
    if (token == "%") {
        return std::string();
    }
    std::string id;
    id.reserve(token.size());
    for (size_t i = 0; i < token.size(); ++i) {
        if (token[i] != '%') {
            id += token[i];
            continue;
        }
        const int high = i + 2 < token.size() ? Detail::HexValue(token[i + 1]) : -1;
        const int low = high >= 0 ? Detail::HexValue(token[i + 2]) : -1;
        if (low < 0) {
            return token;
        }
        id += static_cast<char>(high << 4 | low);
        i += 2;
    }
    return id;
}

// A subject with each token decoded, for people to read: tesmora.tick.IF2106%2ECFFEX
// is shown as tesmora.tick.IF2106.CFFEX.
inline std::string DecodeSubject(const std::string& subject) {
    std::string shown;
    size_t start = 0;
    for (;;) {
        const size_t dot = subject.find('.', start);
        shown +=
            DecodeToken(subject.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) {
            return shown;
        }
        shown += '.';
        start = dot + 1;
    }
}

// Whether a text can head subjects: tokens of printable ASCII, none empty,
// without wildcards or '%' (so that no head is taken for an encoded ID).
inline bool IsSubjectHead(const std::string& head) {
    if (head.empty() || head.front() == '.' || head.back() == '.' || head.find("..") != std::string::npos) {
        return false;
    }
    for (const char c : head) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte == '%' || byte == '*' || byte == '>' || byte <= ' ' || byte >= 0x7f) {
            return false;
        }
    }
    return true;
}

} // namespace Subjects
} // namespace Tesmora
