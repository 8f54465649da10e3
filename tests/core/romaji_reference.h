// A reference reading of the romaji rules for the tests and the fuzzer,
// written apart from the matcher: a kana text is a sequence of segments, each
// with its spellings, and a key string is judged by searching the ways to cut
// it into segment spellings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The text as the matcher judges it (every character through kana_fold).
std::vector<std::uint32_t> romaji_reference_fold(const std::vector<std::uint32_t>& text);

// True when `keys` is the start of some spelling of the folded text (the
// empty string always is).
bool romaji_reference_prefix(const std::vector<std::uint32_t>& kana, const std::string& keys);

// True when `keys` is a whole spelling of the folded text.
bool romaji_reference_complete(const std::vector<std::uint32_t>& kana, const std::string& keys);

// Every whole spelling of the folded text, at most `limit` of them, in no
// particular order.
std::vector<std::string> romaji_reference_spellings(const std::vector<std::uint32_t>& kana,
                                                    std::size_t limit);
