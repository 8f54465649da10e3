// Daily backups and which of them are kept (see the header).
#include "history/history_backup_daily.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <new>
#include <set>
#include <system_error>

#include "core/file_kind.h"
#include "core/text.h"
#include "history/history_backup.h"

namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif
constexpr std::string_view kPrefix = "history-";
constexpr std::string_view kSuffix = ".sqlite3";
constexpr std::string_view kPartSuffix = ".sqlite3.part";

// The char8_t string makes std::filesystem read the bytes as UTF-8; plain char would be taken in
// the platform's native narrow encoding. The conversion can throw.
fs::path path_of(std::string_view utf8) {
  return {std::u8string(utf8.begin(), utf8.end())};
}

struct Day {
  int year = 0, month = 0, day = 0;
};

// Reads s[at] and s[at + 1] without a bounds check, so the caller must check the length first, as
// parse_day does.
bool two_digits(std::string_view s, std::size_t at, int* out) {
  if (s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
  *out = (s[at] - '0') * 10 + (s[at + 1] - '0');
  return true;
}

// "YYYY-MM-DD" of a real calendar day.
bool parse_day(std::string_view s, Day* out) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  int hi = 0, lo = 0;
  if (!two_digits(s, 0, &hi) || !two_digits(s, 2, &lo)) return false;
  Day d;
  d.year = hi * 100 + lo;
  if (!two_digits(s, 5, &d.month) || !two_digits(s, 8, &d.day)) return false;
  // February gets 29 days here; the leap year test below then turns down 1900-02-29 but lets
  // 2000-02-29 through.
  static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d.month < 1 || d.month > 12 || d.day < 1 || d.day > kDays[d.month - 1]) return false;
  const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
  if (d.month == 2 && d.day == 29 && !leap) return false;
  *out = d;
  return true;
}

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar.
std::int64_t days_since_epoch(const Day& d) {
  // Years are counted from March, so that a leap day comes last in its year. 1970-01-01 gives y
  // 1969, era 4, year_of_era 369, day_of_year 306 and day_of_era 135080; 4 * 146097 + 135080 -
  // 719468 is 0.
  const std::int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  // Rounds down for a negative year too: January 0000, which parse_day accepts, gives y -1, era -1
  // and year_of_era 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t year_of_era = y - era * 400;
  const std::int64_t day_of_year = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

// The week of a day, counted in weeks from the Monday 1969-12-29.
std::int64_t week_of(const Day& d) {
  // 1970-01-01 was a Thursday, three days after its Monday, so day 0 falls in week 0 and Monday
  // 1970-01-05 starts week 1. Division rounds toward zero, hence the - 6 for negative values:
  // Sunday 1969-12-28 gives -1 and lands in week -1, not 0.
  const std::int64_t from_monday = days_since_epoch(d) + 3;
  return from_monday >= 0 ? from_monday / 7 : (from_monday - 6) / 7;
}

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// The day of a daily backup's name (or of its partial file, with `part`).
bool day_of_name(std::string_view name, bool part, Day* out) {
  const std::string_view suffix = part ? kPartSuffix : kSuffix;
  if (name.substr(0, kPrefix.size()) != kPrefix || !ends_with(name, suffix)) return false;
  // Both suffixes begin with a dot, which the prefix lacks, so the two cannot overlap in a
  // matching name and this length cannot wrap below zero.
  const std::string_view middle =
      name.substr(kPrefix.size(), name.size() - kPrefix.size() - suffix.size());
  return parse_day(middle, out);
}

// The names of the regular files in `folder`; what cannot be read is left out.
std::vector<std::string> regular_files(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  fs::directory_iterator it(path_of(folder), ec);
  if (ec) return names;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const std::u8string name = it->path().filename().u8string();
    std::string utf8(name.begin(), name.end());
    std::string path = folder;
    path += kSeparator;
    path += utf8;
    if (file_kind(path.c_str()) == FileKindRegular) names.push_back(std::move(utf8));
  }
  return names;
}

// A folder of its own at `folder`, made when missing.
bool own_folder(const std::string& folder) {
  std::error_code ec;
  if (file_kind(folder.c_str()) == FileKindMissing) fs::create_directory(path_of(folder), ec);
  // Looking again, rather than trusting ec, also accepts a folder that another process made in the
  // meantime.
  return file_kind(folder.c_str()) == FileKindFolder;
}

}  // namespace

std::string history_backup_daily_name(std::string_view day) {
  std::string name(kPrefix);
  name.append(day).append(kSuffix);
  return name;
}

std::string history_local_day(std::int64_t unix_seconds) {
  const std::time_t t = static_cast<std::time_t>(unix_seconds);
  if (static_cast<std::int64_t>(t) != unix_seconds) return {};
  const std::tm* local = std::localtime(&t);
  char text[16] = {};
  // Anything but 10 characters is refused: the year 10000 would give 11, which parse_day could not
  // read back.
  if (!local || std::strftime(text, sizeof text, "%Y-%m-%d", local) != 10) return {};
  return text;
}

std::vector<std::string> history_backup_expired(const std::vector<std::string>& names) {
  std::vector<std::pair<std::string, Day>> backups;
  std::vector<std::string> expired;
  for (const std::string& name : names) {
    Day day;
    if (day_of_name(name, false, &day))
      backups.emplace_back(name, day);
    else if (day_of_name(name, true, &day))
      expired.push_back(name);
  }
  // The names sort as their days do; the newest first.
  std::sort(backups.begin(), backups.end(),
            [](const auto& a, const auto& b) { return a.first > b.first; });
  // The weeks that already have a kept backup, filled by both branches below. With a backup for
  // each day up to Sunday 2024-03-17, the 17th back to the 11th are kept as days, then the Sundays
  // 10 March, 3 March, 25 February and 18 February as weeks; the rest expire.
  std::set<std::int64_t> weeks_seen;
  int days = 0, weeks = 0;
  for (const auto& [name, day] : backups) {
    const std::int64_t week = week_of(day);
    // Counts backups, not calendar days, so days without practice use up no place.
    if (days < HISTORY_BACKUP_DAYS_KEPT) {
      ++days;
      weeks_seen.insert(week);
    } else if (weeks < HISTORY_BACKUP_WEEKS_KEPT && weeks_seen.insert(week).second) {
      ++weeks;
    } else {
      expired.push_back(name);
    }
  }
  return expired;
}

namespace {

// The path of the backup of `day` in `folder`, or "" when the folder holds
// it already.
Status daily_target(HistoryStore* store, const char* folder, std::string_view day,
                    std::string* out_path) {
  Day parsed;
  // The day is checked before it becomes part of a file name, so it cannot bring in a separator.
  if (!store || !store->db || !folder || !parse_day(day, &parsed)) return StatusInvalidArgument;
  const std::string root(folder);
  if (!own_folder(root)) return StatusWriteFailed;
  const std::string name = history_backup_daily_name(day);
  const std::vector<std::string> names = regular_files(root);
  // An empty path with StatusOk tells the callers that the day has its backup. A partial file has
  // another name and does not count as one.
  out_path->clear();
  if (std::find(names.begin(), names.end(), name) == names.end())
    *out_path = root + kSeparator + name;
  return StatusOk;
}

// Lists the folder afresh, so a backup just made takes its place among those kept. A file that
// could not be removed is not counted and comes up again at the next call.
int prune(const std::string& root) {
  int removed = 0;
  for (const std::string& old : history_backup_expired(regular_files(root))) {
    std::string path = root;
    path += kSeparator;
    path += old;
    if (history_remove_file(path.c_str())) ++removed;
  }
  return removed;
}

}  // namespace

Status history_backup_daily(HistoryStore* store, const char* folder, std::string_view day,
                            HistoryDailyBackup* out) noexcept {
  if (out) *out = HistoryDailyBackup{};
  try {
    std::string path;
    const Status status = daily_target(store, folder, day, &path);
    if (status != StatusOk) return status;
    HistoryDailyBackup done;
    if (!path.empty()) {
      const Status copied = history_backup_to_file(store, path.c_str());
      // Returning before prune means that a failed backup costs no older one.
      if (copied != StatusOk) return copied;
      done.made = true;
    }
    done.removed = prune(folder);
    if (out) *out = done;
    return StatusOk;
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  } catch (...) {  // a name the platform cannot convert
    return StatusWriteFailed;
  }
}

Status history_backup_daily_begin(HistoryStore* store, const char* folder, std::string_view day,
                                  HistoryBackupJob** out_job) noexcept {
  if (!out_job) return StatusInvalidArgument;
  *out_job = nullptr;
  try {
    std::string path;
    const Status status = daily_target(store, folder, day, &path);
    if (status != StatusOk) return status;
    // Nothing is pruned while the job is pending: history_backup_expired lists partial files
    // whatever their day, today's included.
    if (!path.empty()) return history_backup_begin(store, path.c_str(), out_job);
    (void)prune(folder);
    return StatusOk;
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  } catch (...) {  // a name the platform cannot convert
    return StatusWriteFailed;
  }
}

// A result of 0 also stands for a null folder or an exception part of the way, when some files may
// already be gone.
int history_backup_daily_prune(const char* folder) noexcept {
  if (!folder) return 0;
  try {
    return prune(folder);
  } catch (...) {  // memory, or a name the platform cannot convert
    return 0;
  }
}
