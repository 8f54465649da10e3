// Converting stored UTC start times to local text, one library call per day.
#include "history/export_local_time.h"

#include <climits>
#include <cstring>
#include <ctime>

namespace {

// Marks a day without one fixed offset. Real offsets are at most some hours of seconds, so none
// can equal INT32_MIN.
constexpr std::int32_t kVaries = INT32_MIN;
// SQLite maps years outside 1970-2037 into that range before it asks the C
// library; those rows, and every text not in the stored form, go to SQLite.
constexpr std::int64_t kLastDirect = 2147385600;  // 2038-01-18T00:00:00Z

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's method).
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) noexcept {
  // Counts years from March, so that a leap day falls at the end of its year; January and February
  // belong to the year before.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are shifted first to round down: -1 gives
  // -400 / 400 = -1.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // (153 * n + 2) / 5 is the number of days before the nth month after March: 0 for March, 31 for
  // April, 61 for May.
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

struct Civil {
  std::int64_t y;
  unsigned m, d;
};

Civil civil_from_days(std::int64_t z) noexcept {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // Takes the leap days out before dividing by 365. The last term matters only on the era's final
  // day: 146096 gives year 399, where it would otherwise give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  // January and February go back to the calendar year that days_from_civil took them from.
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool leap(std::int64_t y) noexcept {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

unsigned days_in_month(std::int64_t y, unsigned m) noexcept {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

// The caller must have checked that `at + n` lies within `s`. Signs and spaces are refused, and
// `*value` is set only on success.
bool digits(std::string_view s, std::size_t at, std::size_t n, unsigned* value) noexcept {
  unsigned v = 0;
  for (std::size_t i = at; i < at + n; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + static_cast<unsigned>(s[i] - '0');
  }
  *value = v;
  return true;
}

// Seconds since 1970 of "YYYY-MM-DDTHH:MM:SSZ" with a real calendar date;
// false for anything else.
bool parse_stored(std::string_view s, std::int64_t* t) noexcept {
  unsigned y, mo, d, h, mi, sec;
  // The length is tested first, which keeps every fixed index here and below inside the text.
  if (s.size() != 20 || s[4] != '-' || s[7] != '-' || s[10] != 'T' || s[13] != ':' ||
      s[16] != ':' || s[19] != 'Z')
    return false;
  if (!digits(s, 0, 4, &y) || !digits(s, 5, 2, &mo) || !digits(s, 8, 2, &d) ||
      !digits(s, 11, 2, &h) || !digits(s, 14, 2, &mi) || !digits(s, 17, 2, &sec))
    return false;
  // The month's range must be tested before days_in_month uses it as an index. A leap second (60)
  // is refused too.
  if (mo < 1 || mo > 12 || d < 1 || d > days_in_month(y, mo) || h > 23 || mi > 59 || sec > 59)
    return false;
  *t = days_from_civil(y, mo, d) * 86400 + h * 3600 + mi * 60 + sec;
  return true;
}

// The C library's local time of `t`, as SQLite asks for it.
bool library_local(std::int64_t t, std::tm* out) noexcept {
  const std::time_t value = static_cast<std::time_t>(t);
#ifdef _WIN32
  const std::tm* local = std::localtime(&value);  // one thread: the static result is ours
  if (!local) return false;
  *out = *local;
  return true;
#else
  return localtime_r(&value, out) != nullptr;
#endif
}

// Reads the local clock fields as if they were UTC, so subtracting the true time leaves the
// offset: 01:00 local at 00:00 UTC gives 3600.
std::int64_t seconds_of(const std::tm& tm) noexcept {
  return days_from_civil(tm.tm_year + 1900LL, static_cast<unsigned>(tm.tm_mon + 1),
                         static_cast<unsigned>(tm.tm_mday)) *
             86400 +
         tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
}

void put2(char* p, unsigned v) noexcept {
  p[0] = static_cast<char>('0' + v / 10);
  p[1] = static_cast<char>('0' + v % 10);
}

std::size_t write_text(std::int64_t y, unsigned mo, unsigned d, unsigned h, unsigned mi, unsigned s,
                       char out[kLocalTimeTextSize]) noexcept {
  if (y < 0 || y > 9999) return 0;
  const unsigned year = static_cast<unsigned>(y);
  put2(out, year / 100);
  put2(out + 2, year % 100);
  out[4] = '-';
  put2(out + 5, mo);
  out[7] = '-';
  put2(out + 8, d);
  out[10] = ' ';
  put2(out + 11, h);
  out[13] = ':';
  put2(out + 14, mi);
  out[16] = ':';
  put2(out + 17, s);
  out[19] = '\0';
  return 19;
}

}  // namespace

// localtime_r need not read the time zone setting itself, so it is loaded here, before the first
// conversion.
LocalTimeCache::LocalTimeCache() noexcept {
#ifdef _WIN32
  _tzset();
#else
  tzset();
#endif
}

ExportLocalTime::ExportLocalTime(sqlite3* db) noexcept : db_(db) {}

std::size_t ExportLocalTime::format(std::string_view utc, char out[kLocalTimeTextSize]) {
  const std::size_t n = cache_.format(utc, out);
  return n != 0 ? n : ask_sqlite(utc, out);
}

std::size_t LocalTimeCache::format(std::string_view utc, char out[kLocalTimeTextSize]) {
  std::int64_t t = 0;
  // With `t` not negative, the plain division below rounds down. Even the last second of the final
  // day accepted, 2147471999, fits a signed 32-bit time.
  if (!parse_stored(utc, &t) || t < 0 || t > kLastDirect) return 0;
  const std::int64_t day = t / 86400;
  auto found = day_offsets_.find(day);
  if (found == day_offsets_.end()) {
    std::tm first{}, last{};
    std::int32_t offset = kVaries;
    // Equal offsets at the day's first and last second stand for the whole day. If they differ, as
    // 3600 and 7200 when clocks go forward, or a conversion fails, the day stays kVaries.
    if (library_local(day * 86400, &first) && library_local(day * 86400 + 86399, &last)) {
      const std::int64_t a = seconds_of(first) - day * 86400;
      const std::int64_t b = seconds_of(last) - (day * 86400 + 86399);
      if (a == b) offset = static_cast<std::int32_t>(a);
    }
    found = day_offsets_.emplace(day, offset).first;
  }
  if (found->second == kVaries) {
    std::tm local{};
    if (!library_local(t, &local)) return 0;
    return write_text(local.tm_year + 1900LL, static_cast<unsigned>(local.tm_mon + 1),
                      static_cast<unsigned>(local.tm_mday), static_cast<unsigned>(local.tm_hour),
                      static_cast<unsigned>(local.tm_min), static_cast<unsigned>(local.tm_sec),
                      out);
  }
  const std::int64_t local = t + found->second;
  // West of UTC the first hours of 1970 become negative, so this rounds down: 0 with offset -18000
  // gives day -1 and rest 68400, which is 1969-12-31 19:00:00.
  const std::int64_t local_day = local >= 0 ? local / 86400 : (local - 86399) / 86400;
  const std::int64_t rest = local - local_day * 86400;
  const Civil c = civil_from_days(local_day);
  return write_text(c.y, c.m, c.d, static_cast<unsigned>(rest / 3600),
                    static_cast<unsigned>(rest / 60 % 60), static_cast<unsigned>(rest % 60), out);
}

// Takes the day from the text format writes, so both always agree on the date. Texts that format
// declines give false, without asking SQLite.
bool LocalTimeCache::local_day(std::string_view utc, std::int64_t* out_day) {
  char text[kLocalTimeTextSize];
  if (format(utc, text) == 0) return false;
  unsigned y = 0, m = 0, d = 0;
  const std::string_view local(text, 10);
  if (!digits(local, 0, 4, &y) || !digits(local, 5, 2, &m) || !digits(local, 8, 2, &d))
    return false;
  *out_day = days_from_civil(y, m, d);
  return true;
}

std::size_t ExportLocalTime::ask_sqlite(std::string_view utc,
                                        char out[kLocalTimeTextSize]) noexcept {
  if (!fallback_.get() &&
      !fallback_.prepare(db_, "SELECT strftime('%Y-%m-%d %H:%M:%S', ?1, 'localtime');"))
    return 0;
  // SQLite refuses to bind to a statement that has been stepped and not reset.
  fallback_.reset();
  // The length is passed because a string_view need not end in a NUL.
  if (sqlite3_bind_text(fallback_.get(), 1, utc.data(), static_cast<int>(utc.size()),
                        SQLITE_TRANSIENT) != SQLITE_OK)
    return 0;
  std::size_t n = 0;
  if (fallback_.step() == SQLITE_ROW) {
    const unsigned char* text = fallback_.column_text(0);
    const int bytes = sqlite3_column_bytes(fallback_.get(), 0);
    // A NULL result, for a text that is no time, leaves `n` at 0. The bound is strict to keep room
    // for the NUL.
    if (text && bytes > 0 && static_cast<std::size_t>(bytes) < kLocalTimeTextSize) {
      std::memcpy(out, text, static_cast<std::size_t>(bytes));
      out[bytes] = '\0';
      n = static_cast<std::size_t>(bytes);
    }
  }
  // The column's text is valid only until this reset, so it is copied out before.
  fallback_.reset();
  return n;
}
