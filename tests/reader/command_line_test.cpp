// The reader's command line, rule by rule.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "reader/command_line.h"

namespace {

CommandLine parse(std::initializer_list<const char*> arguments) {
  std::vector<const char*> argv = {"tavro"};
  argv.insert(argv.end(), arguments);
  return parse_command_line(int(argv.size()), argv.data());
}

TEST(CommandLine, NoArgumentsOpenTheCurrentFolderAtScaleOne) {
  CommandLine line = parse({});
  EXPECT_EQ(line.action, CommandAction::run);
  EXPECT_EQ(line.issue, "");
  EXPECT_EQ(line.options.scale, 1);
}

TEST(CommandLine, OneOperandIsTheIssueFolderWhereverItStands) {
  struct Case {
    std::vector<const char*> arguments;
    const char* issue;
    int scale;
  };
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
  EXPECT_EQ(parse({"--scale=auto"}).options.scale, kAutoScale);
  EXPECT_EQ(parse({"--scale", "auto"}).options.scale, kAutoScale);
  EXPECT_EQ(parse({"--scale=2", "--scale=3"}).options.scale, 3);
}

TEST(CommandLine, BadUsageIsAnErrorNamingWhatWasWrong) {
  struct Case {
    std::vector<const char*> arguments;
    const char* error;
  };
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
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"tavro"};
    argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
    CommandLine line = parse_command_line(int(argv.size()), argv.data());
    EXPECT_EQ(line.action, CommandAction::usage_error) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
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
  EXPECT_EQ(parse({"--watch=src"}).error, "unrecognized option '--watch=src'");
}

TEST(CommandLine, HelpAndVersionWinOverWhatFollowsThem) {
  EXPECT_EQ(parse({"--help"}).action, CommandAction::help);
  EXPECT_EQ(parse({"--version"}).action, CommandAction::version);
  EXPECT_EQ(parse({"x", "--help", "--bogus", "y", "z"}).action, CommandAction::help);
  EXPECT_EQ(parse({"--version", "--help"}).action, CommandAction::version);
  EXPECT_EQ(parse({"--", "--help"}).action, CommandAction::run);
}

TEST(CommandLine, TheHelpStartsWithTheUsageAndListsEveryOption) {
  std::string help = reader_help();
  EXPECT_EQ(help.rfind(reader_usage(), 0), 0u);
  for (const char* option : {"--scale=N", "--watch", "--help", "--version"}) {
    EXPECT_NE(help.find(option), std::string::npos) << option;
  }
  std::string version = reader_version_line();
  EXPECT_EQ(version.rfind("tavro ", 0), 0u);
  EXPECT_EQ(version.back(), '\n');
  EXPECT_GT(version.size(), std::string("tavro \n").size());
}

}  // namespace
