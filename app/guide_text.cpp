// Texts of guided training, composed from the catalog.
#include "app/guide_text.h"

#include <new>

#include "messages/message_count.h"

namespace {

// Composes the sentences of guided training from catalog messages and the guide's state, plan or
// report. The public functions that build whole lines return an empty string when there are no
// keys, which they check before using the focus as an index, and also when memory runs out. The
// helpers in the unnamed namespace may throw, and are called inside those functions' try blocks.
// Progress is worded as complete only when all keys are included and as many are learned.
std::string progress_text(const GuideState& s) {
  if (s.all_included() && s.learned == s.included) return message_text(MsgGuideAllIncluded);
  return message_format(MsgGuideProgress, guide_speed_text(s.input, s.target).c_str(), s.learned,
                        s.included);
}

// Pairs are separated by a space and `between` stands inside each: keys named a, s and k, l give
// "a/s k/l" with "/", and "as kl" with "".
std::string pairs_text(const std::vector<GuidePair>& pairs, const char* between) {
  std::string out;
  for (const GuidePair& p : pairs) {
    if (!out.empty()) out += ' ';
    out += guide_key_name(p.first);
    out += between;
    out += guide_key_name(p.second);
  }
  return out;
}

}  // namespace

MessageId guide_input_label(GuideInput input) noexcept {
  switch (input) {
    case GuideInputRomaji:
      return MsgGuideRomaji;
    case GuideInputKana:
      return MsgGuideKana;
    default:
      return MsgGuideEnglish;
  }
}

MessageId guide_genre(GuideInput input) noexcept {
  return input == GuideInputEnglish ? MsgGuideGenreEnglish : MsgGuideGenreJapanese;
}

std::string guide_speed_text(GuideInput input, double speed) noexcept {
  // Only a negative speed means no data; 0 is formatted as a speed.
  if (speed < 0) return message_text(MsgGuideNoSpeed);
  return message_format_either(guide_speed_unit(input) == GuideUnitWpm, MsgGuideSpeedWpm,
                               MsgGuideSpeedKeys, speed);
}

// Whole numbers in the input's own unit: fill_targets stores each choice as integer item data, so
// a fraction would be lost there.
std::vector<double> guide_target_choices(GuideInput input) {
  switch (input) {
    case GuideInputRomaji:
      return {100, 125, 150, 175, 200, 250, 300, 350, 400};
    case GuideInputKana:
      return {60, 80, 100, 120, 150, 180, 210, 250, 300};
    default:
      return {20, 25, 30, 35, 40, 45, 50, 60, 70, 80, 100};
  }
}

std::string guide_key_name(std::uint32_t key) noexcept {
  try {
    return key == ' ' ? std::string(message_text(MsgSpace)) : guide_key_text(key);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string guide_state_line(const GuideState& s) noexcept {
  try {
    if (s.keys.empty()) return {};
    // Needs s.focus to be below keys.size(); the check above covers only the empty list.
    const GuideKey& focus = s.keys[s.focus];
    const std::string speed = guide_speed_text(s.input, focus.speed);
    std::string line =
        message_format_either(s.focus_by_hand, MsgGuideFocusPicked, MsgGuideFocusSpeed,
                              guide_key_name(focus.key).c_str(), speed.c_str());
    // Puts the joining text in front of each further part, so a part that is left out leaves no
    // stray separator.
    const auto add = [&line](const std::string& part) {
      line += message_text(MsgGuidePartJoin);
      line += part;
    };
    add(progress_text(s));
    if (!s.confusions.empty())
      add(message_format(MsgGuideConfusions, pairs_text(s.confusions, "/").c_str()));
    if (!s.transitions.empty())
      add(message_format(MsgGuideTransitions, pairs_text(s.transitions, "").c_str()));
    return line;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string guide_lesson_notice(const GuidePlan& plan) noexcept {
  try {
    const GuideState& s = plan.state;
    if (s.keys.empty()) return {};
    std::string notice = message_format(MsgGuideLessonNotice, s.included,
                                        guide_key_name(s.keys[s.focus].key).c_str());
    unsigned pseudo = 0;
    // Counts the made-up words; with none, the notice stays a single sentence.
    for (const GuideLessonWord& w : plan.lesson.words) pseudo += w.pseudo ? 1 : 0;
    // The English sentence brings its own space; Japanese needs none.
    if (pseudo > 0)
      notice +=
          message_format_for_count(MsgGuidePseudoNoticeOne, MsgGuidePseudoNotice, pseudo, pseudo);
    return notice;
  } catch (const std::bad_alloc&) {
    return {};
  }
}

std::string guide_report_text(const GuideState& before, const GuideState& after) noexcept {
  try {
    // The report compares two states, so both need keys. A speed below 0 on either side is worded
    // as no data by guide_speed_text.
    if (before.keys.empty() || after.keys.empty()) return {};
    const GuideReport r = guide_report(before, after);
    std::string text = message_format(MsgGuideFocusChange, guide_key_name(r.focus_key).c_str(),
                                      guide_speed_text(after.input, r.before).c_str(),
                                      guide_speed_text(after.input, r.after).c_str());
    // One line; the state's line under it tells the progress.
    if (r.added > 0) {
      text += message_text(MsgGuidePartJoin);
      text += message_format(MsgGuideNewKey, guide_key_name(r.next_key).c_str());
    }
    return text;
  } catch (const std::bad_alloc&) {
    return {};
  }
}
