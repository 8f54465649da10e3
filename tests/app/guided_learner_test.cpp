// A simulated learner in guided mode, for each input: a typing model whose
// keys start slow and error-prone and improve with every correct press
// types lesson after lesson through the practice flow, each recorded into a
// real history file, from the first key set until every key is included.
// Keys must come in order, one at a time; the focus must always be the
// weakest included key; and deleting the newest lesson from (a copy of) the
// history must give back the state from before it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>

#include "app/practice_finish.h"
#include "app/practice_flow.h"
#include "core/text.h"
#include "guide/guide_plan.h"
#include "history/history_delete.h"
#include "history/history_store.h"
#include "tests/support/temp_dir.h"

namespace {

// One key of the model: its time and its chance of a wrong press, both
// falling with practice towards a fast, accurate floor.
struct ModelKey {
  double ms;
  double error;
};

class Learner {
 public:
  Learner(GuideInput input, std::uint64_t seed) : input_(input), random_(seed) {
    target_ms_ = 60000.0 / guide_keys_per_minute(input, guide_default_target(input));
  }

  // How long the press of `key` takes, and whether it goes wrong; a correct
  // press is practice.
  std::uint64_t press_ms(std::uint32_t key, bool* wrong) {
    ModelKey& k = key_of(key);
    *wrong = key != ' ' && static_cast<double>(random_.below(10000)) / 10000.0 < k.error;
    const auto ms = static_cast<std::uint64_t>(k.ms);
    if (!*wrong && key != ' ') {
      const double floor = target_ms_ / 1.6;
      k.ms = floor + (k.ms - floor) * 0.88;
      k.error = std::max(0.01, k.error * 0.9);
    }
    return ms;
  }

 private:
  ModelKey& key_of(std::uint32_t key) {
    auto it = keys_.find(key);
    if (it != keys_.end()) return it->second;
    // A new key takes three to four times the target's time at first.
    const double slow = 3.0 + static_cast<double>(random_.below(100)) / 100.0;
    const ModelKey fresh{key == ' ' ? target_ms_ / 2 : target_ms_ * slow, key == ' ' ? 0 : 0.15};
    return keys_.emplace(key, fresh).first->second;
  }

  GuideInput input_;
  GuideRandom random_;
  double target_ms_ = 0;
  std::map<std::uint32_t, ModelKey> keys_;
};

std::uint32_t fixed_random(void* context) {
  auto* r = static_cast<GuideRandom*>(context);
  return r->below(0x8000);
}

// The wrong key a slip presses: another key of the order; in romaji a digit,
// since a wrong letter may spell the kana another way (し for しゃ) and the
// guide then rightly asks for keys of that spelling.
std::uint32_t slip_for(GuideInput input, std::uint32_t key) {
  if (input == GuideInputRomaji) return '1';
  const GuideOrder order = guide_order(input);
  const int i = guide_key_index(input, key);
  return order.keys[static_cast<std::size_t>(i < 0 ? 0 : (i + 1) % order.keys.size())];
}

bool same_state(const GuideState& a, const GuideState& b) {
  if (a.included != b.included || a.focus != b.focus || a.learned != b.learned ||
      a.keys.size() != b.keys.size())
    return false;
  for (std::size_t i = 0; i < a.keys.size(); ++i) {
    if (a.keys[i].confidence != b.keys[i].confidence || a.keys[i].tries != b.keys[i].tries)
      return false;
  }
  return true;
}

class GuidedLearner : public ::testing::TestWithParam<GuideInput> {
 protected:
  void SetUp() override { ASSERT_EQ(history_open(&store_, path().c_str()), StatusOk); }
  void TearDown() override { history_close(store_); }
  std::string path() const { return dir_.path("history.sqlite3"); }

  // Types the lesson of `plan` through the flow and records it; returns the
  // session id.
  std::int64_t type_lesson(const GuidePlan& plan, Learner& learner) {
    PracticeFlow flow;
    flow.random = {fixed_random, &flow_random_};
    FlowView view;
    FlowStart start;
    start.mode = PracticeModeGuided;
    start.guide = &plan;
    start.input_method = guide_input_method(plan.state.input);
    start.started_unix = 1800000000 + lessons_ * 600;
    start.now = clock_;
    begin_practice_run(flow, start, view);
    EXPECT_TRUE(practice_in_progress(flow));
    const GuideInput input = plan.state.input;
    int guard = 0;
    while (practice_in_progress(flow) && !view.finish && ++guard < 5000) {
      const std::uint32_t key = practice_session_next_key(flow.run.run_session.get());
      if (key != ' ') {
        EXPECT_GE(guide_key_index(input, key), 0) << "key U+" << std::hex << key;
        EXPECT_LT(static_cast<std::uint32_t>(guide_key_index(input, key)), plan.state.included)
            << "a key outside the lesson's set";
      }
      bool wrong = false;
      clock_ += learner.press_ms(key, &wrong);
      const std::uint32_t typed = wrong ? slip_for(input, key) : key;
      view.clear();
      if (input == GuideInputEnglish) {
        char utf8[4];
        practice_on_text(flow, std::string_view(utf8, text_encode_code_point(typed, utf8)), clock_,
                         view);
      } else {
        practice_on_key(flow, typed, clock_, view);
      }
    }
    EXPECT_TRUE(view.finish) << "the lesson ends after its last exercise";
    ResultsSummaryInput in = practice_record_run(flow, clock_ + 10, store_, nullptr);
    EXPECT_EQ(in.outcome, RecordCompared);
    view.clear();
    practice_finish_view(flow, in, nullptr, FinishLessonDone, view);
    clock_ += 5000;
    ++lessons_;
    return in.session_id;
  }

  // The state of a copy of the history without session `id`.
  GuideState state_without(std::int64_t id) {
    const std::string copy = dir_.path("copy.sqlite3");
    std::remove(copy.c_str());
    const std::string sql = "VACUUM INTO '" + copy + "';";
    EXPECT_EQ(sqlite3_exec(store_->db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    HistoryStore* other = nullptr;
    EXPECT_EQ(history_open(&other, copy.c_str()), StatusOk);
    EXPECT_EQ(history_delete_session(other, id), StatusOk);
    GuideState s;
    EXPECT_EQ(guide_state_read(other, GetParam(), GuideSettings{}, 0, &s), StatusOk);
    history_close(other);
    return s;
  }

  TempDir dir_;
  HistoryStore* store_ = nullptr;
  GuideRandom flow_random_{99};
  std::uint64_t clock_ = 10000;
  int lessons_ = 0;
};

TEST_P(GuidedLearner, FromTheFirstSetToEveryKeyInOrderFocusOnTheWeakest) {
  const GuideInput input = GetParam();
  GuideWordIndex index;
  ASSERT_EQ(guide_word_index_build(input, &index), StatusOk);
  const auto total = static_cast<std::uint32_t>(guide_order(input).keys.size());
  Learner learner(input, 5);
  std::uint32_t included = guide_order(input).start_count;
  int lesson = 0;
  for (; lesson < 600; ++lesson) {
    GuidePlan plan;
    ASSERT_EQ(guide_plan_next(store_, index, GuideSettings{}, 0, 100 + lesson, &plan), StatusOk);
    const GuideState& s = plan.state;
    // Keys come in order, one at a time, and never go.
    ASSERT_GE(s.included, included);
    ASSERT_LE(s.included, included + 1) << "lesson " << lesson;
    included = s.included;
    // The focus is the weakest included key (the first of equals).
    for (std::uint32_t i = 0; i < s.included; ++i) {
      ASSERT_LE(s.keys[s.focus].confidence, s.keys[i].confidence) << "lesson " << lesson;
      if (s.keys[i].confidence == s.keys[s.focus].confidence) {
        ASSERT_LE(s.focus, i);
      }
    }
    if (s.all_included()) break;

    const std::int64_t id = type_lesson(plan, learner);
    ASSERT_GT(id, 0);
    // Deleting the lesson gives back the state it was made for.
    ASSERT_TRUE(same_state(state_without(id), s)) << "lesson " << lesson;
  }
  EXPECT_EQ(included, total);
  EXPECT_LT(lesson, 600) << "every key is included within the lessons allowed";
  // Once all keys are in, lessons go on with the weakest.
  GuidePlan last;
  ASSERT_EQ(guide_plan_next(store_, index, GuideSettings{}, 0, 1, &last), StatusOk);
  EXPECT_TRUE(last.state.all_included());
  EXPECT_FALSE(last.lesson.words.empty());
}

INSTANTIATE_TEST_SUITE_P(Inputs, GuidedLearner,
                         ::testing::Values(GuideInputEnglish, GuideInputRomaji, GuideInputKana),
                         [](const auto& info) { return std::string(guide_input_tag(info.param)); });

}  // namespace
