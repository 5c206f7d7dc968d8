/*
 * Turns the program's arguments into one CommandLine value and supplies the usage, help and
 * version texts. The parser walks the arguments once, left to right, storing options and the
 * single issue operand as it meets them, and checks how options combine only after the walk.
 * Nothing is printed here: a mistake comes back as a result whose action is usage_error and whose
 * error holds the message. Small helpers split an option from its value and convert numbers, using
 * -1 to report text they cannot accept.
 */
#include "reader/command_line.h"

#include <cstring>
#include <string_view>

#include "tavro_version.h"

namespace {

// Starts from a fresh CommandLine, so options and an issue parsed before the mistake are dropped
// from the result.
CommandLine usage_error(std::string message) {
  CommandLine line;
  line.action = CommandAction::usage_error;
  line.error = std::move(message);
  return line;
}

// 1 to kMaxPictureScale, or "auto"; -1 for anything else.
int parse_scale(std::string_view text) {
  if (text == "auto") return kAutoScale;
  // Exactly one character is accepted, so "3" gives 3 while "03" and "3x" are refused. This holds
  // only while kMaxPictureScale is a single digit. The caller takes any negative result as an
  // error, so kAutoScale must not be negative.
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '0' + kMaxPictureScale) return text[0] - '0';
  return -1;
}

// 0 to kMaxReplayFrames in decimal digits; -1 for anything else.
int parse_frame_count(std::string_view text) {
  // Seven digits reach 9999999 at most, which keeps the sum below within a 32-bit int before the
  // range is tested. Leading zeros count toward the length: "0000012" gives 12, but "00000012" is
  // refused.
  if (text.empty() || text.size() > 7) return -1;
  int count = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return -1;
    // For "250" the count goes 2, 25, 250.
    count = count * 10 + (c - '0');
  }
  return count <= kMaxReplayFrames ? count : -1;
}

// Whether `argument` is the option `name` ("--name VALUE" or "--name=VALUE"):
// then `value` is its value, or `missing` is set when none follows.
bool take_option(std::string_view name, std::string_view argument, int argc, const char* const* argv, int& i,
                 std::string_view& value, bool& missing) {
  if (argument == name) {
    missing = i + 1 >= argc;
    // Advancing the caller's i makes its loop skip the value, which would otherwise be read as an
    // operand. The next argument is taken whatever it looks like: "--replay --watch" names a
    // script called "--watch".
    if (!missing) value = argv[++i];
    return true;
  }
  // The '=' must stand right after the name, so "--scaled" is not taken for "--scale". With
  // "--scale=3" the name has 7 characters, argument[7] is '=', and the value is "3" from position
  // 8. "--scale=" yields an empty value and is not reported as missing.
  if (argument.size() > name.size() && argument.starts_with(name) && argument[name.size()] == '=') {
    value = argument.substr(name.size() + 1);
    return true;
  }
  return false;
}

}  // namespace

// The first thing that settles the result wins: "--help --bogus" asks for help, while "--bogus
// --help" is a usage error. When a valued option is repeated, the last value stays.
CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  bool options_ended = false;
  bool have_issue = false;
  const char* replay_only = nullptr;  // the first option met that needs --replay
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    // An empty argument and a lone "-" count as operands, as does everything after "--", even when
    // it begins with a dash.
    if (options_ended || argument.empty() || argument[0] != '-' || argument == "-") {
      // A separate flag is needed because an empty operand also uses up the one place for an
      // issue, and line.issue would still look unset.
      if (have_issue) {
        std::string message = "extra operand '";
        message.append(argument).append("'");
        return usage_error(message);
      }
      line.issue = std::string(argument);
      have_issue = true;
      continue;
    }
    std::string_view value;
    bool missing = false;
    auto requires_argument = [](std::string_view name) {
      std::string message = "option '";
      message.append(name).append("' requires an argument");
      return usage_error(message);
    };
    if (argument == "--") {
      options_ended = true;
    } else if (argument == "--help") {
      line.action = CommandAction::help;
      return line;
    } else if (argument == "--version") {
      line.action = CommandAction::version;
      return line;
    } else if (argument == "--watch") {
      line.options.watch = true;
    } else if (take_option("--scale", argument, argc, argv, i, value, missing)) {
      if (missing) return requires_argument("--scale");
      int scale = parse_scale(value);
      if (scale < 0) {
        std::string message = "invalid scale '";
        message.append(value).append("': give 1 to ").append(std::to_string(kMaxPictureScale)).append(" or auto");
        return usage_error(message);
      }
      line.options.scale = scale;
    } else if (take_option("--replay", argument, argc, argv, i, value, missing)) {
      if (missing) return requires_argument("--replay");
      // An empty script name has to be refused here, since the check after the loop takes an empty
      // script to mean that --replay was not given.
      if (value.empty()) return usage_error("the script of --replay has an empty name");
      line.replay.script = std::string(value);
    } else if (take_option("--frames", argument, argc, argv, i, value, missing)) {
      if (missing) return requires_argument("--frames");
      if (value.empty()) return usage_error("the file of --frames has an empty name");
      line.replay.frames = std::string(value);
      // Only the first such option is kept, for the message after the loop. The error cannot be
      // raised yet, as --replay may still follow: "--frames out --replay script" is valid.
      if (replay_only == nullptr) replay_only = "--frames";
    } else if (take_option("--shots", argument, argc, argv, i, value, missing)) {
      if (missing) return requires_argument("--shots");
      if (value.empty()) return usage_error("the folder of --shots has an empty name");
      line.replay.shots = std::string(value);
      if (replay_only == nullptr) replay_only = "--shots";
    } else if (take_option("--max-frames", argument, argc, argv, i, value, missing)) {
      if (missing) return requires_argument("--max-frames");
      int count = parse_frame_count(value);
      if (count < 0) {
        std::string message = "invalid frame count '";
        message.append(value).append("': give 0 to ").append(std::to_string(kMaxReplayFrames));
        return usage_error(message);
      }
      line.replay.max_frames = count;
      if (replay_only == nullptr) replay_only = "--max-frames";
    } else {
      // "--bogus" is called unrecognized and "-b" invalid. "--watch=1" lands here too, because
      // options without a value are compared whole.
      std::string message = argument.starts_with("--") ? "unrecognized option '" : "invalid option '";
      message.append(argument).append("'");
      return usage_error(message);
    }
  }
  // Runs after all arguments are read, so the order in which options were given does not matter.
  if (!line.replay.script.empty()) {
    // A replay runs an issue that is already built, the same from start to end.
    if (line.options.watch) return usage_error("--watch and --replay cannot be used together");
    // Set only here; without --replay, help, version or an error, the action keeps the default of
    // CommandLine.
    line.action = CommandAction::replay;
  } else if (replay_only != nullptr) {
    std::string message = "option '";
    message.append(replay_only).append("' needs --replay");
    return usage_error(message);
  }
  return line;
}

const char* reader_usage() { return "Usage: tavro [OPTION]... [ISSUE]\n"; }

// The limits in this text, 1 to 4 for the scale and 1000000 for the frames, are typed in by hand,
// while the error messages above build theirs from kMaxPictureScale and kMaxReplayFrames. A change
// to either constant needs the same change here.
const char* reader_help() {
  return "Usage: tavro [OPTION]... [ISSUE]\n"
         "Read an issue of hypertext articles, one scrollable page at a time.\n"
         "\n"
         "ISSUE is a folder holding library.dat and articles.dat; without it the\n"
         "reader opens the issue in the current folder. ISSUE may also be an issue's\n"
         "source folder, holding issue.toml: the reader builds it into ISSUE/build\n"
         "as 'tavro-tool build' does and opens that; a build with errors prints them\n"
         "and ends with status 1. The reader works inside the issue's folder: its\n"
         "settings (tavro.set) and the pictures saved with Ctrl+S are kept there.\n"
         "\n"
         "Options:\n"
         "      --scale=N      show the 640x480 picture N times as large (N from 1 to 4),\n"
         "                     or 'auto': the largest that fits in 90% of the desktop\n"
         "      --watch        live preview of the source folder ISSUE (default '.'):\n"
         "                     each change saved in it is built and the page on show\n"
         "                     shown again where it was; a build with errors keeps\n"
         "                     the issue shown and tells its first error on screen\n"
         "      --replay=SCRIPT\n"
         "                     run the reader from SCRIPT, frame by frame, with no\n"
         "                     window, no pacing and no message box: a fatal error\n"
         "                     prints its line and ends with its status; it ends\n"
         "                     when the reader does, or after the script's last\n"
         "                     step and --max-frames more frames\n"
         "      --frames=FILE  with --replay: one JSON object a frame, written to FILE\n"
         "      --shots=DIR    with --replay: the script's shot steps write DIR/NAME.png\n"
         "      --max-frames=N\n"
         "                     with --replay: the frames run after the script's last\n"
         "                     step, 0 to 1000000 (0 unless given)\n"
         "      --help         display this help and exit\n"
         "      --version      output version information and exit\n"
         "\n"
         "Keys:\n"
         "  pointer, left click   underline and follow a link\n"
         "  right click, Esc      go back; on the main page, quit\n"
         "  wheel, Up, Down       scroll; Page Up, Page Down scroll fast; Home, End\n"
         "  F8, Alt+Enter         window or full screen\n"
         "  keypad + and -        music volume; with Ctrl, the arrow keys' scroll speed\n"
         "  F2                    mute, or back to volume 50\n"
         "  Ctrl+R                the usual scroll speed and volume again\n"
         "  Ctrl+S                save the whole page as PAGE.jpg in the issue's folder\n"
         "  F1                    the help page; F5 draws the screen again\n"
         "\n"
         "Replay scripts: one step a line, '#' starts a comment.\n"
         "  wait N                N frames with no message\n"
         "  key NAME, keyup NAME  a key pressed or released: PageDown, PageUp, Home, End,\n"
         "                        Up, Down, Left, Right, Escape, Return, F1, F2, F5, F8,\n"
         "                        Ctrl, Alt, KeypadPlus, KeypadMinus, A to Z, 0 to 9\n"
         "  move X Y              the pointer to picture pixel (X, Y)\n"
         "  click left|right X Y  a move there, and the button's release in the next frame\n"
         "  wheel DELTA           the wheel turned; 120 a notch, negative toward you\n"
         "  activate 0|1, close   the reader loses or gains the focus; the window closed\n"
         "  shot NAME             the picture as it stands, as DIR/NAME.png (--shots)\n"
         "Each message is taken by a frame of its own, in order. A bad line is reported\n"
         "as SCRIPT:LINE: what is wrong, with status 2, before the reader starts.\n";
}

// The line already ends in a newline, like the usage and help texts, so a caller can print it as
// it is.
std::string reader_version_line() {
  std::string line = "tavro ";
  line.append(kTavroVersion).append("\n");
  return line;
}
