#include <libopenmpt/libopenmpt.h>

#include "music/decoders.h"

namespace music_internal {

namespace {

class ModuleDecoder final : public MusicDecoder {
 public:
  explicit ModuleDecoder(openmpt_module* module) : module_(module) {}
  ~ModuleDecoder() override { openmpt_module_destroy(module_); }
  ModuleDecoder(const ModuleDecoder&) = delete;
  ModuleDecoder& operator=(const ModuleDecoder&) = delete;

  size_t render(int16_t* stereo, size_t max_frames) override {
    return openmpt_module_read_interleaved_stereo(module_, kMusicRate, max_frames, stereo);
  }
  int rate() const override { return kMusicRate; }

 private:
  openmpt_module* module_;
};

}  // namespace

Result<std::unique_ptr<MusicDecoder>> open_module(std::vector<uint8_t> bytes) {
  if (bytes.empty()) return unreadable(kNotAModule);
  // The library's 16-bit output adds dither noise drawn from a generator it seeds from the system's entropy and
  // the clock, so the same module would give other frames on every run, and a published soundtrack other bytes.
  // The randomness a module asks for itself (IT's random waveforms and swings) stays the library's to draw.
  static constexpr openmpt_module_initial_ctl kControls[] = {{"dither", "0"}, {nullptr, nullptr}};
  // The library's own messages would go to standard error: the player tells of an entry once, itself.
  openmpt_module* module = openmpt_module_create_from_memory2(
      bytes.data(), bytes.size(), openmpt_log_func_silent, nullptr, openmpt_error_func_ignore, nullptr, nullptr,
      nullptr, kControls);
  if (module == nullptr) return unreadable(kNotAModule);
  // The module keeps its own copy of what it needs.
  return std::unique_ptr<MusicDecoder>(new ModuleDecoder(module));
}

}  // namespace music_internal
