// The replay's script language, rule by rule, and its messages told back in its words.
#include <gtest/gtest.h>

#include <string>

#include "reader/replay_script.h"

namespace {

// Each script line is parsed alone and must give one step of kind message, whose messages
// describe_message turns back into script words. A click is the case with two messages: the
// pointer is moved to the spot first, so "click left 300 70" is told as "move 300 70" and then
// "click left 300 70".
TEST(ReplayScript, EveryStepMakesItsMessagesAndTellsThemBackInTheSameWords) {
  struct Case {
    const char* line;
    std::vector<const char*> told;  // each message, described
  };
  const Case cases[] = {
      {"key PageDown", {"key PageDown"}},
      {"keyup Ctrl", {"keyup Ctrl"}},
      {"key KeypadMinus", {"key KeypadMinus"}},
      {"key Q", {"key Q"}},
      {"key 7", {"key 7"}},
      {"move 639 479", {"move 639 479"}},
      {"click left 300 70", {"move 300 70", "click left 300 70"}},
      {"click right 0 0", {"move 0 0", "click right 0 0"}},
      {"wheel -120", {"wheel -120"}},
      {"wheel 32767", {"wheel 32767"}},
      {"activate 0", {"activate 0"}},
      {"close", {"close"}},
  };
  for (const Case& c : cases) {
    ScriptParse parsed = parse_replay_script(c.line, "s");
    ASSERT_EQ(parsed.error, "") << c.line;
    // Asserted, not expected, because steps[0] is read next and an empty list would be indexed out
    // of range.
    ASSERT_EQ(parsed.steps.size(), 1u) << c.line;
    const ReplayStep& step = parsed.steps[0];
    EXPECT_EQ(step.kind, StepKind::message) << c.line;
    ASSERT_EQ(step.messages.size(), c.told.size()) << c.line;
    for (size_t i = 0; i < c.told.size(); ++i) EXPECT_EQ(describe_message(step.messages[i]), c.told[i]) << c.line;
  }
}

TEST(ReplayScript, KeysAreThePlatformCodesAndMessagesCarryWhatTheWindowProcedureReads) {
  EXPECT_EQ(script_key_code("Return"), kKeyEnter);
  EXPECT_EQ(script_key_code("Alt"), kKeyAlt);
  EXPECT_EQ(script_key_code("A"), kKeyA);
  // Letter codes run on without a gap, so Z lies 25 after A.
  EXPECT_EQ(script_key_code("Z"), kKeyA + 25);
  EXPECT_EQ(script_key_code("0"), kKey0);
  EXPECT_EQ(script_key_code("a"), std::nullopt);  // letters are upper case, as on the keys
  EXPECT_EQ(script_key_code("Shift"), std::nullopt);
  // A key the script has no word for is told by its code in hex. Shift is such a key, as the check
  // above shows, so the text is 0x10 and not a name.
  EXPECT_EQ(describe_message(Message{0, kMessageKeyDown, WParam(kKeyShift), 1}), "key 0x10");
  EXPECT_EQ(describe_message(Message{0, kMessageDestroy, 0, 0}), "message 0x0002");

  ScriptParse parsed = parse_replay_script("move 300 70\nwheel -360\nactivate 1", "s");
  ASSERT_EQ(parsed.steps.size(), 3u);
  // X travels in the low word and Y in the high word of lparam: 300 and 70 pack to 70 * 65536 +
  // 300 = 4587820.
  const Message& move = parsed.steps[0].messages[0];
  EXPECT_EQ(low_word(uintptr_t(move.lparam)), 300u);
  EXPECT_EQ(high_word(uintptr_t(move.lparam)), 70u);
  // The wheel delta sits in the high word as 16 bits. -360 is stored as 65176, and only the cast
  // to int16_t brings the sign back.
  EXPECT_EQ(int16_t(high_word(parsed.steps[1].messages[0].wparam)), -360);
  EXPECT_EQ(parsed.steps[2].messages[0].wparam, 1u);
}

TEST(ReplayScript, CommentsBlankLinesAndCarriageReturnsAreNoStepsAndLinesAreCountedFromOne) {
  ScriptParse parsed = parse_replay_script("# a bug report\r\n\n  wait\t5  # frames\r\nshot page-1.top\nwait 0", "s");
  ASSERT_EQ(parsed.error, "");
  ASSERT_EQ(parsed.steps.size(), 3u);
  EXPECT_EQ(parsed.steps[0].kind, StepKind::wait);
  EXPECT_EQ(parsed.steps[0].count, 5);
  EXPECT_EQ(parsed.steps[0].line, 3);
  EXPECT_EQ(parsed.steps[1].kind, StepKind::shot);
  EXPECT_EQ(parsed.steps[1].name, "page-1.top");
  EXPECT_EQ(parsed.steps[2].count, 0);
  EXPECT_EQ(parsed.steps[2].line, 5);
  EXPECT_TRUE(parse_replay_script("", "s").steps.empty());
}

TEST(ReplayScript, ABadLineIsNamedByScriptAndLineAndNoStepIsKept) {
  struct Case {
    const char* script;
    const char* error;
  };
  const Case cases[] = {
      {"wait 1\njump 3", "bug.txt:2: unknown step 'jump'"},
      {"key Pgdn", "bug.txt:1: unknown key 'Pgdn'"},
      {"key", "bug.txt:1: 'key' takes a key name"},
      {"key Home End", "bug.txt:1: 'key' takes a key name"},
      {"wait -1", "bug.txt:1: '-1' is no number of frames from 0 to 1000000"},
      {"wait 1000001", "bug.txt:1: '1000001' is no number of frames from 0 to 1000000"},
      {"wait 5x", "bug.txt:1: '5x' is no number of frames from 0 to 1000000"},
      {"move 640 0", "bug.txt:1: a picture pixel is X 0 to 639, Y 0 to 479"},
      {"move 0 480", "bug.txt:1: a picture pixel is X 0 to 639, Y 0 to 479"},
      {"move 1", "bug.txt:1: 'move' takes X and Y"},
      {"click middle 1 1", "bug.txt:1: 'click' takes left or right, X and Y"},
      {"click left -1 0", "bug.txt:1: a picture pixel is X 0 to 639, Y 0 to 479"},
      {"wheel 32768", "bug.txt:1: '32768' is no wheel delta from -32768 to 32767"},
      {"activate 2", "bug.txt:1: 'activate' takes 0 or 1"},
      {"close now", "bug.txt:1: 'close' takes nothing"},
      {"shot ../up", "bug.txt:1: 'shot' takes a name of letters, digits, '.', '_' and '-', not starting with '.', "
                     "at most 64 long"},
      {"shot .hidden", "bug.txt:1: 'shot' takes a name of letters, digits, '.', '_' and '-', not starting with '.', "
                       "at most 64 long"},
      {"key \x1b[2J", "bug.txt:1: unknown key '?[2J'"},  // nothing reaches the terminal as a control
      {"wait 600000\nwait 400000\nkey Home", "bug.txt:3: the script runs past 1000000 frames"},
  };
  for (const Case& c : cases) {
    ScriptParse parsed = parse_replay_script(c.script, "bug.txt");
    EXPECT_EQ(parsed.error, c.error) << c.script;
    // Good lines before the bad one are dropped too: "wait 1" ahead of "jump 3" leaves no step
    // behind.
    EXPECT_TRUE(parsed.steps.empty()) << c.script;
  }
  std::string shots;
  for (int i = 0; i <= kMaxShots; ++i) shots += "shot s\n";
  EXPECT_EQ(parse_replay_script(shots, "many").error, "many:10001: the script takes more than 10000 shots");
  // The size limit is inclusive and concerns the whole script, so its error carries no line
  // number. Exactly kMaxScriptBytes of blank lines still parse.
  EXPECT_EQ(parse_replay_script(std::string(kMaxScriptBytes + 1, '\n'), "big").error,
            "big: more than 1048576 bytes");
  EXPECT_EQ(parse_replay_script(std::string(kMaxScriptBytes, '\n'), "big").error, "");
}

}  // namespace
