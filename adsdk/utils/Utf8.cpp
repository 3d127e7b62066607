/*
 * Converts between UTF-8 and code points, and classifies, trims and lower-cases text by code
 * point. DecodeOne is the base of Decode, Trim and the string ToLower: it reports how many bytes
 * it used, at least one, so their loops always advance, even over malformed input. Letter, digit
 * and lower-case lookups answer ASCII directly and binary-search the included tables for the rest,
 * which requires those tables to be sorted by first code point and free of overlaps.
 */
#include "adsdk/utils/Utf8.h"

#include <algorithm>
#include <iterator>

namespace VelomarkAds::Utf8 {
namespace {

// Both ends are inclusive.
struct CodeRange {
    char32_t first;
    char32_t last;
};

// Code points first, first + stride, ... last map to themselves + delta.
struct LowerRun {
    char32_t first;
    char32_t last;
    // Distance between the code points that change. A stride of 2 fits alphabets where capital and
    // small letters alternate.
    int stride;
    int delta;
};

#include "adsdk/utils/Utf8Tables.inc"

template <std::size_t N>
bool InRanges(const CodeRange (&ranges)[N], char32_t c) {
    // Finds the first range that starts after `c`. The range just before it is the sole candidate,
    // so one comparison with its end settles the answer.
    auto it = std::upper_bound(std::begin(ranges), std::end(ranges), c,
                               [](char32_t v, const CodeRange& r) { return v < r.first; });
    if (it == std::begin(ranges)) return false;
    --it;
    return c <= it->last;
}

// Decodes one code point at text[pos]; sets `len` to the bytes used (at least 1).
char32_t DecodeOne(std::string_view text, std::size_t pos, std::size_t& len) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    // Stays 1 on each failure path below, so a bad sequence costs one byte and decoding resumes at
    // the next.
    len = 1;
    if (b0 < 0x80) return b0;
    int need;
    char32_t cp;
    char32_t min;
    // C0 and C1 are left out because they could only start overlong forms of ASCII; lead bytes
    // above F4 would exceed U+10FFFF.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1, cp = b0 & 0x1F, min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2, cp = b0 & 0x0F, min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3, cp = b0 & 0x07, min = 0x10000;
    } else {
        return kReplacement;
    }
    // pos + need is the index of the last byte required. With E2 82 at the end of the text, need
    // is 2 and the sequence is cut short.
    if (pos + need >= text.size()) return kReplacement;  // truncated sequence
    for (int i = 1; i <= need; ++i) {
        const auto b = static_cast<unsigned char>(text[pos + i]);
        if ((b & 0xC0) != 0x80) return kReplacement;
        // Each continuation byte adds 6 bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Rejects overlong forms, values beyond Unicode and surrogates. E0 80 80 decodes to 0, below
    // the minimum of 0x800 for three bytes.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
    len = static_cast<std::size_t>(need) + 1;
    return cp;
}

}  // namespace

std::u32string Decode(std::string_view text) {
    std::u32string out;
    // A code point uses at least one byte, so this is enough for the whole result.
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t len = 1;
        out.push_back(DecodeOne(text, pos, len));
        pos += len;
    }
    return out;
}

std::string Encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // Surrogates and values out of range have no UTF-8 form, so they are written as the
        // replacement character.
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            // The lead byte holds the top bits and each following byte 6 more: U+00E9 gives C3 A9.
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

bool IsLetter(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return InRanges(kLetterRanges, c);
}

bool IsDigit(char32_t c) {
    if (c < 0x80) return c >= '0' && c <= '9';
    return InRanges(kDigitRanges, c);
}

bool IsWhiteSpace(char32_t c) {
    switch (c) {
        case 0x09:
        case 0x0A:
        case 0x0B:
        case 0x0C:
        case 0x0D:
        case 0x20:
        case 0x85:
        case 0xA0:
        case 0x1680:
        case 0x2028:
        case 0x2029:
        case 0x202F:
        case 0x205F:
        case 0x3000: return true;
        default: return c >= 0x2000 && c <= 0x200A;
    }
}

// The result is a view into `text`, so the caller's buffer must outlive it. Text made up of white
// space alone gives an empty view.
std::string_view Trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t len = 1;
        const char32_t c = DecodeOne(text, begin, len);
        // The length tells a malformed byte from a replacement character really present in the
        // text, which takes 3 bytes.
        if (c == kReplacement && len == 1) break;  // malformed byte: keep it
        if (!IsWhiteSpace(c)) break;
        begin += len;
    }
    // Backwards: step to the start of the last code point and test it.
    std::size_t end = text.size();
    while (end > begin) {
        // Steps back over at most 3 continuation bytes, the most a code point can have, and never
        // past `begin`.
        std::size_t start = end - 1;
        while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80 && end - start < 4) --start;
        std::size_t len = 1;
        const char32_t c = DecodeOne(text, start, len);
        // The decoded code point must end exactly at `end`. In "a" followed by a stray 80, the
        // step back reaches "a", whose length of 1 falls short of the end, so the stray byte is
        // kept.
        if (start + len != end || !IsWhiteSpace(c)) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

char32_t ToLower(char32_t c) {
    if (c < 0x80) return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c;
    auto it = std::upper_bound(std::begin(kLowerRuns), std::end(kLowerRuns), c,
                               [](char32_t v, const LowerRun& r) { return v < r.first; });
    if (it == std::begin(kLowerRuns)) return c;
    --it;
    // In a run from 0x100 with stride 2 and delta 1, 0x102 is at offset 2 and maps to 0x103, while
    // 0x103 is at offset 3 and stays as it is.
    if (c > it->last || (c - it->first) % static_cast<char32_t>(it->stride) != 0) return c;
    // Signed arithmetic, since delta may be negative.
    return static_cast<char32_t>(static_cast<std::int64_t>(c) + it->delta);
}

// Maps each code point by itself, without looking at its neighbours. The byte length can change
// when the lower-case form needs a different number of bytes.
std::string ToLower(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t len = 1;
        const char32_t cp = DecodeOne(text, pos, len);
        // Malformed bytes are copied through unchanged, so two different broken strings do not
        // become equal by both turning into replacement characters.
        const bool malformed = cp == kReplacement && text.substr(pos, len) != "\xEF\xBF\xBD";
        if (malformed) {
            out += text.substr(pos, len);
        } else {
            const char32_t lower = ToLower(cp);
            out += lower == cp ? std::string(text.substr(pos, len)) : Encode(std::u32string_view(&lower, 1));
        }
        pos += len;
    }
    return out;
}

}  // namespace VelomarkAds::Utf8
