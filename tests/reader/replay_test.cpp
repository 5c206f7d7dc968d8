// tavro --replay over the test issue: the real program, its frame records
// against values worked out by hand, its shots, its ends and its errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "reader/command_keys.h"
#include "reader/replay.h"
#include "tests/reader/test_issue.h"
#include "tests/support/png_file.h"
#include "tests/support/support.h"

namespace {

// What one run of the program leaves behind: its exit status and error text, and its frame records
// in the order they were written.
struct Replay {
  test::ProcessResult result;
  std::vector<std::string> frames;  // one JSON object a line
  // Tells a run that made no frames file from one that made an empty file; frames is empty in both
  // cases.
  bool frames_written = false;
};

// Runs the reader from `script` on the test issue (or `pages`), in a fresh folder.
Replay replay(const std::string& script, std::vector<std::string> extra = {},
              const fixture::Entries& pages = test_issue::pages(), test::TempDir* keep = nullptr) {
  test::TempDir scratch;
  // A test that looks at files after the run passes its own folder in keep, because scratch ends
  // with this function.
  test::TempDir& dir = keep != nullptr ? *keep : scratch;
  test_issue::write_issue(dir.file(""), pages);
  test::write_file(dir.file("script.txt"), script);
  // The file names are relative to the folder the program runs in, so an error reads
  // "script.txt:3" whatever the temporary folder is called.
  std::vector<std::string> argv = {TAVRO_READER_PATH, "--replay", "script.txt", "--frames", "f.jsonl"};
  // Extra options go in before the closing ".", which names the issue's folder.
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(".");
  Replay out;
  out.result = test::run_program(argv, dir.path());
  // Opening the file is the test for its existence, made before anything tries to read it.
  std::FILE* probe = std::fopen(dir.file("f.jsonl").c_str(), "r");
  out.frames_written = probe != nullptr;
  if (probe != nullptr) std::fclose(probe);
  std::istringstream lines(out.frames_written ? test::read_file(dir.file("f.jsonl")) : "");
  for (std::string line; std::getline(lines, line);) out.frames.push_back(line);
  return out;
}

// The raw value of a field of a record: a number, true, false, null or "text".
std::string field(const std::string& record, const std::string& name) {
  // The quotes and the colon belong to the key, so a search for "frame" cannot stop at
  // "frames_left".
  std::string key = "\"" + name + "\":";
  size_t at = record.find(key);
  // The returned text equals no expected value, so a comparison fails and shows which field was
  // absent.
  if (at == std::string::npos) return "<missing " + name + ">";
  at += key.size();
  // Text ends at its next quote and keeps both quotes, which is why expected names are written
  // "\"main.tvr\"". This suits text with no escaped quote inside. Other values end at a comma, or
  // at the brace after the last field.
  size_t end = record[at] == '"' ? record.find('"', at + 1) + 1 : record.find_first_of(",}", at);
  return record.substr(at, end - at);
}

// Text that is no number, such as null, reads as 0 here, so a test for null has to compare field()
// itself.
float float_field(const std::string& record, const std::string& name) {
  return std::strtof(field(record, name).c_str(), nullptr);
}

TEST(FrameRecord, FloatsReadBackToTheSameFloatAndAnyPageNameIsValidJson) {
  FrameRecord record;
  record.page = "a\"b\\\xe9\x01";
  // The next float above 100 is about 100.0000076. Printed with six digits it would read back as
  // 100, so this value shows whether enough digits are written.
  record.scroll_pos = std::nextafter(100.0f, 200.0f);
  // JSON has no way to write NaN as a number, so the record must say null.
  record.velocity = NAN;
  record.scroll_step = 0.1f;
  const std::string json = frame_record_json(record);
  // rfind with position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(json.rfind("{\"frame\":0,\"page\":\"a\\\"b\\\\\\u00e9\\u0001\",\"depth\":0,", 0), 0u) << json;
  EXPECT_EQ(float_field(json, "scroll_pos"), record.scroll_pos);
  EXPECT_EQ(field(json, "velocity"), "null");
  EXPECT_EQ(field(json, "scroll_step"), "0.1");
  EXPECT_EQ(field(json, "message"), "null");
  EXPECT_EQ(json.back(), '\n');
}

TEST(Replay, PageDownFromTheTopMoves20AFrameTo440After22FramesAndEveryFrameDraws) {
  // The key takes a frame of its own, so with 21 waited frames there are 22 records, and 22 * 20 =
  // 440.
  Replay run = replay("key PageDown\nwait 21\n");
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.frames.size(), 22u);
  for (int k = 0; k < 22; ++k) {
    const std::string& record = run.frames[size_t(k)];
    EXPECT_EQ(field(record, "frame"), std::to_string(k));
    // Record k is taken after its frame has moved: record 0 already stands at 20 with 21 frames
    // left, and record 21 at 440 with none left and velocity 0.
    EXPECT_EQ(float_field(record, "scroll_pos"), 20.0f * float(k + 1)) << record;
    EXPECT_EQ(field(record, "frames_left"), std::to_string(21 - k)) << record;
    EXPECT_EQ(float_field(record, "velocity"), k < 21 ? 20.0f : 0.0f) << record;
    EXPECT_EQ(field(record, "drew"), "true") << record;
    EXPECT_EQ(field(record, "redraw_frames"), "0") << record;
    EXPECT_EQ(field(record, "message"), k == 0 ? "\"key PageDown\"" : "null") << record;
  }
  // One whole record is compared as text, which also fixes the order of the fields and the form of
  // the numbers.
  EXPECT_EQ(run.frames[0],
            "{\"frame\":0,\"page\":\"main.tvr\",\"depth\":0,\"scroll_pos\":20,\"velocity\":20,\"frames_left\":21,"
            "\"redraw_frames\":0,\"drew\":true,\"underline\":-1,\"volume\":50,\"scroll_step\":4,"
            "\"message\":\"key PageDown\"}");
}

TEST(Replay, AWheelNotchTowardTheReaderScrolls22AFrameForSevenFrames) {
  Replay run = replay("wheel -120\nwait 8\n");
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.frames.size(), 9u);
  // Seven frames of 22 end at 154. The wheel's own frame is the first, so record 6 is the last
  // that moves and records 7 and 8 are idle.
  for (int k = 0; k < 7; ++k) EXPECT_EQ(float_field(run.frames[size_t(k)], "scroll_pos"), 22.0f * float(k + 1));
  EXPECT_EQ(float_field(run.frames[6], "velocity"), 0.0f);
  EXPECT_EQ(field(run.frames[7], "drew"), "false") << "an idle frame draws nothing";
  EXPECT_EQ(float_field(run.frames[8], "scroll_pos"), 154.0f);
  EXPECT_EQ(field(run.frames[0], "message"), "\"wheel -120\"");
}

TEST(Replay, AClickFollowsTheLinkARightClickComesBackAndThePageReturnsWhereItWas) {
  // At 440 main.tvr's line-20 link (rows 500 to 525) is on screen at 60 to 85.
  Replay run = replay("key PageDown\nwait 21\nclick left 300 70\nclick right 620 300\nwait 1\n");
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  // 22 frames for the key and its wait, two for each click (its move and its button) and one for
  // the last wait make 27.
  ASSERT_EQ(run.frames.size(), 27u);
  const std::string& hover = run.frames[22];
  EXPECT_EQ(field(hover, "message"), "\"move 300 70\"");
  EXPECT_EQ(field(hover, "underline"), "1");
  // The frame that takes the release runs page1.tvr's frames before it ends.
  const std::string& away = run.frames[23];
  EXPECT_EQ(field(away, "page"), "\"page1.tvr\"");
  EXPECT_EQ(field(away, "depth"), "1");
  EXPECT_EQ(float_field(away, "scroll_pos"), 0.0f);
  EXPECT_EQ(field(away, "message"), "\"move 620 300\"");
  EXPECT_EQ(field(run.frames[24], "message"), "\"click right 620 300\"");
  EXPECT_EQ(field(run.frames[24], "page"), "\"page1.tvr\"");
  // The left click's frame began before page1.tvr's two frames but ends after them, so its record
  // is number 25, behind 23 and 24. Records follow the order in which frames end, not the order of
  // the script.
  const std::string& followed = run.frames[25];
  EXPECT_EQ(field(followed, "frame"), "25");
  EXPECT_EQ(field(followed, "message"), "\"click left 300 70\"");
  EXPECT_EQ(field(followed, "page"), "\"main.tvr\"");
  EXPECT_EQ(field(followed, "depth"), "0");
  EXPECT_EQ(field(followed, "underline"), "1");
  EXPECT_EQ(float_field(followed, "scroll_pos"), 440.0f);
  const std::string& back = run.frames[26];
  EXPECT_EQ(float_field(back, "scroll_pos"), 440.0f);
  EXPECT_EQ(field(back, "drew"), "true") << "the page returned to is drawn in the very next frame";
  // The pointer was left at 620 300 by the right click, away from the link, so the first fresh
  // frame of main.tvr underlines nothing.
  EXPECT_EQ(field(back, "underline"), "-1");
}

TEST(Replay, CtrlWithKeypadMinusLowersTheScrollStepAndWithoutItTheVolumeAndTheSettingsKeepBoth) {
  test::TempDir dir;
  // The folder is kept because the settings file is read after the run.
  Replay run = replay("key Ctrl\nkey KeypadMinus\nkeyup Ctrl\nkey KeypadMinus\n", {}, test_issue::pages(), &dir);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  ASSERT_EQ(run.frames.size(), 4u);
  // The expected step comes from the reader's own function, so the comparison can ask for the
  // identical float and not just a value near 3.9.
  const float lowered = change_scroll_step(4.0f, -kScrollStepChange);
  EXPECT_EQ(field(run.frames[1], "scroll_step"), "3.9");
  EXPECT_EQ(float_field(run.frames[1], "scroll_step"), lowered) << "reads back to the very float";
  EXPECT_EQ(field(run.frames[1], "volume"), "50");
  EXPECT_EQ(field(run.frames[2], "message"), "\"keyup Ctrl\"");
  EXPECT_EQ(field(run.frames[3], "volume"), "49");
  EXPECT_EQ(float_field(run.frames[3], "scroll_step"), lowered);
  // The replay ends through the reader's own shutdown.
  const std::string settings = test::read_file(dir.file("tavro.set"));
  // The size must hold before the fixed offsets are read: the scroll step in the first four bytes
  // and the volume in byte 8.
  ASSERT_EQ(settings.size(), 12u);
  float step = 0;
  std::memcpy(&step, settings.data(), 4);
  EXPECT_EQ(step, lowered);
  EXPECT_EQ(uint8_t(settings[8]), 49);
}

TEST(Replay, EndsWithTheReaderOrAfterTheLastStepAndTheFramesAskedFor) {
  struct Case {
    const char* rule;
    const char* script;
    std::vector<std::string> extra;
    size_t frames;
  };
  // A message takes one frame and a shot none. In the close case the move, the click and the close
  // make 3, and none of "wait 5" runs; in the last case 2 waited frames and 3 from --max-frames
  // make 5.
  const Case cases[] = {
      {"an empty script runs no frame", "# nothing\n", {}, 0},
      {"Esc on the main page ends the reader", "key Escape\nwait 5\n", {}, 1},
      {"a close ends it from any page", "click left 300 10\nclose\nwait 5\n", {}, 3},
      {"more frames after the last step", "wait 2\nshot x\n", {"--max-frames", "3"}, 5},
  };
  for (const Case& c : cases) {
    Replay run = replay(c.script, c.extra);
    EXPECT_EQ(run.result.status, 0) << c.rule << run.result.err;
    EXPECT_EQ(run.frames.size(), c.frames) << c.rule;
  }
}

TEST(Replay, AShotIsTheScreenAsItStandsAndNeedsAFolder) {
  test::TempDir dir;
  // The first shot is taken on the main page and the second after the click has led to page1, so
  // the two files must show different fills.
  Replay run = replay("wait 1\nshot main\nclick left 300 10\nwait 1\nshot page1\n", {"--shots", "out/shots"},
                      test_issue::pages(), &dir);
  ASSERT_EQ(run.result.status, 0) << run.result.err;
  struct Shot {
    const char* name;
    Pixel fill;
  };
  for (const Shot& shot : {Shot{"main", test_issue::kMainFill}, Shot{"page1", test_issue::chain_fill(1)}}) {
    test::PngPixels png = test::read_png_pixels(dir.file("out/shots/") + shot.name + ".png");
    ASSERT_TRUE(png.read) << shot.name << png.message;
    ASSERT_EQ(png.width, 640);
    ASSERT_EQ(png.height, 480);
    // The last pixel of the picture, three bytes a pixel: (479 * 640 + 639) * 3 = 921597. The size
    // checks above keep this index inside the data.
    const size_t corner = (size_t(479) * 640 + 639) * 3;  // no text there
    EXPECT_EQ(png.rgb[corner], pixel_red(shot.fill)) << shot.name;
    EXPECT_EQ(png.rgb[corner + 1], pixel_green(shot.fill)) << shot.name;
    EXPECT_EQ(png.rgb[corner + 2], pixel_blue(shot.fill)) << shot.name;
  }
  test::TempDir bare;
  Replay without = replay("wait 1\nshot main\n", {}, test_issue::pages(), &bare);
  EXPECT_EQ(without.result.status, 0) << without.result.err;
  EXPECT_EQ(std::fopen(bare.file("main.png").c_str(), "r"), nullptr) << "without --shots a shot writes nothing";
}

TEST(Replay, ABadScriptLineEndsWithStatus2BeforeTheReaderStarts) {
  test::TempDir dir;
  Replay run = replay("wait 1\n\nkey Pgdn\n", {}, test_issue::pages(), &dir);
  EXPECT_EQ(run.result.status, 2);
  EXPECT_EQ(run.result.err, "tavro: script.txt:3: unknown key 'Pgdn'\n");
  // The script is checked before the frames file is opened, so even an empty file would be wrong
  // here.
  EXPECT_FALSE(run.frames_written);
  EXPECT_EQ(std::fopen(dir.file("tavro.set").c_str(), "r"), nullptr) << "the reader never ran";

  // Run directly, because replay() always writes a script.txt and this case needs a script that
  // does not exist.
  test::ProcessResult missing =
      test::run_program({TAVRO_READER_PATH, "--replay", dir.file("none.txt"), dir.path()}, dir.path());
  EXPECT_EQ(missing.status, 2);
  EXPECT_NE(missing.err.find("cannot read the script"), std::string::npos) << missing.err;
}

TEST(Replay, AFatalErrorPrintsItsLineAndEndsWithItsStatusKeepingTheFramesBeforeIt) {
  // The issue holds main.tvr alone, and its link names a page that is not there, so following the
  // link is what fails.
  fixture::Entries pages = {{"main.tvr", test_issue::page(40, test_issue::kMainFill, "gone.tvr")}};
  Replay run = replay("click left 300 10\nwait 3\n", {}, pages);
  EXPECT_EQ(run.result.status, 255);
  EXPECT_EQ(run.result.err, "TAVRO LIBRARY ERROR: File not found : gone.tvr\n");
  // The one record is the click's move, with the pointer on link 0. The click's own frame meets
  // the error before its record is written, and "wait 3" is never reached.
  ASSERT_EQ(run.frames.size(), 1u) << "the frame that follows the link never ends";
  EXPECT_EQ(field(run.frames[0], "underline"), "0");
}

}  // namespace
