// How the program ends on a failure: each output as the failure asks, with its status.
#include "platform/fatal.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/support.h"

namespace {

// One failure and all that a parent process can observe of it.
struct EndCase {
  const char* rule;
  Failure failure;
  int status;  // as the parent sees it
  std::string out, err;
};

TEST(ExitWith, TellsTheFailureWhereItsOutputSaysAndEndsWithItsStatus) {
  // One byte is above 0x7F, so a conversion of the text on its way out would show.
  const std::string raw("\x6A\x84\x74\x74\x65\x20\x66\x65\x6C\x0A", 10);
  // The parent sees only the low 8 bits of an exit status, so -1 arrives as 255.
  const EndCase cases[] = {
      {"a box without a box function is the caption line",
       Failure{"TAVRO LIBRARY ERROR", "File not found : x.pcx", -1, FailureOutput::box}, 255, "",
       "TAVRO LIBRARY ERROR: File not found : x.pcx\n"},
      {"status 0 box", Failure{"ERROR", "cannot open a window", 0, FailureOutput::box}, 0, "",
       "ERROR: cannot open a window\n"},
      {"standard error is raw, no caption, no line end added",
       Failure{"unused", "can't open main.tvr.jpg\n", 1, FailureOutput::standard_error}, 1, "",
       "can't open main.tvr.jpg\n"},
      {"standard output is raw bytes", Failure{"", raw, 0, FailureOutput::standard_output}, 0, raw, ""},
  };
  for (const EndCase& c : cases) {
    // exit_with ends its process, hence the child; a status of 99 would mean that it came back.
    const test::ProcessResult result = test::run_in_child([&] {
      exit_with(c.failure);
      return 99;
    });
    EXPECT_EQ(result.status, c.status) << c.rule;
    EXPECT_EQ(result.out, c.out) << c.rule;
    EXPECT_EQ(result.err, c.err) << c.rule;
  }
}

// Stands for a box the user closes: what it showed goes to standard output.
bool show_box(const char* caption, const char* text) {
  // No line end and no flush here, so the text may still be in the stdio buffer when the process
  // ends. It reaches the parent only if the exit flushes that buffer.
  std::printf("box %s|%s", caption, text);
  return true;
}
// False says that no box was shown, which sends the failure to standard error instead.
bool refuse_box(const char*, const char*) { return false; }

TEST(ExitWith, AShownBoxWritesNothingAndARefusedOneFallsBackToTheLine) {
  const Failure failure{"ERROR", "Not enough memory for the page", 1, FailureOutput::box};
  const test::ProcessResult shown = test::run_in_child([&] {
    // Set inside the child, so the function does not carry over to the parent or to the next
    // child.
    set_message_box_function(show_box);
    exit_with(failure);
    return 99;
  });
  EXPECT_EQ(shown.status, 1);
  EXPECT_EQ(shown.out, "box ERROR|Not enough memory for the page") << "flushed on the way out";
  EXPECT_EQ(shown.err, "");

  const test::ProcessResult refused = test::run_in_child([&] {
    set_message_box_function(refuse_box);
    exit_with(failure);
    return 99;
  });
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.err, "ERROR: Not enough memory for the page\n");
}

TEST(ExitOnFailure, ASuccessGoesOnWithItsValue) {
  const test::ProcessResult result = test::run_in_child([] {
    // Success returns to the caller, so the next line runs and its value 42 becomes the child's
    // status.
    exit_on_failure(Status{});
    return exit_on_failure(Result<int>(42));
  });
  EXPECT_EQ(result.status, 42);
  const test::ProcessResult failed = test::run_in_child([] {
    // Here the status comes from the failure, 3, and not from a returned value.
    return exit_on_failure(Result<int>(Failure{"ERROR", "no", 3, FailureOutput::box}));
  });
  EXPECT_EQ(failed.status, 3);
  EXPECT_EQ(failed.err, "ERROR: no\n");
}

}  // namespace
