// The replay's script language: one step a line, read by one pure function,
// and the messages it makes told back in the same words for the frame records.
//
//   wait N | key NAME | keyup NAME | move X Y | click left|right X Y |
//   wheel DELTA | activate 0|1 | close | shot NAME        ('#' starts a comment)
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "reader/command_line.h"

inline constexpr size_t kMaxScriptBytes = 1 << 20;
inline constexpr size_t kMaxShotNameLength = 64;
inline constexpr int kMaxShots = 10000;  // each writes a whole picture

enum class StepKind {
  wait,      // `count` frames with no message
  message,   // `messages` (1, or 2 for a click), each taken by a frame of its own
  shot,      // the ScreenBuffer written as `name`.png; takes no frame
};

struct ReplayStep {
  StepKind kind = StepKind::wait;
  int count = 0;
  std::vector<Message> messages;  // window 0: the window the reader shows
  std::string name;
  int line = 0;  // in the script, from 1
};

struct ScriptParse {
  std::vector<ReplayStep> steps;
  std::string error;  // "SCRIPT:LINE: what is wrong"; empty when the script is good
};

// Reads a whole script; `script_name` only names it in the error. Fields are
// separated by spaces or tabs, lines by '\n' (a '\r' before it is dropped).
// The waits and messages of a script add up to at most kMaxReplayFrames frames,
// and it takes at most kMaxShots shots.
ScriptParse parse_replay_script(std::string_view text, std::string_view script_name);

// The key code of a script's key name, and back; nullopt and "" for none.
std::optional<VirtualKey> script_key_code(std::string_view name);
std::string script_key_name(VirtualKey key);

// A message in the script's words ("key PageDown", "move 10 20", the release
// of a click as "click left 10 20", ...); a message no step makes is
// "message 0xCODE".
std::string describe_message(const Message& message);
