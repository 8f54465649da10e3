// The local_time SQL function over a per-connection cache of each day's
// offset from UTC.
#include "history/history_local_time.h"

#include <chrono>
#include <memory>
#include <new>
#include <optional>
#include <string_view>

#include "history/export_local_time.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kCacheLifetime = std::chrono::seconds(1);

// The cache of one connection, made again once it is a second old.
struct LocalTimeFunction {
  std::optional<LocalTimeCache> cache;
  Clock::time_point made;

  LocalTimeCache& fresh() {
    const Clock::time_point now = Clock::now();
    if (!cache || now - made > kCacheLifetime) {
      cache.emplace();
      made = now;
    }
    return *cache;
  }
};

void local_time(sqlite3_context* context, int, sqlite3_value** args) noexcept {
  if (sqlite3_value_type(args[0]) != SQLITE_TEXT) return;  // NULL: SQLite's own conversion
  const auto* text = sqlite3_value_text(args[0]);
  const int bytes = sqlite3_value_bytes(args[0]);
  if (text == nullptr) return;
  auto* function = static_cast<LocalTimeFunction*>(sqlite3_user_data(context));
  char out[kLocalTimeTextSize];
  std::size_t n = 0;
  try {
    n = function->fresh().format(
        std::string_view(reinterpret_cast<const char*>(text), static_cast<std::size_t>(bytes)),
        out);
  } catch (const std::bad_alloc&) {
    n = 0;  // SQLite converts it instead
  }
  if (n != 0) sqlite3_result_text(context, out, static_cast<int>(n), SQLITE_TRANSIENT);
}

void free_function(void* function) noexcept {
  std::unique_ptr<LocalTimeFunction> owned(static_cast<LocalTimeFunction*>(function));
}

}  // namespace

bool history_register_local_time(sqlite3* db) noexcept {
  std::unique_ptr<LocalTimeFunction> function;
  try {
    function = std::make_unique<LocalTimeFunction>();
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Only the program's own statements may call it, never a schema object.
  // SQLite owns the cache from here, and frees it even when it refuses.
  return sqlite3_create_function_v2(db, "local_time", 1, SQLITE_UTF8 | SQLITE_DIRECTONLY,
                                    function.release(), local_time, nullptr, nullptr,
                                    free_function) == SQLITE_OK;
}
