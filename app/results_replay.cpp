// The replay of a run as styled lines.
#include "app/results_replay.h"

#include <new>

#include "core/text.h"

namespace {

constexpr std::uint32_t kVisibleSpace = 0x2423;  // ␣

std::string utf8_of(std::uint32_t cp) {
  if (cp == ' ' || cp == 0x3000) cp = kVisibleSpace;
  char bytes[4];
  return {bytes, text_encode_code_point(cp, bytes)};
}

// One line of judged text with its wrong places in style 1.
void append_marked(FlowPanel& panel, const ReplayExercise& ex) {
  std::uint32_t at = 0;
  const auto n = static_cast<std::uint32_t>(ex.judged.size());
  for (const ReplayMiss& miss : ex.misses) {
    if (miss.pos < at || miss.pos >= n) continue;
    panel.append(ex.judged.data() + at, miss.pos - at, 0);
    const std::uint32_t length = std::min(miss.length, n - miss.pos);
    panel.append(ex.judged.data() + miss.pos, length, 1);
    at = miss.pos + length;
  }
  panel.append(ex.judged.data() + at, n - at, 0);
  panel.append("\n", 0);
}

std::string typed_instead(const ReplayExercise& ex, DisplayLanguage language) {
  std::string parts;
  for (const ReplayMiss& miss : ex.misses) {
    std::string place;
    for (std::uint32_t i = 0; i < miss.length && miss.pos + i < ex.judged.size(); ++i)
      place += utf8_of(ex.judged[miss.pos + i]);
    if (!parts.empty()) parts += message_text_in(language, MsgReplayMissJoin);
    parts += message_format_in(language, MsgReplayMiss, place.c_str(),
                               results_replay_typed(miss.typed).c_str());
  }
  return message_format_in(language, MsgReplayTypedInstead, parts.c_str());
}

}  // namespace

std::string results_replay_typed(std::string_view typed_utf8) {
  const std::vector<std::uint32_t> keys = text_code_points(typed_utf8);
  std::string out;
  for (std::size_t i = 0; i < keys.size();) {
    std::size_t run = 1;
    while (i + run < keys.size() && keys[i + run] == keys[i]) ++run;
    out += utf8_of(keys[i]);
    if (run > 1) out += text_format("\u00D7%zu", run);
    i += run;
  }
  return out;
}

void results_replay_panel(const PracticeReplay& replay, DisplayLanguage language,
                          FlowPanel& panel) noexcept {
  panel.clear();
  try {
    // A wrong character as the exercise panel marks one.
    FlowTextStyle wrong = flow_style(FlowFontNote, ColorCurrentWrongText);
    wrong.back_color = ColorCurrentWrongBack;
    wrong.fill_back = true;
    wrong.underline = true;
    panel.styles = {flow_style(FlowFontNote, ColorInputText), wrong,
                    flow_style(FlowFontSmallUi, ColorGuideText)};
    panel.append(message_text_in(language, MsgReplayHeading), 2);
    panel.append("\n", 2);
    std::uint32_t number = 0;
    for (const ReplayExercise& ex : replay.exercises) {
      panel.append(text_format("%u. ", ++number), 0);
      if (!ex.reading.empty()) {
        panel.append(ex.text, 0);
        panel.append("\n", 0);
        panel.append(text_format("%*s", static_cast<int>(text_format("%u. ", number).size()), ""),
                     0);
      }
      append_marked(panel, ex);
      if (!ex.misses.empty()) {
        panel.append(typed_instead(ex, language), 2);
        panel.append("\n", 2);
      }
    }
  } catch (const std::bad_alloc&) {
    panel.clear();
  }
}
