// IdMap: open addressing with linear probing, doubled before it gets half full.
#include "tally/id_map.h"

#include <new>

namespace {

constexpr std::uint32_t kFirstCapacity = 256;
// The largest power of two that fits 32 bits; doubling it would wrap to 0.
constexpr std::uint32_t kMaxCapacity = 0x80000000u;

}  // namespace

std::uint32_t id_map_hash(std::uint64_t key) noexcept {
  std::uint64_t h = key ^ (key >> 33);
  h *= 0xff51afd7ed558ccdull;
  return static_cast<std::uint32_t>(h ^ (h >> 33));
}

std::uint32_t IdMap::probe(std::uint64_t key) const noexcept {
  // The mask replaces a modulo because capacities are powers of two. The table must exist and have
  // a free slot, or the loop below would never end for an absent key.
  const std::uint32_t mask = capacity_ - 1;
  std::uint32_t slot = id_map_hash(key) & mask;
  while (slots_[slot].used && slots_[slot].key != key) slot = (slot + 1) & mask;
  return slot;
}

void IdMap::reserve_for_next() {
  if (capacity_ == 0) {
    slots_ = std::make_unique<Slot[]>(kFirstCapacity);
    capacity_ = kFirstCapacity;
  }
  // With 256 slots, 127 entries give 256 and stay; 128 give 258 and double the table before the
  // next probe.
  while (static_cast<std::uint64_t>(capacity_) < 2ull * count_ + 2) {
    if (capacity_ >= kMaxCapacity) throw std::bad_alloc();
    IdMap bigger;
    bigger.capacity_ = capacity_ * 2;
    bigger.slots_ = std::make_unique<Slot[]>(bigger.capacity_);
    for (std::uint32_t i = 0; i < capacity_; ++i) {
      // Each key is probed again, since the wider mask can move it.
      if (slots_[i].used) bigger.slots_[bigger.probe(slots_[i].key)] = slots_[i];
    }
    slots_ = std::move(bigger.slots_);
    capacity_ = bigger.capacity_;
  }
}

IdMap::Entry IdMap::find_or_add(std::uint64_t key, std::uint32_t new_index) {
  reserve_for_next();
  // Taken after the growth step, which replaces the slots.
  Slot& slot = slots_[probe(key)];
  if (slot.used) return {slot.index, false};
  slot = Slot{key, new_index, 1};
  ++count_;
  return {new_index, true};
}

bool IdMap::find(std::uint64_t key, std::uint32_t* index) {
  reserve_for_next();
  const Slot& slot = slots_[probe(key)];
  if (!slot.used) return false;
  *index = slot.index;
  return true;
}
