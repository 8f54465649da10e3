// The keys of a JIS keyboard by their scan codes, so that kana input follows
// where a key is, whatever the system's keyboard or input method settings.
#pragma once

#include <cstdint>

struct KeyboardLayout;

// The index in the JIS layout of the character key or space bar whose make
// code (scan code set 1, without the extended prefix) is `scan_code`; -1 for
// any other key.
int jis_key_for_scan_code(const KeyboardLayout* jis, std::uint32_t scan_code) noexcept;
