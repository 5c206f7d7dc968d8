/*
 * Runs a test body against a started reader in a child process and offers the helpers the bodies
 * share. run() writes the issue into a temporary folder, starts the reader there and publishes it
 * through one file-wide pointer while the body runs. The frame helpers then step a level and read
 * back what the headless platform recorded, so a body queues input, runs frames and compares
 * presents.
 */
#include "tests/reader/session_support.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

#include "reader/loading.h"
#include "platform/headless.h"
#include "reader/startup.h"
#include "tests/support/support.h"

namespace session {

namespace {
const char test_instance = 0;
// Set only while a body runs, so program() has nothing to return before or after it.
ReaderProgram* running = nullptr;
// Far more than any session needs; a script that runs dry ends the child instead of hanging it.
constexpr int64_t kDryPeekLimit = 5000;
}  // namespace

void run(const std::function<void()>& body, const Options& options) {
  test::TempDir dir;
  test_issue::write_issue(dir.path(), options.pages);
  if (!options.settings_bytes.empty()) test::write_file(dir.file("tavro.set"), options.settings_bytes);
  test::ProcessResult result = test::run_in_child([&] {
    // The issue is found through the working directory; 99 keeps this failure apart from a failed
    // expectation, which gives 1.
    if (chdir(dir.path().c_str()) != 0) return 99;
    headless::reset();
    headless::set_dry_peek_limit(kDryPeekLimit);
    ReaderProgram program;
    program.start(&test_instance);
    running = &program;
    body();
    running = nullptr;
    // Expectations fail in the child's memory, so the exit status has to carry them to the parent.
    return ::testing::Test::HasFailure() ? 1 : 0;
  });
  EXPECT_EQ(result.status, 0) << result.out << result.err;
}

ReaderProgram& program() { return *running; }

void enter_settled(ViewerLevel& level, const char* page) {
  enter_level(level, page);
  for (int i = 0; i < 3; ++i) run_frame(level);
  headless::clear_presents();
}

void number_canvas_rows() {
  for (int32_t row = 0; row < document.canvas_rows; ++row) {
    Pixel* line = document.canvas + int64_t(row) * kCanvasWidth;
    for (int x = 0; x < kCanvasWidth; ++x) line[x] = Pixel(row);
  }
}

int last_present() { return headless::present_count() - 1; }

// Means a row number only after number_canvas_rows(), when pixel 0 of a frame scrolled to 440
// holds 440.
int first_row_shown(int present_index) { return int(headless::presented_pixels(present_index).at(0)); }

bool frame_presents(ViewerLevel& level) {
  int before = headless::present_count();
  run_frame(level);
  return headless::present_count() > before;
}

bool present_shows_canvas(int present_index, int first_row) {
  const std::vector<Pixel>& shown = headless::presented_pixels(present_index);
  const size_t count = size_t(kScreenWidth) * kScreenHeight;
  return shown.size() == count &&
         std::memcmp(shown.data(), document.canvas + int64_t(first_row) * kCanvasWidth, count * sizeof(Pixel)) == 0;
}

}  // namespace session
