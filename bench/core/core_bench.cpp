// Practice core benchmarks, each beside a baseline measured in the same run:
// per-keystroke cost of the session engine (committed characters, and keys
// of romaji and kana input against an ASCII keystroke), and loading and
// importing an 8 MB exercise file of 400,000 lines with 10% duplicates.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "core/exercise_set.h"
#include "core/practice_session.h"

namespace {

// --- keystrokes -------------------------------------------------------------

constexpr std::size_t kExerciseLength = 4096;
const char* const kKana[] = {"あ", "い", "う", "え", "お", "か", "き", "く"};

std::vector<std::uint32_t> exercise_code_points() {
  std::string text;
  for (std::size_t i = 0; i < kExerciseLength; ++i) text += kKana[i % 8];
  return text_code_points(text);
}

// One committed character per iteration through a long run: exercises of
// 4096 kana, the next one added at each completion, every 16th key wrong.
void BM_FeedUtf8(benchmark::State& state) {
  const std::vector<std::uint32_t> exercise = exercise_code_points();
  PracticeSessionPtr s(practice_session_create(JudgeStrict));
  if (practice_session_add_exercise(s.get(), exercise.data(), kExerciseLength) != StatusOk)
    state.SkipWithError("add failed");
  std::uint64_t now = 1000;
  std::size_t i = 0;
  std::size_t pos = 0;
  for (auto _ : state) {
    const char* key = (++i % 16 == 0) ? "ん" : kKana[pos % 8];
    benchmark::DoNotOptimize(practice_session_feed_utf8(s.get(), key, 3, now += 150));
    if (practice_session_is_exercise_complete(s.get())) {
      if (practice_session_add_exercise(s.get(), exercise.data(), kExerciseLength) != StatusOk)
        state.SkipWithError("add failed");
      pos = 0;
    } else if (i % 16 != 0) {
      ++pos;
    }
  }
  std::uint32_t events = 0;
  practice_session_events(s.get(), &events);
  state.counters["events"] = events;
  state.SetItemsProcessed(state.iterations());
}

// The least a keystroke logger does: decode the character, compare it, append
// a record to a growing array.
void BM_FeedBaseline(benchmark::State& state) {
  const std::vector<std::uint32_t> exercise = exercise_code_points();
  std::vector<InputEvent> log;
  std::size_t i = 0;
  std::size_t pos = 0;
  for (auto _ : state) {
    const char* key = (++i % 16 == 0) ? "ん" : kKana[pos % 8];
    std::uint32_t cp = 0;
    text_decode_utf8(key, 3, &cp, 1);
    const std::uint32_t expected = exercise[pos];
    log.push_back(InputEvent{static_cast<std::uint32_t>(i), 0, static_cast<std::uint32_t>(pos),
                             expected, cp, EventKindChar, cp == expected});
    if (cp == expected && ++pos == kExerciseLength) pos = 0;
    benchmark::DoNotOptimize(log.data());
  }
  state.SetItemsProcessed(state.iterations());
}

// --- keys of romaji and kana input ----------------------------------------

// The keystroke benchmarks below start a new session after this many events:
// a practice run logs a few thousand keystrokes, not millions, and the
// figures are then about judging rather than about a log of millions.
constexpr std::uint32_t kRunEvents = 65536;

std::uint32_t events_of(const PracticeSession* s) {
  std::uint32_t n = 0;
  practice_session_events(s, &n);
  return n;
}

// One exercise of 4096 characters of the given pieces, in the given input
// method, with the idle limit the practice flow sets.
struct KeyRun {
  std::vector<std::uint32_t> exercise;
  std::vector<std::uint32_t> keys;  // the keys that type it, following the guide
  PracticeSessionPtr session;

  KeyRun(InputMethod method, const std::vector<const char*>& pieces) {
    for (std::size_t i = 0; exercise.size() < kExerciseLength; ++i) {
      for (std::uint32_t cp : text_code_points(pieces[i % pieces.size()])) exercise.push_back(cp);
    }
    exercise.resize(kExerciseLength);
    session = start(method);
    // The keys come from the guide of a run typed once beforehand.
    PracticeSessionPtr probe = start(method);
    while (!practice_session_is_exercise_complete(probe.get())) {
      keys.push_back(practice_session_next_key(probe.get()));
      if (practice_session_feed_key(probe.get(), keys.back(), 0) != StatusOk) break;
    }
  }

  PracticeSessionPtr start(InputMethod method) const {
    PracticeSessionPtr s(practice_session_create(JudgeStrict));
    (void)practice_session_set_input_method(s.get(), method);
    (void)practice_session_set_idle_limit(s.get(), kIdleLimitMs);
    (void)practice_session_add_exercise(s.get(), exercise.data(), kExerciseLength);
    return s;
  }
};

// After a keystroke: the position of the next key, or at the end of the
// exercise the next one added (a fresh run once this one is long), outside the
// timed part.
template <class Restart>
void next_position(benchmark::State& state, PracticeSessionPtr& session,
                   const std::uint32_t* exercise, bool wrong, std::size_t& pos, Restart restart) {
  if (!practice_session_is_exercise_complete(session.get())) {
    if (!wrong) ++pos;
    return;
  }
  state.PauseTiming();
  if (events_of(session.get()) >= kRunEvents) {
    session = restart();
  } else if (practice_session_add_exercise(session.get(), exercise, kExerciseLength) != StatusOk) {
    state.SkipWithError("add failed");
  }
  state.ResumeTiming();
  pos = 0;
}

// One key per iteration through a long run, every 16th key wrong, the next
// exercise added at each completion as in BM_FeedUtf8, but outside the timed
// part: what is measured is the judging of a key (BM_AddExercise measures the
// adding).
void feed_keys(benchmark::State& state, InputMethod method, const std::vector<const char*>& pieces,
               std::uint32_t wrong_key) {
  KeyRun run(method, pieces);
  std::uint64_t now = 1000;
  std::size_t i = 0;
  std::size_t pos = 0;
  for (auto _ : state) {
    const bool wrong = ++i % 16 == 0;
    benchmark::DoNotOptimize(practice_session_feed_key(
        run.session.get(), wrong ? wrong_key : run.keys[pos], now += 150));
    next_position(state, run.session, run.exercise.data(), wrong, pos,
                  [&] { return run.start(method); });
  }
  state.SetItemsProcessed(state.iterations());
}

const std::vector<const char*> kSentence = {
    "しゃしん", "を", "とって", "ください", "、", "きょう", "は", "いい", "てんき", "です", "。"};

void BM_FeedKeyRomaji(benchmark::State& state) {
  feed_keys(state, InputMethodRomaji, kSentence, 'v');
}

void BM_FeedKeyKana(benchmark::State& state) {
  feed_keys(state, InputMethodKana, kSentence, U'ぬ');
}

// The ASCII keystroke the key input is measured against: one committed ASCII
// character through the engine, in the same conditions (the adding of the
// next exercise outside the timed part).
void BM_FeedAscii(benchmark::State& state) {
  std::vector<std::uint32_t> exercise(kExerciseLength);
  const std::string letters = "shashinwottekudasai";
  for (std::size_t i = 0; i < kExerciseLength; ++i) exercise[i] = letters[i % letters.size()];
  auto start = [&] {
    PracticeSessionPtr fresh(practice_session_create(JudgeStrict));
    (void)practice_session_set_idle_limit(fresh.get(), kIdleLimitMs);
    (void)practice_session_add_exercise(fresh.get(), exercise.data(), kExerciseLength);
    return fresh;
  };
  PracticeSessionPtr s = start();
  std::uint64_t now = 1000;
  std::size_t i = 0;
  std::size_t pos = 0;
  for (auto _ : state) {
    const bool wrong = ++i % 16 == 0;
    const char key = wrong ? 'q' : static_cast<char>(exercise[pos]);
    benchmark::DoNotOptimize(practice_session_feed_utf8(s.get(), &key, 1, now += 150));
    next_position(state, s, exercise.data(), wrong, pos, start);
  }
  state.SetItemsProcessed(state.iterations());
}

// Adding one exercise of 40 kana (a sentence with its reading), in text
// input (argument 0), romaji (1) and kana input (2): what the engine does
// between two exercises.
void BM_AddExercise(benchmark::State& state) {
  const auto method = static_cast<InputMethod>(state.range(0));
  std::vector<std::uint32_t> reading;
  while (reading.size() < 40) {
    for (const char* piece : kSentence)
      for (std::uint32_t cp : text_code_points(piece)) reading.push_back(cp);
  }
  reading.resize(40);
  const std::vector<std::uint32_t> text =
      text_code_points("写真を撮ってください。今日はいい天気です。");
  PracticeSessionPtr s;
  int added = 0;
  for (auto _ : state) {
    if (added++ % 1024 == 0) {
      state.PauseTiming();
      s.reset(practice_session_create(JudgeStrict));
      (void)practice_session_set_input_method(s.get(), method);
      state.ResumeTiming();
    }
    benchmark::DoNotOptimize(practice_session_add_exercise_with_reading(
        s.get(), text.data(), static_cast<std::uint32_t>(text.size()), reading.data(),
        static_cast<std::uint32_t>(reading.size())));
  }
  state.SetItemsProcessed(state.iterations());
}

// --- files ------------------------------------------------------------------

constexpr int kLines = 400000;

// 400,000 lines of 20 bytes (8,000,000 bytes); every tenth line repeats an
// earlier one.
const std::string& import_text() {
  static const std::string text = [] {
    std::string s;
    s.reserve(std::size_t{kLines} * 20);
    char line[64];
    for (int i = 0; i < kLines; ++i) {
      // A repeat copies the line of an earlier multiple of ten.
      const long long tens = i / 10;
      const long long n = (i % 10 == 9) ? (tens * 7919) % (tens + 1) * 10 : i;
      std::snprintf(line, sizeof line, "練習問題%07lld\n", n);
      s += line;
    }
    return s;
  }();
  return text;
}

struct Folder {
  std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("tapwise-bench-" + std::to_string(::getpid()));
  Folder() { std::filesystem::create_directories(root); }
  ~Folder() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  std::string file(const char* name) const { return (root / name).string(); }
};

const Folder& folder() {
  static const Folder f;
  return f;
}

const std::string& source_file() {
  static const std::string path = [] {
    const std::string p = folder().file("source.txt");
    std::FILE* f = std::fopen(p.c_str(), "wb");
    std::fwrite(import_text().data(), 1, import_text().size(), f);
    std::fclose(f);
    return p;
  }();
  return path;
}

void BM_Load(benchmark::State& state) {
  const std::string& path = source_file();
  for (auto _ : state) {
    ExerciseSet set;
    if (exercise_set_load(&set, path.c_str()) != StatusOk) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(set.count);
    exercise_set_free(&set);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(import_text().size()));
}

// Reading the whole file into memory and counting its lines.
void BM_LoadBaseline(benchmark::State& state) {
  const std::string& path = source_file();
  for (auto _ : state) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    std::vector<char> buffer(std::size_t{1} << 16);
    std::size_t size = 0;
    while (const std::size_t n = std::fread(buffer.data() + size, 1, buffer.size() - size, f)) {
      size += n;
      if (size == buffer.size()) buffer.resize(buffer.size() * 2);
    }
    std::fclose(f);
    std::size_t lines = 0;
    for (std::size_t i = 0; i < size; ++i) lines += buffer[i] == '\n';
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(import_text().size()));
}

// Merging the text into an empty target: 360,000 lines written, 40,000 skipped.
void BM_Import(benchmark::State& state) {
  const std::string& text = import_text();
  const std::string target = folder().file("target.txt");
  std::uint32_t added = 0;
  std::uint32_t skipped = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::remove(target);
    state.ResumeTiming();
    if (exercise_file_import(target.c_str(), text.data(), text.size(), &added, &skipped) !=
        StatusOk)
      state.SkipWithError("import failed");
  }
  state.counters["added"] = added;
  state.counters["skipped"] = skipped;
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// A plain hash-set dedupe of the same lines in memory.
void BM_ImportBaseline(benchmark::State& state) {
  const std::string_view text = import_text();
  for (auto _ : state) {
    std::unordered_set<std::string_view> seen;
    std::size_t kept = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t end = text.find('\n', pos);
      if (end == std::string_view::npos) end = text.size();
      kept += seen.insert(text.substr(pos, end - pos)).second;
      pos = end + 1;
    }
    benchmark::DoNotOptimize(kept);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

BENCHMARK(BM_FeedUtf8);
BENCHMARK(BM_FeedBaseline);
BENCHMARK(BM_FeedAscii);
BENCHMARK(BM_FeedKeyRomaji);
BENCHMARK(BM_FeedKeyKana);
BENCHMARK(BM_AddExercise)->Arg(InputMethodText)->Arg(InputMethodRomaji)->Arg(InputMethodKana);
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportBaseline)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
