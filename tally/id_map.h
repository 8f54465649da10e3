// IdMap: the open-addressing map from a 64-bit key to a 32-bit array index
// that the weak-spot analysis uses for characters, confusions and exercises.
#pragma once

#include <cstdint>
#include <memory>

// Slot of a key: the first steps of the 64-bit MurmurHash3 finaliser, low 32
// bits; the caller masks it by the capacity.
std::uint32_t id_map_hash(std::uint64_t key) noexcept;

class IdMap {
 public:
  struct Entry {
    std::uint32_t index;
    bool added;  // the key was new and now maps to the index offered
  };

  IdMap() = default;
  IdMap(const IdMap&) = delete;
  IdMap& operator=(const IdMap&) = delete;

  // The index stored for `key`; a new key is stored with `new_index`.
  // Throws std::bad_alloc when the table cannot grow.
  Entry find_or_add(std::uint64_t key, std::uint32_t new_index);

  // The index stored for `key`, or false when it is absent.
  // Throws std::bad_alloc when the table cannot grow.
  bool find(std::uint64_t key, std::uint32_t* index);

  std::uint32_t count() const noexcept { return count_; }
  std::uint32_t capacity() const noexcept { return capacity_; }

 private:
  struct Slot {
    std::uint64_t key;
    std::uint32_t index;
    std::uint32_t used;
  };

  // Keeps at least two free slots per used one, so probing stays short.
  void reserve_for_next();
  std::uint32_t probe(std::uint64_t key) const noexcept;

  std::unique_ptr<Slot[]> slots_;
  std::uint32_t capacity_ = 0;
  std::uint32_t count_ = 0;
};
