// Text primitives shared by the whole core.
#include "core/text.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Converts between UTF-8 and code points, checks, trims and hashes text, and reads and writes
// files with a Status for the outcome. decode_one is the shared decoder: counting, storing and
// both field checks step through a run by the bytes it consumed. The file functions exist in a
// Windows and a POSIX form with matching results. The write, flush, sync and replace steps ask the
// process-wide fault hook first, then clear old error codes and turn a failed system call into a
// Status through write_failure. Data should be synced before the replace, which doesn't flush the
// file's contents itself.
struct Decoded {
  std::uint32_t code_point;
  std::size_t consumed;
};

// Decodes one code point from a non-empty run.
Decoded decode_one(const unsigned char* p, std::size_t n) noexcept {
  const unsigned char lead = p[0];
  if (lead < 0x80) return {lead, 1};

  // The lead byte's top bits give the sequence length. `minimum` is the smallest value that needs
  // that length, so a longer form than necessary can be refused below: C0 AF has need 2 but value
  // 0x2F, under 0x80.
  std::size_t need;
  std::uint32_t value;
  std::uint32_t minimum;
  if ((lead & 0xE0) == 0xC0) {
    need = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    need = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    need = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    return {kReplacementChar, 1};  // stray continuation byte or 0xF8..0xFF
  }
  // A sequence cut off by the end of the run costs one byte at a time: a final E3 81 gives two
  // U+FFFD.
  if (n < need) return {kReplacementChar, 1};
  for (std::size_t i = 1; i < need; ++i) {
    // Skipping just the lead byte lets decoding resume at the next one, so E3 41 42 gives U+FFFD,
    // A and B and no valid letter is swallowed.
    if ((p[i] & 0xC0) != 0x80) return {kReplacementChar, 1};
    // Each continuation byte adds six bits. E3 81 82 goes 0x3, 0xC1, 0x3042, which is あ.
    value = (value << 6) | (p[i] & 0x3F);
  }
  // The bytes have the right shape here but an overlong, too large or surrogate value, so the
  // whole sequence becomes one U+FFFD.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
    return {kReplacementChar, need};
  return {value, need};
}

// Reads three bytes, so the caller must first make sure that three are there.
bool is_ideographic_space(const unsigned char* p) noexcept {
  return p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80;
}

TextFaultHook g_fault_hook = nullptr;
void* g_fault_context = nullptr;

Status injected_fault(TextFileStep step) noexcept {
  return g_fault_hook != nullptr ? g_fault_hook(step, g_fault_context) : StatusOk;
}

// The cause of a failed write: the C library's errno and, on Windows, the
// system's own code (the runtime does not map every disk-full code).
Status write_failure(int error) noexcept {
  if (error == ENOSPC) return StatusDiskFull;
#ifdef EDQUOT
  // Not every platform defines EDQUOT. Where it exists, a used-up quota counts as a full disk.
  if (error == EDQUOT) return StatusDiskFull;
#endif
#ifdef _WIN32
  // This code stays set from earlier calls, so callers run clear_errors before the operation;
  // otherwise an old disk-full code could be taken for the cause.
  const DWORD code = GetLastError();
  if (code == ERROR_DISK_FULL || code == ERROR_HANDLE_DISK_FULL) return StatusDiskFull;
#endif
  return StatusWriteFailed;
}

void clear_errors() noexcept {
  errno = 0;
#ifdef _WIN32
  SetLastError(ERROR_SUCCESS);
#endif
}

}  // namespace

// Counting goes on after `out` is full, so the result may exceed `capacity`: three code points
// with capacity 2 store two and return 3. decode_one consumes at least one byte and never more
// than remain, so the loop ends and `length` can't wrap.
std::size_t text_decode_utf8(const char* bytes, std::size_t length, std::uint32_t* out,
                             std::size_t capacity) noexcept {
  if (!bytes) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  std::size_t count = 0;
  while (length > 0) {
    const Decoded d = decode_one(p, length);
    if (out && count < capacity) out[count] = d.code_point;
    ++count;
    p += d.consumed;
    length -= d.consumed;
  }
  return count;
}

// The first pass counts and the second stores. Both use the same decoder, so the array fits
// exactly.
std::vector<std::uint32_t> text_code_points(std::string_view bytes) {
  std::vector<std::uint32_t> out(text_decode_utf8(bytes.data(), bytes.size(), nullptr, 0));
  text_decode_utf8(bytes.data(), bytes.size(), out.data(), out.size());
  return out;
}

std::size_t text_encode_code_point(std::uint32_t cp, char* out) noexcept {
  // The replacement then takes the three-byte branch below and comes out as EF BF BD.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementChar;
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp <= 0xFFFF) {
    // U+3042 splits into 3, 0x01 and 0x02 and is written as E3 81 82.
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

#ifdef _WIN32
// Matches the malloc in text_utf8_to_utf16; delete[] would be wrong for that memory.
void TextFree::operator()(wchar_t* p) const noexcept {
  std::free(p);
}

WideText text_utf8_to_utf16(const char* utf8) noexcept {
  if (!utf8) return nullptr;
  // The length -1 makes the converter count the terminating NUL too, so the buffer needs no extra
  // unit, and an empty string gives 1 rather than 0.
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
  if (units <= 0) return nullptr;
  WideText wide(
      static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * static_cast<std::size_t>(units))));
  if (!wide) return nullptr;
  if (MultiByteToWideChar(CP_UTF8, 0, utf8, -1, wide.get(), units) <= 0) return nullptr;
  return wide;
}
#endif

std::FILE* text_fopen(const char* path, const char* mode) noexcept {
  if (!path || !mode) return nullptr;
#ifdef _WIN32
  // The narrow fopen would read the path in the process's code page, so a UTF-8 path goes through
  // the wide call.
  const WideText wide_path = text_utf8_to_utf16(path);
  const WideText wide_mode = text_utf8_to_utf16(mode);
  if (!wide_path || !wide_mode) return nullptr;
  return _wfopen(wide_path.get(), wide_mode.get());
#else
  return std::fopen(path, mode);
#endif
}

// Every U+FFFD the decoder produces must come from the three bytes EF BF BD
// themselves; any other source is malformed input. Checking each replacement
// where it arises keeps a literal U+FFFD elsewhere in the string from letting
// invalid bytes through.
int text_field_valid(const char* s, int allow_empty) noexcept {
  if (!s || !*s) return allow_empty;
  const auto* p = reinterpret_cast<const unsigned char*>(s);
  std::size_t n = std::strlen(s);
  // A plain byte scan is enough: bytes of a multi-byte sequence are all 0x80 or above and can't
  // look like TAB, LF or CR.
  for (std::size_t i = 0; i < n; ++i)
    if (p[i] == 0x09 || p[i] == 0x0A || p[i] == 0x0D) return 0;
  while (n > 0) {
    const Decoded d = decode_one(p, n);
    // The length alone doesn't prove a literal U+FFFD: the encoded surrogate ED A0 80 also gives
    // U+FFFD with three bytes consumed.
    if (d.code_point == kReplacementChar &&
        !(d.consumed == 3 && p[0] == 0xEF && p[1] == 0xBF && p[2] == 0xBD))
      return 0;
    p += d.consumed;
    n -= d.consumed;
  }
  return 1;
}

// Unlike text_field_valid, this refuses a literal U+FFFD as well, accepts TAB, and gives 1 for an
// empty string.
int text_field_typeable(std::string_view s) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size();
  while (n > 0) {
    const Decoded d = decode_one(p, n);
    const std::uint32_t cp = d.code_point;
    // Compares code points, not bytes, so U+0085 is caught in its two-byte form C2 85, while the
    // byte 0x85 inside a longer character does no harm.
    if (cp == kReplacementChar || (cp < 0x20 && cp != '\t') || (cp >= 0x7F && cp <= 0x9F)) return 0;
    p += d.consumed;
    n -= d.consumed;
  }
  return 1;
}

std::FILE* text_open_append(const char* path) noexcept {
  bool needs_newline = false;
  bool fresh = true;
  // The file is examined through a separate reading stream, closed before the append stream opens,
  // because opening with "ab" would create a missing file and hide that it is new.
  if (std::FILE* in = text_fopen(path, "rb")) {
    if (std::fseek(in, 0, SEEK_END) == 0) {
      const long size = std::ftell(in);
      if (size > 0) {
        fresh = false;
        if (std::fseek(in, -1, SEEK_END) == 0) {
          const int last = std::fgetc(in);
          // A file ending in CR LF passes too, since its last byte is LF. After "a\nb" a newline
          // is due, so that appended text doesn't join the b.
          needs_newline = last != '\n' && last != EOF;
        }
      }
    }
    std::fclose(in);
  }
  std::FILE* out = text_fopen(path, "ab");
  if (!out) return nullptr;
  if (fresh) {
    std::fputs("\xEF\xBB\xBF", out);
  } else if (needs_newline) {
    std::fputc('\n', out);
  }
  return out;
}

// Needs *start <= *end, because e - s is unsigned. Blanks of the three kinds may be mixed in any
// order. For U+3000, a, space, U+3000 (eight bytes), start goes from 0 to 3 and end from 8 to 5 to
// 4, leaving the a. A range of blanks alone ends with start equal to end.
void text_trim_blanks(const char* base, std::size_t* start, std::size_t* end) noexcept {
  if (!base || !start || !end) return;
  const auto* p = reinterpret_cast<const unsigned char*>(base);
  std::size_t s = *start;
  std::size_t e = *end;
  for (;;) {
    if (s < e && (p[s] == ' ' || p[s] == '\t')) {
      ++s;
    } else if (e - s > 2 && is_ideographic_space(p + s)) {
      s += 3;
    } else {
      break;
    }
  }
  for (;;) {
    // Looking back three bytes can't match across two characters in well-formed UTF-8, since E3
    // appears there only as a lead byte.
    if (s < e && (p[e - 1] == ' ' || p[e - 1] == '\t')) {
      --e;
    } else if (e - s > 2 && is_ideographic_space(p + e - 3)) {
      e -= 3;
    } else {
      break;
    }
  }
  *start = s;
  *end = e;
}

// Mixes in each byte by xor before the multiplication, the order that makes it FNV-1a; the product
// wraps modulo 2^64. Bytes are read as unsigned so that those from 0x80 up aren't sign-extended.
// With length 0 nothing is read and the starting value is returned.
ExerciseHash text_hash(const void* bytes, std::size_t length) noexcept {
  ExerciseHash h = 0xcbf29ce484222325ULL;
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (std::size_t i = 0; i < length; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ULL;
  }
  return h;
}

void text_hash_hex(ExerciseHash hash, char out[kHashHexSize]) noexcept {
  static constexpr char kDigits[] = "0123456789abcdef";
  // Fills from the right, lowest four bits first, and keeps leading zeros: 0x2A gives fourteen
  // zeros and then 2a.
  for (int i = 15; i >= 0; --i) {
    out[i] = kDigits[hash & 0xF];
    hash >>= 4;
  }
  out[16] = '\0';
}

void text_set_fault_hook(TextFaultHook hook, void* context) noexcept {
  // Hook and context are two plain stores, so set them while no other thread is in a checked step.
  g_fault_hook = hook;
  g_fault_context = context;
}

#ifdef _WIN32

namespace {

// Closes the handle on every way out of the function, the catch block included. It must not be
// copied, or the handle would be closed twice.
struct HandleCloser {
  HANDLE handle;
  ~HandleCloser() { CloseHandle(handle); }
};

}  // namespace

Status text_read_file(const char* path, std::size_t max_bytes, std::string* bytes) noexcept {
  if (!path || !bytes) return StatusInvalidArgument;
  bytes->clear();
  const WideText wide = text_utf8_to_utf16(path);
  if (!wide) return StatusReadFailed;
  // The share flags let the file be read while another program has it open for reading or writing.
  // OPEN_EXISTING never creates a file.
  const HANDLE h = CreateFileW(wide.get(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return StatusReadFailed;
  const HandleCloser closer{h};
  // Pipes and devices are not exercise files, and reading one could wait
  // for ever.
  if (GetFileType(h) != FILE_TYPE_DISK) return StatusReadFailed;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(h, &size) && static_cast<unsigned long long>(size.QuadPart) > max_bytes)
    return StatusTooLarge;
  // Growing the string can throw, and the function is noexcept, so an exception that left it would
  // end the program.
  try {
    // The size may change while reading: never read past one byte more than
    // the limit.
    const std::size_t hint = static_cast<std::size_t>(size.QuadPart);
    // The spare byte lets the end be seen without growing: for a 10-byte file and a limit of 100
    // the buffer is 11, the first read fills 10 and the next returns 0. max_bytes must be below
    // the largest size_t, since one is added to it.
    bytes->resize(hint < max_bytes ? hint + 1 : max_bytes + 1);
    std::size_t done = 0;
    for (;;) {
      if (done == bytes->size()) {
        if (done > max_bytes) break;
        bytes->resize(done + (max_bytes + 1 - done < 65536 ? max_bytes + 1 - done : 65536));
      }
      // ReadFile counts in 32 bits, so each request is capped at 0x40000000 bytes.
      DWORD got = 0;
      const DWORD want =
          static_cast<DWORD>(bytes->size() - done < 0x40000000 ? bytes->size() - done : 0x40000000);
      if (!ReadFile(h, bytes->data() + done, want, &got, nullptr)) {
        bytes->clear();
        return StatusReadFailed;
      }
      if (got == 0) break;
      done += got;
    }
    bytes->resize(done);
    if (done > max_bytes) {
      // Swapping with an empty string gives the memory back; clear may keep it allocated.
      std::string().swap(*bytes);
      return StatusTooLarge;
    }
    return StatusOk;
  } catch (const std::bad_alloc&) {
    std::string().swap(*bytes);
    return StatusOutOfMemory;
  }
}

std::FILE* text_create_new(const char* path) noexcept {
  const WideText wide = text_utf8_to_utf16(path);
  if (!wide) return nullptr;
  // _O_EXCL together with _O_CREAT makes the test for an existing file and the creation one step.
  // _O_BINARY keeps LF from turning into CR LF.
  const int fd =
      _wopen(wide.get(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE* f = _fdopen(fd, "wb");
  if (!f) {
    // Until _fdopen succeeds the descriptor belongs to this function; afterwards fclose on the
    // stream closes it.
    _close(fd);
    return nullptr;
  }
  // text_file_write bypasses the stream, so buffered bytes could otherwise reach the file out of
  // order.
  setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

Status text_file_sync(std::FILE* file) noexcept {
  if (!file) return StatusInvalidArgument;
  if (const Status fault = injected_fault(TextStepSync); fault != StatusOk) return fault;
  clear_errors();
  // The runtime's buffer has to reach the system first, because FlushFileBuffers knows nothing of
  // it.
  if (std::fflush(file) != 0) return write_failure(errno);
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (h == INVALID_HANDLE_VALUE || !FlushFileBuffers(h)) return write_failure(0);
  return StatusOk;
}

Status text_file_replace(const char* from, const char* to) noexcept {
  if (!from || !to) return StatusInvalidArgument;
  if (const Status fault = injected_fault(TextStepReplace); fault != StatusOk) return fault;
  const WideText wide_from = text_utf8_to_utf16(from);
  const WideText wide_to = text_utf8_to_utf16(to);
  if (!wide_from || !wide_to) return StatusWriteFailed;
  clear_errors();
  // Without the copy flag, a move to another volume fails instead of turning into a copy that
  // could stop halfway. The write-through flag makes the call wait until the move is on the disk.
  if (!MoveFileExW(wide_from.get(), wide_to.get(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return write_failure(0);
  return StatusOk;
}

bool text_file_remove(const char* path) noexcept {
  const WideText wide = text_utf8_to_utf16(path);
  return wide && DeleteFileW(wide.get());
}

int text_file_exists(const char* path) noexcept {
  const WideText wide = text_utf8_to_utf16(path);
  return wide && GetFileAttributesW(wide.get()) != INVALID_FILE_ATTRIBUTES;
}

#else

namespace {

struct FdCloser {
  int fd;
  ~FdCloser() { close(fd); }
};

}  // namespace

Status text_read_file(const char* path, std::size_t max_bytes, std::string* bytes) noexcept {
  if (!path || !bytes) return StatusInvalidArgument;
  bytes->clear();
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
  const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return StatusReadFailed;
  const FdCloser closer{fd};
  struct stat st {};
  // The check is made on the open descriptor, not the path, so the file examined is the one read.
  // A folder can be opened read-only, and this is where it is refused.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return StatusReadFailed;
  if (static_cast<unsigned long long>(st.st_size) > max_bytes) return StatusTooLarge;
  try {
    // The size may change while reading: never read past one byte more than
    // the limit.
    const std::size_t hint = static_cast<std::size_t>(st.st_size);
    bytes->resize(hint < max_bytes ? hint + 1 : max_bytes + 1);
    std::size_t done = 0;
    for (;;) {
      if (done == bytes->size()) {
        if (done > max_bytes) break;
        // Grows by at most 64 KiB and never past the limit plus one. With a limit of 5 and a file
        // that grows from 3 bytes while being read, the buffer goes from 4 to 6; if all 6 fill,
        // the file is too large.
        bytes->resize(done + (max_bytes + 1 - done < 65536 ? max_bytes + 1 - done : 65536));
      }
      const ssize_t got = read(fd, bytes->data() + done, bytes->size() - done);
      // A signal interrupted the call before any byte was read, so it is simply tried again.
      if (got < 0 && errno == EINTR) continue;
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

std::FILE* text_create_new(const char* path) noexcept {
  if (!path) return nullptr;
  // O_EXCL refuses an existing name, a symbolic link included. The process's umask narrows the
  // 0666 permissions.
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "wb");
  if (!f) {
    close(fd);
    return nullptr;
  }
  setvbuf(f, nullptr, _IONBF, 0);
  return f;
}

Status text_file_sync(std::FILE* file) noexcept {
  if (!file) return StatusInvalidArgument;
  if (const Status fault = injected_fault(TextStepSync); fault != StatusOk) return fault;
  clear_errors();
  // fsync sees only what the system already holds, so it runs after fflush and not at all when
  // that fails.
  if (std::fflush(file) != 0 || fsync(fileno(file)) != 0) return write_failure(errno);
  return StatusOk;
}

Status text_file_replace(const char* from, const char* to) noexcept {
  if (!from || !to) return StatusInvalidArgument;
  if (const Status fault = injected_fault(TextStepReplace); fault != StatusOk) return fault;
  clear_errors();
  // rename swaps the name in one step, so `to` always names either the old file or the new one.
  // Both paths must be on the same file system.
  if (std::rename(from, to) != 0) return write_failure(errno);
  // The new name reaches the disk with its folder. A folder that cannot be
  // synced (some file systems refuse), or memory too short for its name,
  // still leaves the renamed file in place.
  try {
    const std::string_view name(to);
    const std::size_t slash = name.rfind('/');
    // "a.txt" gives ".", "/a.txt" gives "/" and "dir/a.txt" gives "dir".
    const std::string folder(slash == std::string_view::npos ? "."
                             : slash == 0 ? "/"
                                          : name.substr(0, slash));
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
      (void)fsync(fd);
      close(fd);
    }
  } catch (const std::bad_alloc&) {
  }
  return StatusOk;
}

bool text_file_remove(const char* path) noexcept {
  return path && unlink(path) == 0;
}

int text_file_exists(const char* path) noexcept {
  struct stat st {};
  // lstat doesn't follow links, so a symbolic link whose target is gone still counts as existing.
  return path && lstat(path, &st) == 0;
}

#endif

// The bytes go to the file's descriptor (or handle) directly, not through the
// stream's buffer (the stream is unbuffered, so nothing waits there): the
// runtime's own write does not report a full disk reliably (under Wine, a
// write the disk takes only in part returns short without an error, and the
// next one fails as an invalid argument). A write that the disk takes only
// in part is continued; the one that takes nothing names the cause.
Status text_file_write(std::FILE* file, const void* bytes, std::size_t n) noexcept {
  if (!file || (!bytes && n > 0)) return StatusInvalidArgument;
  // An empty write succeeds before the fault hook is asked.
  if (n == 0) return StatusOk;
  if (const Status fault = injected_fault(TextStepWrite); fault != StatusOk) return fault;
  const auto* p = static_cast<const char*>(bytes);
#ifdef _WIN32
  const auto h = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (h == INVALID_HANDLE_VALUE) return StatusWriteFailed;
  while (n > 0) {
    const DWORD want = static_cast<DWORD>(n < 0x40000000 ? n : 0x40000000);
    DWORD done = 0;
    clear_errors();
    if (!WriteFile(h, p, want, &done, nullptr) || done == 0) return write_failure(0);
    p += done;
    n -= done;
  }
#else
  const int fd = fileno(file);
  while (n > 0) {
    clear_errors();
    const ssize_t done = write(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    // A write that takes nothing and sets no error is reported as a full disk.
    if (done <= 0) return write_failure(done < 0 ? errno : ENOSPC);
    // If 60 of 100 bytes were taken, the next round asks for the other 40.
    p += done;
    n -= static_cast<std::size_t>(done);
  }
#endif
  return StatusOk;
}

Status text_file_flush(std::FILE* file) noexcept {
  if (!file) return StatusInvalidArgument;
  if (const Status fault = injected_fault(TextStepFlush); fault != StatusOk) return fault;
  clear_errors();
  if (std::fflush(file) != 0) return write_failure(errno);
  // The error flag stays set after an earlier failed stream write, even when this flush succeeds.
  // Failures of text_file_write don't set it, as that goes past the stream, so its own status must
  // be checked.
  return std::ferror(file) ? StatusWriteFailed : StatusOk;
}
