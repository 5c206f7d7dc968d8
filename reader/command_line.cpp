#include "reader/command_line.h"

#include <cstring>
#include <string_view>

#include "tavro_version.h"

namespace {

CommandLine usage_error(std::string message) {
  CommandLine line;
  line.action = CommandAction::usage_error;
  line.error = std::move(message);
  return line;
}

// 1 to kMaxPictureScale, or "auto"; -1 for anything else.
int parse_scale(std::string_view text) {
  if (text == "auto") return kAutoScale;
  if (text.size() == 1 && text[0] >= '1' && text[0] <= '0' + kMaxPictureScale) return text[0] - '0';
  return -1;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  CommandLine line;
  bool options_ended = false;
  bool have_issue = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (options_ended || argument.empty() || argument[0] != '-' || argument == "-") {
      if (have_issue) {
        std::string message = "extra operand '";
        message.append(argument).append("'");
        return usage_error(message);
      }
      line.issue = std::string(argument);
      have_issue = true;
      continue;
    }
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
    } else if (argument == "--scale" || argument.starts_with("--scale=")) {
      std::string_view value;
      if (argument == "--scale") {
        if (i + 1 >= argc) return usage_error("option '--scale' requires an argument");
        value = argv[++i];
      } else {
        value = argument.substr(std::strlen("--scale="));
      }
      int scale = parse_scale(value);
      if (scale < 0) {
        std::string message = "invalid scale '";
        message.append(value).append("': give 1 to ").append(std::to_string(kMaxPictureScale)).append(" or auto");
        return usage_error(message);
      }
      line.options.scale = scale;
    } else {
      std::string message = argument.starts_with("--") ? "unrecognized option '" : "invalid option '";
      message.append(argument).append("'");
      return usage_error(message);
    }
  }
  return line;
}

const char* reader_usage() { return "Usage: tavro [OPTION]... [ISSUE]\n"; }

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
         "  F1                    the help page; F5 draws the screen again\n";
}

std::string reader_version_line() {
  std::string line = "tavro ";
  line.append(kTavroVersion).append("\n");
  return line;
}
