// The guide's settings in the history's settings table: the target speed
// per input ("guided_target_en", "guided_target_romaji",
// "guided_target_kana", a whole number in the input's unit), the accuracy option
// ("guided_accuracy", "1" on) and the focus key picked by hand per input
// ("guided_focus_en", ..., the key's UTF-8, "" for automatic).
#pragma once

#include <cstdint>

#include "core/status.h"
#include "guide/guide_state.h"

struct HistoryStore;

// Reads the settings of `input`; a missing or unreadable value keeps its
// default (GuideSettings{}). Without a store every value is the default.
// Status: StatusOk; StatusInvalidArgument (null out); the history's read
// failures (StatusBusy, StatusDatabaseError), with the defaults in *out.
Status guide_settings_read(HistoryStore* store, GuideInput input, GuideSettings* out) noexcept;

// Each writes one setting. Status: StatusOk; StatusInvalidArgument (null
// store, a target out of the input's range); the history's write failures.
Status guide_settings_write_target(HistoryStore* store, GuideInput input, double target) noexcept;
Status guide_settings_write_accuracy(HistoryStore* store, bool require) noexcept;
// Key 0 returns the focus to automatic.
Status guide_settings_write_focus(HistoryStore* store, GuideInput input,
                                  std::uint32_t key) noexcept;
