// Fixed-capacity storage behind the platform's handles. A handle carries its
// slot and the slot's generation, so a handle to a destroyed object never
// reaches the object that later takes its slot.
#pragma once

#include <array>
#include <cstdint>

template <typename T, int N>
class HandlePool {
  static_assert(N > 0 && N < 256);

 public:
  // 0 when every slot is taken.
  uint32_t add(const T& value) {
    for (int i = 0; i < N; ++i) {
      Slot& slot = slots_[size_t(i)];
      if (slot.live) continue;
      slot.live = true;
      slot.value = value;
      return (slot.generation << 8) | uint32_t(i + 1);
    }
    return 0;
  }

  T* get(uint32_t handle) {
    uint32_t index = handle & 0xFF;
    if (index == 0 || index > uint32_t(N)) return nullptr;
    Slot& slot = slots_[index - 1];
    if (!slot.live || slot.generation != (handle >> 8)) return nullptr;
    return &slot.value;
  }

  void remove(uint32_t handle) {
    if (get(handle) == nullptr) return;
    Slot& slot = slots_[(handle & 0xFF) - 1];
    slot.live = false;
    slot.value = T{};
    slot.generation = (slot.generation + 1) & 0xFFFFFF;
    if (slot.generation == 0) slot.generation = 1;
  }

  // Calls f(handle, value) for every live object.
  template <typename F>
  void for_each(F f) {
    for (int i = 0; i < N; ++i) {
      Slot& slot = slots_[size_t(i)];
      if (slot.live) f((slot.generation << 8) | uint32_t(i + 1), slot.value);
    }
  }

  void clear() {
    for (int i = 0; i < N; ++i) {
      uint32_t handle = (slots_[size_t(i)].generation << 8) | uint32_t(i + 1);
      remove(handle);
    }
  }

 private:
  struct Slot {
    T value{};
    uint32_t generation = 1;
    bool live = false;
  };
  std::array<Slot, N> slots_{};
};
