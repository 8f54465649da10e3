// The steps the two platform halves of the text primitives share with the
// portable part (core/text.cpp, text_win.cpp, text_posix.cpp).
#pragma once

#include <cstddef>
#include <new>
#include <string>

#include "core/status.h"
#include "core/text.h"

// The fault hook's answer for `step`: StatusOk when no hook is set.
Status text_injected_fault(TextFileStep step) noexcept;

// The status of a failed write with the C library's `error`
// (StatusDiskFull for no space or quota left, else StatusWriteFailed).
Status text_write_failure(int error) noexcept;

// Clears the error codes text_write_failure reads, before a step.
void text_clear_errors() noexcept;

// The loop of text_read_file on either platform: fills *bytes (empty on
// entry) through `read_some(buffer, capacity)`, which returns the bytes it
// read, 0 at the end of the file or -1 on a failure, starting from a buffer
// of the file's size `size_hint`. The size may change while reading: it never
// reads past one byte more than the limit.
// StatusOk; StatusReadFailed; StatusTooLarge or StatusOutOfMemory (with
// *bytes left empty).
template <class ReadSome>
Status text_read_bounded(std::size_t size_hint, std::size_t max_bytes, std::string* bytes,
                         ReadSome&& read_some) noexcept {
  try {
    bytes->resize(size_hint < max_bytes ? size_hint + 1 : max_bytes + 1);
    std::size_t done = 0;
    for (;;) {
      if (done == bytes->size()) {
        if (done > max_bytes) break;
        bytes->resize(done + (max_bytes + 1 - done < 65536 ? max_bytes + 1 - done : 65536));
      }
      const long long got = read_some(bytes->data() + done, bytes->size() - done);
      if (got < 0) {
        bytes->clear();
        return StatusReadFailed;
      }
      if (got == 0) break;
      done += static_cast<std::size_t>(got);
    }
    bytes->resize(done);
    if (done > max_bytes) {
      std::string().swap(*bytes);
      return StatusTooLarge;
    }
    return StatusOk;
  } catch (const std::bad_alloc&) {
    std::string().swap(*bytes);
    return StatusOutOfMemory;
  }
}
