/*
 * Turns script text into steps before a replay starts, and turns messages back into the script's
 * words. parse_replay_script cuts the text into lines, and parse_line makes at most one step or
 * one error of each. The first error drops the steps gathered so far, so the caller gets either a
 * whole script or a reason. Both directions of key naming search the same table, so a named key is
 * told back under the name that reads it. No state is kept between calls.
 */
#include "reader/replay_script.h"

#include <array>
#include <cstdio>

#include "page/conventions.h"

namespace {

struct KeyName {
  const char* name;
  VirtualKey key;
};

// Names are matched exactly, case included. The size must equal the number of entries: a larger
// one would leave entries with a null name, which the comparison in script_key_code cannot take.
constexpr std::array<KeyName, 18> kNamedKeys = {{
    {"PageDown", kKeyPageDown}, {"PageUp", kKeyPageUp},   {"Home", kKeyHome},
    {"End", kKeyEnd},           {"Up", kKeyUp},           {"Down", kKeyDown},
    {"Left", kKeyLeft},         {"Right", kKeyRight},     {"Escape", kKeyEscape},
    {"Return", kKeyEnter},      {"F1", kKeyF1},           {"F2", kKeyF2},
    {"F5", kKeyF5},             {"F8", kKeyF8},           {"Ctrl", kKeyControl},
    {"Alt", kKeyAlt},           {"KeypadPlus", kKeyKeypadPlus}, {"KeypadMinus", kKeyKeypadMinus},
}};

// What a window system puts in a key message's lParam: a repeat count of 1,
// and for a release the previous-state and transition bits.
constexpr LParam kKeyDownFlags = 1;
constexpr LParam kKeyUpFlags = LParam(0xC0000001u);

// The fields are views into `line`, valid only while the script's text lives. A line of nothing
// but blanks gives an empty list.
std::vector<std::string_view> split_fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
    // Blanks at the end of a line leave i equal to start, and no empty field may come of them, as
    // parse_line counts fields to check arguments.
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// A word from the script fit to quote in a message: printable, and short.
std::string shown(std::string_view word) {
  constexpr size_t kShownLength = 40;
  std::string out;
  for (char c : word.substr(0, kShownLength)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
  if (word.size() > kShownLength) out += "...";
  return out;
}

// A decimal number, '-' allowed, within [low, high].
std::optional<int> number_in(std::string_view text, int low, int high) {
  bool negative = !text.empty() && text[0] == '-';
  if (negative) text.remove_prefix(1);
  // A lone '-' is empty by now and is refused. Nine digits make at most 999999999, so neither the
  // sum nor the final int can overflow; leading zeros count towards the nine.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  if (negative) value = -value;
  // Tested after the sign is applied: with low 0, "-5" is refused while "-0" passes as 0.
  if (value < low || value > high) return std::nullopt;
  return int(value);
}

// The name becomes a file name, so '/' is not among the accepted characters and a leading '.' is
// refused, which rules out ".." as well.
bool shot_name_ok(std::string_view name) {
  if (name.empty() || name.size() > kMaxShotNameLength || name[0] == '.') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// One line's step, or what is wrong with it.
struct LineParse {
  std::optional<ReplayStep> step;  // none for a blank line
  // Empty when the line is good or blank; parse_line never sets it together with `step`.
  std::string error;
};

// The first field picks the step. Each branch checks the number of arguments before it reads them,
// since fields beyond the count do not exist.
LineParse parse_line(std::string_view line) {
  LineParse out;
  // A '#' cuts the line even inside a word: "shot a#b" takes the shot "a". Without one, find gives
  // npos and substr keeps the whole line.
  std::vector<std::string_view> fields = split_fields(line.substr(0, line.find('#')));
  if (fields.empty()) return out;
  auto fail = [&](std::string message) {
    out.error = std::move(message);
    return out;
  };
  std::string_view command = fields[0];
  const size_t arguments = fields.size() - 1;
  ReplayStep step;
  step.kind = StepKind::message;
  // The caller must have made sure that fields `first` and `first + 1` exist. x and y are written
  // only when both numbers are in the picture.
  auto coordinates = [&](size_t first, int& x, int& y) {
    std::optional<int> fx = number_in(fields[first], 0, kScreenWidth - 1);
    std::optional<int> fy = number_in(fields[first + 1], 0, kScreenHeight - 1);
    if (!fx || !fy) return false;
    x = *fx;
    y = *fy;
    return true;
  };
  const std::string picture_range =
      "a picture pixel is X 0 to " + std::to_string(kScreenWidth - 1) + ", Y 0 to " + std::to_string(kScreenHeight - 1);
  if (command == "wait") {
    if (arguments != 1) return fail("'wait' takes a number of frames");
    // Zero is accepted and makes a step that takes no frame.
    std::optional<int> frames = number_in(fields[1], 0, kMaxReplayFrames);
    if (!frames) return fail("'" + shown(fields[1]) + "' is no number of frames from 0 to " +
                             std::to_string(kMaxReplayFrames));
    step.kind = StepKind::wait;
    step.count = *frames;
  } else if (command == "key" || command == "keyup") {
    if (arguments != 1) return fail("'" + std::string(command) + "' takes a key name");
    std::optional<VirtualKey> key = script_key_code(fields[1]);
    if (!key) return fail("unknown key '" + shown(fields[1]) + "'");
    bool down = command == "key";
    step.messages.push_back(
        Message{0, down ? kMessageKeyDown : kMessageKeyUp, WParam(*key), down ? kKeyDownFlags : kKeyUpFlags});
  } else if (command == "move") {
    int x = 0, y = 0;
    if (arguments != 2) return fail("'move' takes X and Y");
    if (!coordinates(1, x, y)) return fail(picture_range);
    step.messages.push_back(Message{0, kMessageMouseMove, 0, pack_position(x, y)});
  } else if (command == "click") {
    int x = 0, y = 0;
    if (arguments != 3 || (fields[1] != "left" && fields[1] != "right")) {
      return fail("'click' takes left or right, X and Y");
    }
    if (!coordinates(2, x, y)) return fail(picture_range);
    // A click is a move to the pixel and then the button's release, with no press between them.
    // Being two messages, it counts as two frames.
    MessageCode release = fields[1] == "left" ? kMessageLeftButtonUp : kMessageRightButtonUp;
    step.messages.push_back(Message{0, kMessageMouseMove, 0, pack_position(x, y)});
    step.messages.push_back(Message{0, release, 0, pack_position(x, y)});
  } else if (command == "wheel") {
    if (arguments != 1) return fail("'wheel' takes a delta");
    // The delta has to fit 16 bits, because describe_message reads it back as an int16_t: -120 is
    // the high word 0xFF88 and is told as -120 again.
    std::optional<int> delta = number_in(fields[1], INT16_MIN, INT16_MAX);
    if (!delta) return fail("'" + shown(fields[1]) + "' is no wheel delta from -32768 to 32767");
    step.messages.push_back(Message{0, kMessageMouseWheel, pack_wheel_delta(*delta), 0});
  } else if (command == "activate") {
    if (arguments != 1 || (fields[1] != "0" && fields[1] != "1")) return fail("'activate' takes 0 or 1");
    step.messages.push_back(Message{0, kMessageActivateApp, WParam(fields[1] == "1" ? 1 : 0), 0});
  } else if (command == "close") {
    if (arguments != 0) return fail("'close' takes nothing");
    step.messages.push_back(Message{0, kMessageClose, 0, 0});
  } else if (command == "shot") {
    if (arguments != 1 || !shot_name_ok(fields[1])) {
      return fail("'shot' takes a name of letters, digits, '.', '_' and '-', not starting with '.', at most " +
                  std::to_string(kMaxShotNameLength) + " long");
    }
    step.kind = StepKind::shot;
    step.name = std::string(fields[1]);
  } else {
    return fail("unknown step '" + shown(command) + "'");
  }
  out.step = std::move(step);
  return out;
}

}  // namespace

ScriptParse parse_replay_script(std::string_view text, std::string_view script_name) {
  ScriptParse out;
  // A text of exactly kMaxScriptBytes still passes. This error has no line number, as no line has
  // been read yet.
  if (text.size() > kMaxScriptBytes) {
    out.error = std::string(script_name) + ": more than " + std::to_string(kMaxScriptBytes) + " bytes";
    return out;
  }
  int64_t frames = 0;
  int shots = 0;
  int line_number = 0;
  size_t start = 0;
  // A '\n' at the very end starts no further line, and a last line without one is still read.
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    start = end + 1;
    ++line_number;
    LineParse parsed = parse_line(line);
    if (parsed.error.empty() && parsed.step) {
      const ReplayStep& step = *parsed.step;
      // A shot holds no messages and adds nothing: "wait 10", a click and a shot come to 10 + 2 +
      // 0 = 12 frames. The sum is checked at every step, so it passes the limit by one step at
      // most before the loop ends.
      frames += step.kind == StepKind::wait ? step.count : int64_t(step.messages.size());
      if (frames > kMaxReplayFrames) {
        parsed.error = "the script runs past ";
        parsed.error.append(std::to_string(kMaxReplayFrames)).append(" frames");
      }
      if (step.kind == StepKind::shot && ++shots > kMaxShots) {
        parsed.error = "the script takes more than ";
        parsed.error.append(std::to_string(kMaxShots)).append(" shots");
      }
    }
    // Reading stops at the first bad line, and the steps already made are cleared so that half a
    // script cannot be run.
    if (!parsed.error.empty()) {
      out.steps.clear();
      out.error = std::string(script_name);
      out.error.append(":").append(std::to_string(line_number)).append(": ").append(parsed.error);
      return out;
    }
    if (parsed.step) {
      // Set here because parse_line sees one line without its place; blank and comment lines are
      // counted too, so the number matches the script.
      parsed.step->line = line_number;
      out.steps.push_back(std::move(*parsed.step));
    }
  }
  return out;
}

// The table is searched first, then single characters: "C" gives kKeyA + 2, while "c" gives none.
std::optional<VirtualKey> script_key_code(std::string_view name) {
  for (const KeyName& named : kNamedKeys) {
    if (name == named.name) return named.key;
  }
  if (name.size() == 1 && name[0] >= 'A' && name[0] <= 'Z') return kKeyA + (name[0] - 'A');
  if (name.size() == 1 && name[0] >= '0' && name[0] <= '9') return kKey0 + (name[0] - '0');
  return std::nullopt;
}

std::string script_key_name(VirtualKey key) {
  for (const KeyName& named : kNamedKeys) {
    if (key == named.key) return named.name;
  }
  // The code itself becomes the character, which relies on the key codes of letters and digits
  // being their ASCII values.
  if ((key >= kKeyA && key < kKeyA + 26) || (key >= kKey0 && key < kKey0 + 10)) return std::string(1, char(key));
  return "";
}

// A click step is told as its two messages, "move 10 20" and then "click left 10 20", so the text
// of a click alone does not show that a move came before it.
std::string describe_message(const Message& message) {
  auto key = [&](const char* step) {
    std::string name = script_key_name(VirtualKey(message.wparam));
    if (name.empty()) {
      char code[16];
      // The mask keeps at most eight hex digits, which fit the buffer with "0x" and the final NUL;
      // code 9 without a name reads "0x09".
      std::snprintf(code, sizeof code, "0x%02X", unsigned(message.wparam & 0xFFFFFFFFu));
      name = code;
    }
    std::string out = step;
    return out.append(" ").append(name);
  };
  auto at = [&](const char* step) {
    std::string out = step;
    out.append(" ").append(std::to_string(low_word(uintptr_t(message.lparam))));
    return out.append(" ").append(std::to_string(high_word(uintptr_t(message.lparam))));
  };
  switch (message.code) {
    case kMessageKeyDown:
      return key("key");
    case kMessageKeyUp:
      return key("keyup");
    case kMessageMouseMove:
      return at("move");
    case kMessageLeftButtonUp:
      return at("click left");
    case kMessageRightButtonUp:
      return at("click right");
    case kMessageMouseWheel: {
      std::string out = "wheel ";
      return out.append(std::to_string(int16_t(high_word(message.wparam))));
    }
    case kMessageActivateApp: {
      std::string out = "activate ";
      return out.append(std::to_string(message.wparam));
    }
    case kMessageClose:
      return "close";
    default: {
      char text[32];
      std::snprintf(text, sizeof text, "message 0x%04X", unsigned(message.code));
      return text;
    }
  }
}
