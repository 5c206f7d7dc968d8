// The reader's command line, rule by rule.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "reader/command_line.h"

namespace {

// The tests turn a list of arguments into argc and argv, hand them to parse_command_line and
// compare the action, options, issue, replay fields or error text that come back. "tavro" goes in
// first as the program name, so the arguments under test start at index 1. No null pointer follows
// the last argument, so the parser has to stop at argc. The table tests keep their arguments in
// vectors and build argv the same way in their loops.
CommandLine parse(std::initializer_list<const char*> arguments) {
  std::vector<const char*> argv = {"tavro"};
  argv.insert(argv.end(), arguments);
  return parse_command_line(int(argv.size()), argv.data());
}

TEST(CommandLine, NoArgumentsOpenTheCurrentFolderAtScaleOne) {
  CommandLine line = parse({});
  EXPECT_EQ(line.action, CommandAction::run);
  // With no operand the issue stays empty instead of becoming ".", so whoever opens the folder has
  // to read empty as the current one.
  EXPECT_EQ(line.issue, "");
  EXPECT_EQ(line.options.scale, 1);
}

TEST(CommandLine, OneOperandIsTheIssueFolderWhereverItStands) {
  struct Case {
    std::vector<const char*> arguments;
    const char* issue;
    int scale;
  };
  // In the second row "2" is used up as the value of --scale, so "x" is the first operand and not
  // an extra one. A lone "-" counts as an operand, not as an option without a letter.
  const Case cases[] = {
      {{"issues/spring"}, "issues/spring", 1},
      {{"--scale", "2", "x"}, "x", 2},
      {{"x", "--scale=3"}, "x", 3},
      {{"--", "--scale"}, "--scale", 1},  // after "--" nothing is an option
      {{"-"}, "-", 1},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"tavro"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    CommandLine line = parse_command_line(int(argv.size()), argv.data());
    EXPECT_EQ(line.action, CommandAction::run) << c.issue << line.error;
    EXPECT_EQ(line.issue, c.issue);
    EXPECT_EQ(line.options.scale, c.scale) << c.issue;
  }
}

TEST(CommandLine, ScaleTakesOneToFourOrAutoInEitherSpellingAndTheLastWins) {
  EXPECT_EQ(parse({"--scale", "1"}).options.scale, 1);
  EXPECT_EQ(parse({"--scale", "4"}).options.scale, 4);
  // Auto is a value of the same scale field, not a flag beside it, so code that multiplies by
  // scale has to check for kAutoScale first.
  EXPECT_EQ(parse({"--scale=auto"}).options.scale, kAutoScale);
  EXPECT_EQ(parse({"--scale", "auto"}).options.scale, kAutoScale);
  // Repeating an option is no error: the 3 overwrites the 2.
  EXPECT_EQ(parse({"--scale=2", "--scale=3"}).options.scale, 3);
}

TEST(CommandLine, BadUsageIsAnErrorNamingWhatWasWrongAndReplayOptionsNeedTheReplay) {
  struct Case {
    std::vector<const char*> arguments;
    const char* error;
  };
  // The numbers sit just outside the ranges: 0 and 5 around 1 to 4, -1 and 1000001 around 0 to
  // 1000000. "2x" and "9x" must be refused whole, not read as 2 and 9. "--scale" at the end lacks
  // its argument, while "--scale=" has an empty one, and the two get different messages.
  // "--replayed" shows that starting like a known option is not enough.
  const Case cases[] = {
      {{"--bogus"}, "unrecognized option '--bogus'"},
      {{"-x"}, "invalid option '-x'"},
      {{"--scale"}, "option '--scale' requires an argument"},
      {{"--scale", "0"}, "invalid scale '0': give 1 to 4 or auto"},
      {{"--scale=5"}, "invalid scale '5': give 1 to 4 or auto"},
      {{"--scale=2x"}, "invalid scale '2x': give 1 to 4 or auto"},
      {{"--scale="}, "invalid scale '': give 1 to 4 or auto"},
      {{"a", "b"}, "extra operand 'b'"},
      {{"--bogus", "--help"}, "unrecognized option '--bogus'"},  // read in order: the error comes first
      {{"--frames", "f.jsonl"}, "option '--frames' needs --replay"},
      {{"--shots=d", "--max-frames=3"}, "option '--shots' needs --replay"},
      {{"--max-frames", "3"}, "option '--max-frames' needs --replay"},
      {{"--replay"}, "option '--replay' requires an argument"},
      {{"--replay", "s", "--frames"}, "option '--frames' requires an argument"},
      {{"--replay="}, "the script of --replay has an empty name"},
      {{"--replay", "s", "--frames="}, "the file of --frames has an empty name"},
      {{"--replay", "s", "--shots", ""}, "the folder of --shots has an empty name"},
      {{"--replay", "s", "--max-frames", "-1"}, "invalid frame count '-1': give 0 to 1000000"},
      {{"--replay", "s", "--max-frames=1000001"}, "invalid frame count '1000001': give 0 to 1000000"},
      {{"--replay", "s", "--max-frames=9x"}, "invalid frame count '9x': give 0 to 1000000"},
      {{"--replayed", "s"}, "unrecognized option '--replayed'"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"tavro"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    CommandLine line = parse_command_line(int(argv.size()), argv.data());
    EXPECT_EQ(line.action, CommandAction::usage_error) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
}

TEST(CommandLine, ReplayTakesAScriptAndItsOutputsInEitherSpelling) {
  CommandLine line = parse({"--replay", "bug.txt", "--frames=f.jsonl", "--shots", "out", "--max-frames=30", "issue"});
  EXPECT_EQ(line.action, CommandAction::replay) << line.error;
  EXPECT_EQ(line.replay.script, "bug.txt");
  EXPECT_EQ(line.replay.frames, "f.jsonl");
  EXPECT_EQ(line.replay.shots, "out");
  EXPECT_EQ(line.replay.max_frames, 30);
  EXPECT_EQ(line.issue, "issue");

  // Here --max-frames comes before --replay, so the rule that it needs --replay can be judged only
  // once the whole line has been read. 1000000 is the highest count accepted.
  line = parse({"--max-frames", "1000000", "--replay=s", "--scale=2"});  // in any order
  EXPECT_EQ(line.action, CommandAction::replay) << line.error;
  EXPECT_EQ(line.replay.max_frames, 1000000);
  EXPECT_EQ(line.replay.frames, "");
  EXPECT_EQ(line.replay.shots, "");
  EXPECT_EQ(line.options.scale, 2);
  // Leaving out --max-frames gives the same 0 as asking for 0, so max_frames alone cannot tell the
  // two apart.
  EXPECT_EQ(parse({"--replay", "s"}).replay.max_frames, 0);
}

TEST(CommandLine, WatchIsAFlagBeforeOrAfterTheSourceFolder) {
  EXPECT_FALSE(parse({"src"}).options.watch);
  for (CommandLine line : {parse({"--watch", "src"}), parse({"src", "--watch", "--scale=2"})}) {
    EXPECT_EQ(line.action, CommandAction::run) << line.error;
    EXPECT_TRUE(line.options.watch);
    EXPECT_EQ(line.issue, "src");
  }
  EXPECT_EQ(parse({"--watch"}).issue, "");  // the current folder
  EXPECT_EQ(parse({"--", "--watch"}).issue, "--watch");
  // The flag takes no value, so the whole word is refused as unknown and "src" is not taken as the
  // folder.
  EXPECT_EQ(parse({"--watch=src"}).error, "unrecognized option '--watch=src'");
  EXPECT_EQ(parse({"--watch", "--replay", "s", "src"}).error, "--watch and --replay cannot be used together");
}

TEST(CommandLine, HelpAndVersionWinOverWhatFollowsThem) {
  EXPECT_EQ(parse({"--help"}).action, CommandAction::help);
  EXPECT_EQ(parse({"--version"}).action, CommandAction::version);
  // Reading ends at --help, so neither the unknown option nor the extra operands after it become
  // errors. An error that comes before --help still wins, as the "--bogus", "--help" row above
  // shows.
  EXPECT_EQ(parse({"x", "--help", "--bogus", "y", "z"}).action, CommandAction::help);
  EXPECT_EQ(parse({"--version", "--help"}).action, CommandAction::version);
  // After "--" the word is an operand, so this asks for a folder named "--help".
  EXPECT_EQ(parse({"--", "--help"}).action, CommandAction::run);
}

TEST(CommandLine, TheHelpStartsWithTheUsageAndListsEveryOption) {
  std::string help = reader_help();
  // Searching backwards from position 0 can match only at the very start, so a result of 0 means
  // the help begins with the usage text.
  EXPECT_EQ(help.rfind(reader_usage(), 0), 0u);
  for (const char* option : {"--scale=N", "--watch", "--replay=SCRIPT", "--frames=FILE", "--shots=DIR",
                             "--max-frames=N", "--help", "--version", "click left|right X Y"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  std::string version = reader_version_line();
  EXPECT_EQ(version.rfind("tavro ", 0), 0u);
  EXPECT_EQ(version.back(), '\n');
  // Being longer than "tavro \n" proves that something stands between the name and the line end,
  // without tying the test to one version.
  EXPECT_GT(version.size(), std::string("tavro \n").size());
}

}  // namespace
