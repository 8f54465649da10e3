// The diagnostic log: switched on by a marker file, append-only, one flushed
// line per event so a crash loses nothing already logged.
#include "widgets/diag_log.h"

#include <windows.h>

#include <cwchar>
#include <string>

#include "widgets/clock.h"

namespace {
// Never closed: the process end closes it, and lines are flushed one by one.
std::FILE* g_diag_log = nullptr;
}  // namespace

void diag_log_open(const wchar_t* data_folder) noexcept {
  if (g_diag_log != nullptr || data_folder == nullptr) return;
  try {
    const std::wstring folder(data_folder);
    const std::wstring marker = folder + L"\\debug.txt";
    if (GetFileAttributesW(marker.c_str()) == INVALID_FILE_ATTRIBUTES) return;
    const std::wstring log_path = folder + L"\\debug.log";
    g_diag_log = _wfopen(log_path.c_str(), L"ab");
  } catch (...) {
    return;
  }
  if (g_diag_log == nullptr) return;
  // The start separator stands alone, unstamped, so runs are easy to tell apart.
  std::fputs("---- 起動 ----\n", g_diag_log);
  std::fflush(g_diag_log);
}

void diag_log_write(std::FILE* stream, std::uint64_t now_ms, const char* format,
                    va_list args) noexcept {
  if (stream == nullptr || format == nullptr) return;
  std::fprintf(stream, "%10llu ", static_cast<unsigned long long>(now_ms));
  std::vfprintf(stream, format, args);
  std::fputc('\n', stream);
  std::fflush(stream);
}

void diag_log(const char* format, ...) noexcept {
  if (g_diag_log == nullptr) return;
  va_list args;
  va_start(args, format);
  diag_log_write(g_diag_log, clock_now_ms(), format, args);
  va_end(args);
}
