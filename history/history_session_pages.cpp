// A few pages of a session list, read on demand.
#include "history/history_session_pages.h"

#include <algorithm>
#include <new>

namespace {

// Serves single rows of a session list from a small cache of pages. row() checks the index against
// total_, then page_of() finds the page that holds it or reads that page from the store. pages_
// runs from the most to the least recently used, and a row's pointer leads into a kept page, so it
// lasts only until that page is dropped or the list is reset. Rows frees the array a query hands
// over on each way out, exceptions included.
struct Rows {
  HistorySessionRow* items = nullptr;
  std::size_t count = 0;
  Rows() = default;
  Rows(const Rows&) = delete;
  Rows& operator=(const Rows&) = delete;
  ~Rows() { history_free(items); }
};

}  // namespace

void HistorySessionPages::reset(HistoryStore* store, const HistoryCondition* condition,
                                std::int64_t total) noexcept {
  store_ = store;
  condition_.reset();
  if (condition != nullptr) condition_ = *condition;
  total_ = store != nullptr ? std::max<std::int64_t>(total, 0) : 0;
  pages_.clear();
}

void HistorySessionPages::reset_to_day(HistoryStore* store, const HistoryCondition* condition,
                                       std::int32_t day, std::uint32_t day_limit) noexcept {
  reset(store, condition, 0);
  if (store == nullptr) return;
  Rows rows;
  if (history_list_sessions_of_day(store, condition, day, day_limit, &rows.items, &rows.count) !=
      StatusOk)
    return;
  try {
    // first stays 0, so this page covers each index below total_ and page_of() never goes on to
    // read another.
    Page page;
    page.rows.assign(rows.items, rows.items + rows.count);
    pages_.push_front(std::move(page));
    // The whole day is one page, kept whatever else is asked for.
    total_ = static_cast<std::int64_t>(rows.count);
  } catch (const std::bad_alloc&) {
    pages_.clear();
  }
}

const HistorySessionPages::Page* HistorySessionPages::page_of(std::int64_t index) noexcept {
  for (auto it = pages_.begin(); it != pages_.end(); ++it) {
    if (index >= it->first && index < it->first + static_cast<std::int64_t>(it->rows.size())) {
      // Moves the list node without copying it, so pointers to its rows stay valid.
      pages_.splice(pages_.begin(), pages_, it);
      return &pages_.front();
    }
  }
  HistorySessionPage wanted;
  // Rounds down to the page's first row: index 130 gives 130 / 64 * 64 = 128.
  wanted.first = index / kPageRows * kPageRows;
  wanted.limit = kPageRows;
  wanted.total = total_;
  // Scrolling on from a page kept: the next one goes on from its last row.
  for (const Page& kept : pages_) {
    if (!kept.rows.empty() &&
        kept.first + static_cast<std::int64_t>(kept.rows.size()) == wanted.first) {
      wanted.after_id = kept.rows.back().id;
      break;
    }
  }
  Rows rows;
  failure_ = history_list_session_page(store_, condition_ ? &*condition_ : nullptr, wanted,
                                       &rows.items, &rows.count);
  if (failure_ != StatusOk || rows.count == 0) return nullptr;
  try {
    Page page;
    page.first = wanted.first;
    page.rows.assign(rows.items, rows.items + rows.count);
    if (pages_.size() >= kPagesKept) pages_.pop_back();
    pages_.push_front(std::move(page));
  } catch (const std::bad_alloc&) {
    failure_ = StatusOutOfMemory;
    return nullptr;
  }
  const Page& page = pages_.front();
  // The page can be shorter than total_ promised, so the index may lie past its last row.
  return index < page.first + static_cast<std::int64_t>(page.rows.size()) ? &page : nullptr;
}

const HistorySessionRow* HistorySessionPages::row(std::int64_t index) noexcept {
  failure_ = StatusOk;
  if (store_ == nullptr || index < 0 || index >= total_) return nullptr;
  const Page* page = page_of(index);
  return page != nullptr ? &page->rows[static_cast<std::size_t>(index - page->first)] : nullptr;
}
