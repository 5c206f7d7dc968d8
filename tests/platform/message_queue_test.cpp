// The message queue, the headless script and the volume call.
#include <gtest/gtest.h>

#include <vector>

#include "platform/audio.h"
#include "platform/backend.h"
#include "platform/headless.h"

namespace {

ProcedureResult ignore(WindowHandle, MessageCode, WParam, LParam) { return 0; }

// Registers the class "test" on the way, so a test that needs a second window calls create_window
// with that name directly.
WindowHandle make_window() {
  WindowClass window_class;
  window_class.name = "test";
  window_class.procedure = ignore;
  register_window_class(window_class);
  return create_window("test", "test", kStylePopup, 0, 0, 640, 480, nullptr);
}

// Takes messages straight from the queue instead of through peek_message, so script steps and
// waits do not mix in.
std::vector<Message> drain() {
  std::vector<Message> out;
  Message m;
  while (platform_internal::queue_pop(m)) out.push_back(m);
  return out;
}

TEST(MessageQueue, AMouseMoveReplacesOnlyAMouseMoveRightBeforeItForTheSameWindow) {
  headless::reset();
  // Five posts leave four messages. (2, 2) overwrites (1, 1); (3, 3) belongs to another window and
  // stays apart; (4, 4) may not reach back over the button release, or the moves around a click
  // would lose their order.
  post_message(1, kMessageMouseMove, 0, pack_position(1, 1));
  post_message(1, kMessageMouseMove, 0, pack_position(2, 2));
  post_message(2, kMessageMouseMove, 0, pack_position(3, 3));
  post_message(2, kMessageLeftButtonUp, 0, pack_position(3, 3));
  post_message(2, kMessageMouseMove, 0, pack_position(4, 4));
  std::vector<Message> got = drain();
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].lparam, pack_position(2, 2));
  EXPECT_EQ(got[1].lparam, pack_position(3, 3));
  EXPECT_EQ(got[2].code, kMessageLeftButtonUp);
  EXPECT_EQ(got[3].lparam, pack_position(4, 4));
}

TEST(MessageQueue, AFullQueueDropsNewMessagesAndKeepsItsOrder) {
  headless::reset();
  // Key messages are used because mouse moves would merge. wparam carries the index, so the check
  // below proves that the oldest messages stay and the last 10 are the ones dropped.
  for (size_t i = 0; i < platform_internal::kQueueCapacity + 10; ++i) post_message(1, kMessageKeyDown, i, 0);
  std::vector<Message> got = drain();
  ASSERT_EQ(got.size(), platform_internal::kQueueCapacity);
  for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i].wparam, i);
}

TEST(MessageQueue, ADestroyedWindowsWaitingMessagesAreDiscarded) {
  headless::reset();
  WindowHandle a = make_window();
  WindowHandle b = create_window("test", "test", kStylePopup, 0, 0, 640, 480, nullptr);
  post_message(a, kMessageKeyDown, 1, 0);
  post_message(b, kMessageKeyDown, 2, 0);
  destroy_window(a);
  std::vector<Message> got = drain();
  // A count of one also shows that destroying the window left no message of its own in the queue.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].window, b);
}

TEST(HeadlessScript, PostedMessagesComeFirstThenStepsWithWaitsCountedInPeeks) {
  headless::reset();
  WindowHandle window = make_window();
  show_window(window, true);
  headless::queue_key_down(kKeyA);
  headless::queue_wait(2);
  headless::queue_wheel(-120);
  // Posted last but read first, ahead of the scripted key.
  post_message(window, kMessageKeyDown, kKeyA + 1, 0);
  Message m;
  ASSERT_TRUE(peek_message(m));
  EXPECT_EQ(m.wparam, WParam(kKeyA + 1));
  ASSERT_TRUE(peek_message(m));
  EXPECT_EQ(m.wparam, WParam(kKeyA));
  EXPECT_EQ(m.window, window);
  // The wait of 2 costs exactly two empty peeks; the third delivers the wheel step.
  EXPECT_FALSE(peek_message(m));
  EXPECT_FALSE(peek_message(m));
  ASSERT_TRUE(peek_message(m));
  EXPECT_EQ(m.code, kMessageMouseWheel);
  EXPECT_EQ(headless::script_steps_left(), 0);
  EXPECT_FALSE(peek_message(m));
}

TEST(HeadlessScript, AScriptThatRunsDryEndsALoopThatNeverStops) {
  // The loop has no way out, so it runs in a child process that the limit of 50 dry peeks must
  // end; the text is matched against its standard error.
  EXPECT_DEATH(
      {
        headless::reset();
        headless::set_dry_peek_limit(50);
        Message m;
        for (;;) peek_message(m);
      },
      "script ran out");
}

TEST(WindowClasses, ANameIsRegisteredOnceAndAnUnknownClassMakesNoWindow) {
  headless::reset();
  WindowClass window_class;
  window_class.name = "test";
  window_class.procedure = ignore;
  EXPECT_TRUE(register_window_class(window_class));
  EXPECT_FALSE(register_window_class(window_class));
  window_class.name = "";
  EXPECT_FALSE(register_window_class(window_class));
  // Handle 0 stands for no window.
  EXPECT_EQ(create_window("other", "other", 0, 0, 0, 640, 480, nullptr), 0u);
}

TEST(Handles, AHandleToADestroyedWindowStaysInvalidAfterItsSlotIsTaken) {
  headless::reset();
  WindowHandle first = make_window();
  destroy_window(first);
  WindowHandle second = create_window("test", "test", kStylePopup, 0, 0, 640, 480, nullptr);
  // If a reused slot gave the same handle again, the stale show_window call below would act on the
  // second window.
  EXPECT_NE(second, first);
  EXPECT_FALSE(window_exists(first));
  EXPECT_FALSE(show_window(first, true));
  EXPECT_FALSE(headless::window_info(second).visible);
}

TEST(GlobalVolumes, KeepTheLastValuesAndMinusOneLeavesAVolumeAlone) {
  reset_global_volumes();
  EXPECT_EQ(global_volumes().music, -1);
  // Traced: music goes 50, 200, 200; sample is set to 30 by the second call and stream to 7 by the
  // third. 200 is stored as given, and all three calls count.
  set_global_volumes(50, -1, -1);
  set_global_volumes(200, 30, -1);
  set_global_volumes(-1, -1, 7);
  EXPECT_EQ(global_volumes().music, 200);
  EXPECT_EQ(global_volumes().sample, 30);
  EXPECT_EQ(global_volumes().stream, 7);
  EXPECT_EQ(global_volume_calls(), 3);
}

}  // namespace
