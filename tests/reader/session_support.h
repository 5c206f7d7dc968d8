// Whole-reader sessions on the headless platform: each runs in a child process
// inside a fresh folder holding the test issue, after the real start-up.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "base/canvas.h"
#include "reader/startup.h"
#include "reader/viewer.h"
#include "tests/reader/test_issue.h"

namespace session {

struct Options {
  fixture::Entries pages = test_issue::pages();
  std::string settings_bytes;  // written as "tavro.set" when not empty
};

// Runs body after the reader's start-up in a child; the test fails with the
// child's output when body records a failure or the child ends otherwise than with 0.
void run(const std::function<void()>& body, const Options& options = Options{});

// The program the body runs in, started.
ReaderProgram& program();

// Enters a level on the page and runs a few frames without input, so that what
// start-up left in the queue is gone; then forgets the presents.
void enter_settled(ViewerLevel& level, const char* page);

// Gives every pixel of canvas row r the value r, so a frame tells its first row.
void number_canvas_rows();

// The first canvas row a numbered present shows.
int first_row_shown(int present_index);
int last_present();

// Runs one frame; returns whether it presented.
bool frame_presents(ViewerLevel& level);

// Whether present `index` shows the canvas rows from `first_row` on, unchanged.
bool present_shows_canvas(int present_index, int first_row);

}  // namespace session
