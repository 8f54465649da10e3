// The guide's settings as text values of the settings table.
#include "guide/guide_settings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "history/history_goals.h"

namespace {

// Loads and stores the guide's options as short text values in the history store. Target and focus
// have one key per input, built by key_of, while the accuracy option is shared by all inputs.
// Reading starts from the defaults and fills in the values one after another, stopping at the
// first failed read; the target and focus writers check their value before storing it.
constexpr std::size_t kValueSize = 32;
constexpr const char kAccuracyKey[] = "guided_accuracy";

std::string key_of(const char* what, GuideInput input) {
  return std::string("guided_") + what + "_" + guide_input_tag(input);
}

// The first code point of a UTF-8 value, or 0 when it holds none or more.
std::uint32_t single_key(const char* value) noexcept {
  // Two slots are enough to tell a single key from a longer value.
  std::uint32_t cps[2];
  const std::size_t n = text_decode_utf8(value, std::strlen(value), cps, 2);
  return n == 1 && cps[0] != kReplacementChar ? cps[0] : 0;
}

}  // namespace

Status guide_settings_read(HistoryStore* store, GuideInput input, GuideSettings* out) noexcept {
  if (out == nullptr) return StatusInvalidArgument;
  *out = GuideSettings{};
  if (store == nullptr) return StatusOk;
  try {
    char value[kValueSize];
    Status s = history_get_setting(store, key_of("target", input).c_str(), "", value, sizeof value);
    if (s != StatusOk) return s;
    char* end = nullptr;
    const long target = std::strtol(value, &end, 10);
    // The whole value must be a number: "200x" keeps the default. The range is not checked here,
    // since guide_target replaces a target out of range when the state is computed.
    if (end != value && *end == '\0') out->target = static_cast<double>(target);
    s = history_get_setting(store, kAccuracyKey, "0", value, sizeof value);
    if (s != StatusOk) return s;
    out->require_accuracy = std::strcmp(value, "1") == 0;
    s = history_get_setting(store, key_of("focus", input).c_str(), "", value, sizeof value);
    if (s != StatusOk) return s;
    // A stored key that is not in this input's order becomes 0, the automatic focus.
    out->focus_key = guide_key_index(input, single_key(value)) >= 0 ? single_key(value) : 0;
    return StatusOk;
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

Status guide_settings_write_target(HistoryStore* store, GuideInput input, double target) noexcept {
  // The range test is negated as a whole so that NaN, which fails both comparisons, is refused
  // too.
  if (store == nullptr || !(target >= guide_min_target(input) && target <= guide_max_target(input)))
    return StatusInvalidArgument;
  // A whole number, so that no locale's decimal point ever enters the file.
  char value[kValueSize];
  std::snprintf(value, sizeof value, "%ld", std::lround(target));
  try {
    return history_set_setting(store, key_of("target", input).c_str(), value);
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}

Status guide_settings_write_accuracy(HistoryStore* store, bool require) noexcept {
  return history_set_setting(store, kAccuracyKey, require ? "1" : "0");
}

Status guide_settings_write_focus(HistoryStore* store, GuideInput input,
                                  std::uint32_t key) noexcept {
  // Key 0 passes without a lookup because it is no key of the order but the request for automatic
  // focus.
  if (store == nullptr || (key != 0 && guide_key_index(input, key) < 0))
    return StatusInvalidArgument;
  try {
    const std::string value = key != 0 ? guide_key_text(key) : std::string();
    return history_set_setting(store, key_of("focus", input).c_str(), value.c_str());
  } catch (const std::bad_alloc&) {
    return StatusOutOfMemory;
  }
}
