// GrowArray: an array of plain records that starts at 64 entries and doubles
// when full, and can hand its storage over to a result record.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

template <class T>
class GrowArray {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  static constexpr std::uint32_t kFirstCapacity = 64;

  GrowArray() = default;
  GrowArray(const GrowArray&) = delete;
  GrowArray& operator=(const GrowArray&) = delete;

  // Appends `value`; throws std::bad_alloc when the array cannot grow (the
  // entries stay as they were).
  T& push(const T& value) {
    if (count_ == capacity_) grow_to(capacity_ == 0 ? kFirstCapacity : capacity_ * 2);
    data_[count_] = value;
    return data_[count_++];
  }

  // Makes room for at least `n` entries, doubling from the first capacity.
  void reserve(std::uint32_t n) {
    if (n <= capacity_) return;
    std::uint32_t cap = capacity_ == 0 ? kFirstCapacity : capacity_;
    while (cap < n) {
      if (cap > UINT32_MAX / 2) throw std::bad_alloc();
      cap *= 2;
    }
    grow_to(cap);
  }

  T* data() noexcept { return data_.get(); }
  const T* data() const noexcept { return data_.get(); }
  T& operator[](std::uint32_t i) noexcept { return data_[i]; }
  const T& operator[](std::uint32_t i) const noexcept { return data_[i]; }
  std::uint32_t size() const noexcept { return count_; }
  T* begin() noexcept { return data_.get(); }
  T* end() noexcept { return data_.get() + count_; }
  const T* begin() const noexcept { return data_.get(); }
  const T* end() const noexcept { return data_.get() + count_; }

  // Hands the storage to the caller, who frees it as std::unique_ptr<T[]>
  // would; the array is empty afterwards.
  T* release() noexcept {
    count_ = capacity_ = 0;
    return data_.release();
  }

 private:
  void grow_to(std::uint32_t cap) {
    if (cap <= capacity_) throw std::bad_alloc();  // the count no longer fits
    auto bigger = std::make_unique_for_overwrite<T[]>(cap);
    std::copy_n(data_.get(), count_, bigger.get());
    data_ = std::move(bigger);
    capacity_ = cap;
  }

  std::unique_ptr<T[]> data_;
  std::uint32_t count_ = 0;
  std::uint32_t capacity_ = 0;
};
