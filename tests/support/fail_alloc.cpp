// Replaced global operator new with an arming counter (see fail_alloc.h).
#include "tests/support/fail_alloc.h"

#include <cstdlib>
#include <new>

namespace {
long g_countdown = 0;  // 0: disarmed
bool g_fired = false;

// The counter drops before it is compared, so after arming with 3 two calls pass and the third
// throws. At zero it stops matching, which lets later allocations succeed without a disarm.
void* allocate(std::size_t size) {
  if (g_countdown > 0 && --g_countdown == 0) {
    g_fired = true;
    throw std::bad_alloc();
  }
  // malloc(0) may return null, which the next line would take for exhausted memory, while operator
  // new owes its caller a non-null pointer.
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void fail_alloc_arm(long n) noexcept {
  g_countdown = n;
  g_fired = false;
}
void fail_alloc_disarm() noexcept {
  // g_fired keeps its value, so the outcome can still be read after disarming.
  g_countdown = 0;
}
bool fail_alloc_fired() noexcept {
  return g_fired;
}

void* operator new(std::size_t size) {
  return allocate(size);
}
void* operator new[](std::size_t size) {
  return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
