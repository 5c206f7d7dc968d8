// Calls into each library of the Windows cache and prints the version it reports, so a run
// under Wine shows that the cross-built archives and SDL2.dll link and work. Exits non-zero
// when any of them fails.
#include <SDL.h>
#include <expat.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <libopenmpt/libopenmpt.h>
#include <ogg/ogg.h>
#include <png.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <xxhash.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

#include <array>
#include <cstdint>
#include <string>
#include <toml++/toml.h>
#include <vector>

namespace {

int failures = 0;

void report(bool ok, const std::string& line) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", line.c_str());
  if (!ok) ++failures;
}

void check_sdl() {
  SDL_version v;
  SDL_GetVersion(&v);
  bool ok = SDL_Init(SDL_INIT_VIDEO) == 0;
  // Copied into a std::string before SDL_Quit() below, since both texts belong to SDL. When only
  // the window fails, the line still names the driver.
  std::string driver = ok ? SDL_GetCurrentVideoDriver() : SDL_GetError();
  SDL_Window* window = ok ? SDL_CreateWindow("smoke", 0, 0, 64, 48, SDL_WINDOW_HIDDEN) : nullptr;
  ok = ok && window != nullptr;
  if (window != nullptr) SDL_DestroyWindow(window);
  SDL_Quit();
  report(ok, "SDL " + std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                 std::to_string(v.patch) + " (video: " + driver + ")");
}

// A 16x16 picture through the encoder and back through the decoder.
void check_jpeg() {
  constexpr int side = 16;
  std::vector<unsigned char> pixels(side * side * 3);
  // The cast keeps the low eight bits, so values wrap: index 36 gives 252 and index 37 gives 259 -
  // 256 = 3.
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<unsigned char>(i * 7);
  jpeg_compress_struct c{};
  jpeg_error_mgr error{};
  // The standard handler prints a fatal error and exits the process with failure, which is why the
  // encoder calls below carry no checks.
  c.err = jpeg_std_error(&error);
  jpeg_create_compress(&c);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  // With data null the library allocates the buffer itself. Both data and size are final only
  // after jpeg_finish_compress(), and the buffer is then ours to free.
  jpeg_mem_dest(&c, &data, &size);
  c.image_width = side;
  c.image_height = side;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 90, TRUE);
  jpeg_start_compress(&c, TRUE);
  while (c.next_scanline < c.image_height) {
    // Row 5 starts at byte 5 * 16 * 3 = 240. The library advances next_scanline with each row
    // written, which ends the loop.
    JSAMPROW row = &pixels[c.next_scanline * side * 3];
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);

  jpeg_decompress_struct d{};
  d.err = jpeg_std_error(&error);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, data, size);
  // Reading stops at the header: a width of 16 coming back shows that the decoder accepts the
  // encoder's bytes as a JPEG.
  bool ok = jpeg_read_header(&d, TRUE) == JPEG_HEADER_OK && d.image_width == side;
  jpeg_destroy_decompress(&d);
  // Released after the decoder is destroyed, as jpeg_mem_src() reads from this buffer without
  // copying it.
  std::free(data);
  report(ok, "libjpeg-turbo " + std::to_string(LIBJPEG_TURBO_VERSION_NUMBER) + " (API " +
                 std::to_string(JPEG_LIB_VERSION) + "), " + std::to_string(size) +
                 " bytes for 16x16");
}

void check_png() {
  std::array<unsigned char, 4 * 4> rgba{};
  rgba[0] = 255;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 2;
  image.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With no memory given, this first call only works out the size, and the second writes into a
  // buffer of that size. A row stride of 0 means rows packed without gaps, here 2 * 4 = 8 bytes.
  bool ok = png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr) != 0;
  std::vector<unsigned char> file(size);
  ok = ok && png_image_write_to_memory(&image, file.data(), &size, 0, rgba.data(), 0, nullptr) != 0;
  png_image back{};
  back.version = PNG_IMAGE_VERSION;
  ok = ok && png_image_begin_read_from_memory(&back, file.data(), size) != 0 && back.width == 2;
  png_image_free(&back);
  report(ok, "libpng " + std::to_string(png_access_version_number()) + ", " +
                 std::to_string(size) + " bytes for 2x2");
}

void check_zlib() {
  // Comparing with a known checksum makes a wrong result fail too, where the version string would
  // show only that the library links.
  const unsigned long crc = crc32(0, reinterpret_cast<const Bytef*>("tavro"), 5);
  report(crc == 0xd992522bUL, std::string("zlib ") + zlibVersion());
}

void check_freetype() {
  FT_Library library = nullptr;
  bool ok = FT_Init_FreeType(&library) == 0;
  FT_Int major = 0, minor = 0, patch = 0;
  if (ok) FT_Library_Version(library, &major, &minor, &patch);
  if (library != nullptr) FT_Done_FreeType(library);
  report(ok, "FreeType " + std::to_string(major) + "." + std::to_string(minor) + "." +
                 std::to_string(patch));
}

// Parsing a configuration from memory runs expat inside fontconfig.
void check_fontconfig() {
  const int version = FcGetVersion();
  // A configuration of its own, so the result does not hang on the settings installed on the
  // system.
  FcConfig* config = FcConfigCreate();
  const char* xml =
      "<?xml version=\"1.0\"?><fontconfig><alias><family>serif</family>"
      "<prefer><family>DejaVu Serif</family></prefer></alias></fontconfig>";
  bool ok = config != nullptr &&
            FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(xml), FcTrue);
  if (config != nullptr) FcConfigDestroy(config);
  report(ok, "fontconfig " + std::to_string(version) + ", expat " + XML_ExpatVersion());
}

void check_openmpt() {
  const char* version = openmpt_get_string("library_version");
  const char* formats = openmpt_get_supported_extensions();
  const bool ok = version != nullptr && formats != nullptr && std::string(formats).find("it") != std::string::npos;
  report(ok, std::string("libopenmpt ") + (version != nullptr ? version : "?"));
  // Freed only after report() has its line, which is built from version; strings from libopenmpt
  // go back through its own function.
  openmpt_free_string(formats);
  openmpt_free_string(version);
}

void check_vorbis() {
  vorbis_info info;
  vorbis_info_init(&info);
  const bool encoder = vorbis_encode_init_vbr(&info, 2, 44100, 0.4f) == 0;
  vorbis_info_clear(&info);
  ogg_stream_state stream;
  const bool ogg = ogg_stream_init(&stream, 1) == 0;
  ogg_stream_clear(&stream);
  report(encoder && ogg, std::string(vorbis_version_string()) + ", with libogg");
}

// The same hash as on Linux: archives made on either system must be byte-identical.
void check_xxhash() {
  const XXH64_hash_t hash = XXH3_64bits("tavro", 5);
  // Sixteen hexadecimal digits and the ending zero; the format pads with zeros on the left, so a
  // small hash keeps its width.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  report(hash == 0x6124b64c39af9b07ULL,
         "xxHash " + std::to_string(XXH_versionNumber()) + ", XXH3(\"tavro\") = " + text);
}

void check_toml() {
  const toml::table table = toml::parse("title = \"Tavro\"\npages = 3\n");
  // A missing key or a value of another type falls back to an empty string or 0, neither of which
  // matches, so the check fails.
  const bool ok = table["title"].value_or(std::string()) == "Tavro" && table["pages"].value_or(0) == 3;
  report(ok, "toml++ " + std::to_string(TOML_LIB_MAJOR) + "." + std::to_string(TOML_LIB_MINOR) + "." +
                 std::to_string(TOML_LIB_PATCH));
}

}  // namespace

// SDL.h renames main on Windows so that its own entry point can call it, which requires these two
// parameters even though they go unused.
int main(int, char*[]) {
  check_sdl();
  check_jpeg();
  check_png();
  check_zlib();
  check_freetype();
  check_fontconfig();
  check_openmpt();
  check_vorbis();
  check_xxhash();
  check_toml();
  std::printf("%s\n", failures == 0 ? "every library answered" : "some libraries failed");
  return failures == 0 ? 0 : 1;
}
