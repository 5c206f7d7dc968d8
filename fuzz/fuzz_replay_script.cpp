// The replay's script parser on any text. A script is refused with one error,
// "s.txt:LINE: what is wrong", LINE one of its lines, and no steps; a script
// taken keeps to the frame and shot bounds, its steps in the order of their
// lines. Each step reads back as itself from the words the frame records use
// for it (describe_message), so what a replay reports can be replayed.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "reader/command_line.h"
#include "reader/replay_script.h"

namespace {

constexpr std::string_view kScriptName = "s.txt";

bool same(const Message& a, const Message& b) {
  return a.window == b.window && a.code == b.code && a.wparam == b.wparam && a.lparam == b.lparam;
}

// The step written in the script's words: one line for every kind.
std::string words_of(const ReplayStep& step) {
  switch (step.kind) {
    case StepKind::wait:
      return "wait " + std::to_string(step.count);
    case StepKind::shot:
      return "shot " + step.name;
    case StepKind::message:
      break;
  }
  // A click is a move and its release, told as the release.
  return describe_message(step.messages.back());
}

void check_reads_back(const ReplayStep& step) {
  const ScriptParse again = parse_replay_script(words_of(step), kScriptName);
  if (!again.error.empty() || again.steps.size() != 1) std::abort();
  const ReplayStep& read = again.steps[0];
  if (read.kind != step.kind || read.count != step.count || read.name != step.name) std::abort();
  if (read.messages.size() != step.messages.size()) std::abort();
  for (size_t i = 0; i < step.messages.size(); ++i) {
    if (!same(read.messages[i], step.messages[i])) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const ScriptParse parsed = parse_replay_script(text, kScriptName);
  const int lines = int(std::count(text.begin(), text.end(), '\n')) + (text.empty() || text.back() == '\n' ? 0 : 1);
  if (!parsed.error.empty()) {
    if (!parsed.steps.empty() || parsed.error.rfind(std::string(kScriptName) + ":", 0) != 0) std::abort();
    if (text.size() > kMaxScriptBytes) return 0;  // "s.txt: more than ... bytes", of no line
    const int line = std::atoi(parsed.error.c_str() + kScriptName.size() + 1);
    if (line < 1 || line > lines) std::abort();
    return 0;
  }
  int64_t frames = 0;
  int shots = 0, last_line = 0;
  for (const ReplayStep& step : parsed.steps) {
    if (step.line <= last_line || step.line > lines) std::abort();
    last_line = step.line;
    frames += step.kind == StepKind::wait ? step.count : int64_t(step.messages.size());
    if (step.kind == StepKind::shot) ++shots;
    if (step.kind == StepKind::message && (step.messages.empty() || step.messages.size() > 2)) std::abort();
    check_reads_back(step);
  }
  if (frames > kMaxReplayFrames || shots > kMaxShots) std::abort();
  return 0;
}
