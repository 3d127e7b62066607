#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// UTF-8 text helpers shared by the configuration readers, the analytics name cleaning and the
// file-name comparison.
// "Character" here means one Unicode code point. Malformed bytes (stray continuation bytes,
// overlong forms, surrogates, truncated sequences) decode as one U+FFFD each, so every result
// of Encode() is valid UTF-8 whatever came in. Pure functions: safe from any thread.
namespace VelomarkAds::Utf8 {

inline constexpr char32_t kReplacement = 0xFFFD;

std::u32string Decode(std::string_view text);
std::string Encode(std::u32string_view text);

// Unicode general categories Lu, Ll, Lt, Lm, Lo (so CJK ideographs are letters), from a range
// table generated out of the Unicode database (Utf8Tables.inc).
bool IsLetter(char32_t c);
// Unicode decimal digits (category Nd), not only 0-9.
bool IsDigit(char32_t c);
// White space as the platform's string trimming knows it: ASCII tab to carriage return, space,
// U+0085, and the Unicode space and line/paragraph separators (Zs, Zl, Zp).
bool IsWhiteSpace(char32_t c);

// The simple Unicode lower-case mapping of one code point ('A' -> 'a', 'Ä' -> 'ä', 'Σ' -> 'σ');
// code points without one map to themselves.
char32_t ToLower(char32_t c);
// Every letter of `text` lower-cased (ToLower). Malformed bytes are kept as they are, so a
// valid UTF-8 input stays valid and an invalid one is changed only where it decodes.
std::string ToLower(std::string_view text);

// `text` without leading and trailing white space (IsWhiteSpace). Only whole code points are
// removed, so a valid UTF-8 input stays valid; malformed bytes are kept as they are.
std::string_view Trim(std::string_view text);

}  // namespace VelomarkAds::Utf8
