// A JPEG into a slot: the first two bytes of the input give the slot's width
// and height (1 to 64), the rest is the picture entry, looked up in a real
// archive and decoded by load_jpeg_entry. The slot is allocated to exactly its
// size, so any write past it is a finding; its fourth bytes must stay as they
// were. The entry is there, so the load succeeds whatever the bytes; what the
// decoder says comes as whole lines. The decoder's own result is checked on the
// same bytes. A picture claiming more than kFuzzPicturePixels is not decoded.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "base/sizes.h"
#include "fuzz/fuzz_support.h"
#include "image/jpeg.h"

namespace {

constexpr Pixel kUntouched = 0xA5C3E1F7;
ResourceArchive archive;

// At most one picture's worth of messages, each ending in a line end.
void check_messages(const std::string& messages) {
  if (messages.size() > kJpegMessagesBytes) std::abort();
  if (!messages.empty() && messages.back() != '\n') std::abort();
}

void check_decoder(const uint8_t* data, size_t size) {
  std::FILE* stream = fuzz::open_bytes(data, size);
  if (stream == nullptr) return;
  JpegPicture picture;
  int decoded = read_jpeg_stream(stream, &picture);
  std::fclose(stream);
  check_messages(picture.messages);
  if (decoded == 1) {
    if (picture.samples == nullptr || picture.refused) std::abort();
    if (picture.components != 1 && picture.components != 3) std::abort();
    if (picture_pixel_count(picture.width, picture.height) <= 0) std::abort();
  }
  std::free(picture.samples);
}

TAVRO_FUZZ_UNTRACED void check_slot(const Pixel* slot, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    if (pixel_fourth(slot[i]) != pixel_fourth(kUntouched)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::set_up();
  fuzz::write_file("a.dat", std::string());
  if (!archive.open_archive("a.dat").ok()) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int32_t width = data[0] % 64 + 1;
  const int32_t height = data[1] % 64 + 1;
  data += 2;
  size -= 2;
  if (fuzz::jpeg_claims_too_many(std::string_view(reinterpret_cast<const char*>(data), size))) return -1;
  check_decoder(data, size);

  fuzz::write_file("a.dat", fuzz::archive_entry("p.jpg", data, size));
  const size_t count = size_t(width) * size_t(height);
  std::unique_ptr<Pixel[]> slot(new Pixel[count]);
  std::fill(slot.get(), slot.get() + count, kUntouched);
  std::string messages;
  if (!load_jpeg_entry("p.jpg", slot.get(), width, height, archive, messages).ok()) std::abort();
  check_messages(messages);
  check_slot(slot.get(), count);
  return 0;
}
