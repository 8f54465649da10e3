// The rows of one session list (a condition's, every session's or one
// day's) as a virtual list view asks for them: read a page at a time when a
// row is first wanted, each page after the one before it by key, and only a
// few pages kept, so that showing and scrolling the list cost the same
// however many sessions it holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <optional>
#include <vector>

#include "history/history_query.h"

class HistorySessionPages {
 public:
  // Rows read at a time, and pages kept.
  static constexpr std::uint32_t kPageRows = 64;
  static constexpr std::size_t kPagesKept = 8;

  // Forgets every row: the list of `condition` (null: every session), which
  // is `total` sessions long; with `day`, the sessions of that local day
  // instead (at most `day_limit`, read at once, `total` left aside). `store`
  // may be null (an empty list); it must outlive the pages.
  void reset(HistoryStore* store, const HistoryCondition* condition, std::int64_t total) noexcept;
  void reset_to_day(HistoryStore* store, const HistoryCondition* condition, std::int32_t day,
                    std::uint32_t day_limit) noexcept;

  // The rows the list holds.
  std::int64_t size() const noexcept { return total_; }

  // Row `index` (0: the newest), read with its page when it is not kept;
  // null past the end, or when the page cannot be read (memory, a busy or
  // failing history), when it is asked for again later.
  const HistorySessionRow* row(std::int64_t index) noexcept;

  // Why the last row asked for could not be had (StatusOk when it was, or
  // when it lies outside the list).
  Status failure() const noexcept { return failure_; }

 private:
  struct Page {
    std::int64_t first = 0;
    std::vector<HistorySessionRow> rows;
  };
  const Page* page_of(std::int64_t index) noexcept;

  HistoryStore* store_ = nullptr;
  std::optional<HistoryCondition> condition_;
  std::int64_t total_ = 0;
  Status failure_ = StatusOk;
  std::list<Page> pages_;  // the most recently used first
};
