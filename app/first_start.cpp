// The first-start guide of the idle exercise panel.
#include "app/first_start.h"

#include <new>

void first_start_guide_panel(const char* first_category, DisplayLanguage language,
                             FlowPanel& panel) noexcept {
  panel.clear();
  try {
    panel.styles = {flow_style(FlowFontUiBold, ColorWindowText),
                    flow_style(FlowFontNote, ColorWindowText),
                    flow_style(FlowFontUiBold, ColorBestText)};
    auto text = [language](MessageId id) { return message_text_in(language, id); };
    panel.append(text(MsgFirstStartHeading), 0);
    panel.append("\n", 0);
    panel.append(
        message_format_in(language, MsgFirstStartCourse, first_category ? first_category : ""), 1);
    panel.append("\n", 1);
    panel.append(text(MsgFirstStartHome), 1);
    panel.append("\n", 1);
    panel.append(message_format_in(language, MsgFirstStartModes, text(MsgModeFree),
                                   text(MsgModeOneMinuteTest), text(MsgModeWeakSpots),
                                   text(MsgJudgeStrict), text(MsgJudgeFree)),
                 1);
    panel.append("\n", 1);
    panel.append(message_format_in(language, MsgFirstStartGo, 1), 2);
  } catch (const std::bad_alloc&) {
    panel.clear();
  }
}
