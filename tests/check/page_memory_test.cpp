// The memory pages laid out side by side share: pages reserve in their order,
// a page larger than the whole budget goes once nothing is held, and a walk
// that ends wakes every page still waiting.
#include <gtest/gtest.h>

#include <thread>

#include "checker/page_memory.h"

namespace {

TEST(PageMemory, PagesReserveInTheirOrderAndWaitForRoom) {
  PageMemory room(100);
  ASSERT_TRUE(room.reserve(0, 60));
  bool second = false;
  // Page 2 waits for page 1, which waits for page 0's room.
  std::thread later([&] { second = room.reserve(2, 10); });
  std::thread next([&] { EXPECT_TRUE(room.reserve(1, 60)); });
  room.release(0);
  next.join();
  later.join();
  EXPECT_TRUE(second);
}

TEST(PageMemory, APageLargerThanTheBudgetGoesAloneOnceNothingIsHeld) {
  PageMemory room(100);
  ASSERT_TRUE(room.reserve(0, 30));
  std::thread large([&] { EXPECT_TRUE(room.reserve(1, 1000)); });
  room.release(0);
  large.join();
  room.release(1);
  EXPECT_TRUE(room.reserve(2, 100));
}

TEST(PageMemory, AStoppedWalkWakesEveryPageThatWaits) {
  PageMemory room(100);
  ASSERT_TRUE(room.reserve(0, 90));
  bool reserved = true;
  std::thread waiting([&] { reserved = room.reserve(1, 50); });
  room.stop();
  waiting.join();
  EXPECT_FALSE(reserved);
  EXPECT_FALSE(room.reserve(2, 1));
}

}  // namespace
