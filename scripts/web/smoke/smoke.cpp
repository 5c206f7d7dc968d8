// Uses each of the browser build's libraries once, through the calls the
// reader depends on, and prints their versions; any failure exits non-zero.
// Under ASYNCIFY every check runs after an emscripten_sleep, so each library
// runs in code the unwinding instrumented.
#include <SDL.h>
#include <jpeglib.h>
#include <libopenmpt/libopenmpt.h>
#include <png.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>
#include <xxhash.h>
#include <zlib.h>

#ifdef TAVRO_SMOKE_ASYNCIFY
#include <emscripten.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Tests seven libraries one after another, most by sending made-up data through an encoder and
// back and comparing the two ends. The check functions share nothing but this count: each makes
// its own input and passes its verdicts to check, which prints a failure and counts it here
// without stopping the run. main calls them in a fixed order and reads the count only at the end,
// so one run reports failures from several libraries.
int failures = 0;

void check(bool ok, const char* what) {
  if (!ok) {
    std::printf("FAILED: %s\n", what);
    ++failures;
  }
}

void check_sdl() {
  SDL_version v;
  SDL_GetVersion(&v);
  std::printf("SDL2 %d.%d.%d (%s)\n", v.major, v.minor, v.patch, SDL_GetRevision());
  // Only events and timers are started, so this check needs no window or canvas.
  check(SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) == 0, "SDL_Init");
  SDL_Event pushed{};
  pushed.type = SDL_USEREVENT;
  pushed.user.code = 42;
  check(SDL_PushEvent(&pushed) == 1, "SDL_PushEvent");
  SDL_Event got{};
  // The queue may hold events of SDL's own, so the loop drains it whole and seen stays true once
  // the pushed code 42 has come by.
  bool seen = false;
  while (SDL_PollEvent(&got) != 0) seen = seen || (got.type == SDL_USEREVENT && got.user.code == 42);
  check(seen, "SDL event queue round trip");
  SDL_Quit();
}

void check_zlib() {
  std::printf("zlib %s\n", zlibVersion());
  std::vector<unsigned char> data(4096);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>(i % 61);
  // compressBound gives the worst-case room. compress2 then overwrites packed_size with the bytes
  // really used, and uncompress must get that number, not packed.size().
  uLongf packed_size = compressBound(data.size());
  std::vector<unsigned char> packed(packed_size);
  check(compress2(packed.data(), &packed_size, data.data(), data.size(), 9) == Z_OK, "compress2");
  std::vector<unsigned char> back(data.size());
  uLongf back_size = back.size();
  // back starts as zeros and the last byte of data is 4095 % 61 = 8, so output that stops short
  // cannot compare equal.
  check(uncompress(back.data(), &back_size, packed.data(), packed_size) == Z_OK && back == data,
        "zlib round trip");
}

void check_png() {
  std::printf("libpng %s\n", png_get_libpng_ver(nullptr));
  // Two rows of three RGBA pixels. Some have low or zero alpha over non-zero colour, which comes
  // back intact only if colour is never multiplied by alpha.
  const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 0,
                                  1,   2, 3, 4,   250, 251, 252, 253, 9, 8, 7, 6};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 3;
  image.height = 2;
  image.format = PNG_FORMAT_RGBA;
  // With a null buffer the first write only stores the size needed here; the second fills a buffer
  // of that size.
  png_alloc_size_t size = 0;
  check(png_image_write_to_memory(&image, nullptr, &size, 0, pixels, 0, nullptr) != 0, "png size");
  std::vector<unsigned char> file(size);
  check(png_image_write_to_memory(&image, file.data(), &size, 0, pixels, 0, nullptr) != 0,
        "png write");
  png_image read{};
  read.version = PNG_IMAGE_VERSION;
  check(png_image_begin_read_from_memory(&read, file.data(), size) != 0, "png read header");
  // Set after the header is read, because that call fills in the file's own format. PNG_IMAGE_SIZE
  // depends on it: 3 x 2 x 4 = 24 bytes.
  read.format = PNG_FORMAT_RGBA;
  std::vector<unsigned char> back(PNG_IMAGE_SIZE(read));
  check(png_image_finish_read(&read, nullptr, back.data(), 0, nullptr) != 0, "png read");
  check(read.width == 3 && read.height == 2 && std::equal(back.begin(), back.end(), pixels),
        "png round trip");
}

void check_jpeg() {
  std::printf("libjpeg-turbo %d.%d.%d, libjpeg API %d\n", LIBJPEG_TURBO_VERSION_NUMBER / 1000000,
              LIBJPEG_TURBO_VERSION_NUMBER / 1000 % 1000, LIBJPEG_TURBO_VERSION_NUMBER % 1000,
              JPEG_LIB_VERSION);
  constexpr int side = 32;
  std::vector<unsigned char> gray(side * side);
  // A smooth ramp, which JPEG keeps closely; its largest value, 4 * 31 + 2 * 31 = 186, fits a
  // byte.
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) gray[y * side + x] = static_cast<unsigned char>(4 * x + 2 * y);

  // Serves both the compressor and the decompressor. The standard handler exits the program on a
  // fatal libjpeg error, so such an error never reaches check.
  jpeg_error_mgr errors{};
  jpeg_compress_struct out{};
  out.err = jpeg_std_error(&errors);
  jpeg_create_compress(&out);
  unsigned char* file = nullptr;
  unsigned long file_size = 0;
  // Given a null buffer, the library allocates one itself and sets file and file_size by the time
  // compression finishes; it is released with free, once the decompressor has finished reading it.
  jpeg_mem_dest(&out, &file, &file_size);
  out.image_width = side;
  out.image_height = side;
  out.input_components = 1;
  out.in_color_space = JCS_GRAYSCALE;
  // Needs in_color_space already set, and comes before the quality call because it resets the
  // quality.
  jpeg_set_defaults(&out);
  jpeg_set_quality(&out, 95, TRUE);
  jpeg_start_compress(&out, TRUE);
  while (out.next_scanline < out.image_height) {
    JSAMPROW row = &gray[out.next_scanline * side];
    jpeg_write_scanlines(&out, &row, 1);
  }
  jpeg_finish_compress(&out);
  jpeg_destroy_compress(&out);

  jpeg_decompress_struct in{};
  in.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&in);
  jpeg_mem_src(&in, file, file_size);
  check(jpeg_read_header(&in, TRUE) == JPEG_HEADER_OK, "jpeg header");
  jpeg_start_decompress(&in);
  check(in.output_width == side && in.output_height == side && in.output_components == 1,
        "jpeg size");
  std::vector<unsigned char> back(side * side);
  while (in.output_scanline < in.output_height) {
    JSAMPROW row = &back[in.output_scanline * side];
    jpeg_read_scanlines(&in, &row, 1);
  }
  jpeg_finish_decompress(&in);
  jpeg_destroy_decompress(&in);
  std::free(file);
  int worst = 0;
  for (size_t i = 0; i < gray.size(); ++i) worst = std::max(worst, std::abs(gray[i] - back[i]));
  // JPEG is lossy, so each pixel may be off by up to 4 grey levels.
  check(worst <= 4, "jpeg round trip");
}

// A four-channel module of one pattern: a looped square wave played on the
// first row, enough for the mixer to make sound.
std::vector<unsigned char> tiny_module() {
  // Title, 31 sample records of 30 bytes, song length and restart bytes, 128 orders and the
  // four-letter mark: 1084 bytes. The pattern adds 64 rows x 4 channels x 4 bytes = 1024.
  constexpr size_t header = 20 + 31 * 30 + 2 + 128 + 4;
  constexpr size_t pattern = 64 * 4 * 4;
  constexpr size_t sample_words = 32;
  std::vector<unsigned char> mod(header + pattern + 2 * sample_words, 0);
  std::memcpy(mod.data(), "smoke", 5);
  unsigned char* sample = &mod[20];
  sample[22] = 0;
  sample[23] = sample_words;  // length in words, big-endian
  sample[25] = 64;            // volume
  sample[29] = sample_words;  // loop length in words
  mod[20 + 31 * 30] = 1;      // song length
  mod[20 + 31 * 30 + 1] = 127;
  std::memcpy(&mod[header - 4], "M.K.", 4);
  constexpr int period = 428;
  unsigned char* note = &mod[header];
  // The period's top bits share this byte with the sample number's high half, zero here: 428 is
  // 0x1AC, stored as 0x01 and 0xAC.
  note[0] = period >> 8;
  note[1] = period & 0xff;
  note[2] = 1 << 4;  // sample 1
  // Samples are signed bytes, so 0x60 and 0xa0 are +96 and -96. The 64 bytes hold four whole
  // cycles and loop without a jump.
  for (size_t i = 0; i < 2 * sample_words; ++i)
    mod[header + pattern + i] = (i % 16 < 8) ? 0x60 : 0xa0;
  return mod;
}

void check_openmpt() {
  const char* version = openmpt_get_string("library_version");
  std::printf("libopenmpt %s\n", version);
  openmpt_free_string(version);
  // libopenmpt refuses a file by throwing inside and catching at its C API:
  // built without exceptions, this ends the program.
  std::vector<unsigned char> garbage(4096, 0x55);
  int error = 0;
  openmpt_module* none = openmpt_module_create_from_memory2(
      garbage.data(), garbage.size(), openmpt_log_func_silent, nullptr, nullptr, nullptr, &error,
      nullptr, nullptr);
  check(none == nullptr && error != OPENMPT_ERROR_OK, "libopenmpt refuses a file it cannot load");
  std::vector<unsigned char> mod = tiny_module();
  openmpt_module* module =
      openmpt_module_create_from_memory2(mod.data(), mod.size(), openmpt_log_func_silent, nullptr,
                                         nullptr, nullptr, &error, nullptr, nullptr);
  check(module != nullptr, "libopenmpt loads a module");
  // The calls below need a module.
  if (module == nullptr) return;
  // A tenth of a second at 48000 Hz; the looped sample should fill it all.
  std::vector<float> pcm(4800);
  size_t frames = openmpt_module_read_float_mono(module, 48000, pcm.size(), pcm.data());
  float peak = 0;
  for (float s : pcm) peak = std::max(peak, std::fabs(s));
  check(frames == pcm.size() && peak > 0.01f, "libopenmpt renders sound");
  openmpt_module_destroy(module);
}

struct Memory {
  std::vector<unsigned char> bytes;
  size_t at = 0;
};

// Follows fread's contract: the count is cut to the bytes left, and 0 tells vorbisfile the data
// has ended. With 10 bytes left, a request for 4096 single bytes returns 10, then 0. at therefore
// never passes the end of bytes.
size_t read_memory(void* to, size_t size, size_t count, void* source) {
  auto* memory = static_cast<Memory*>(source);
  size_t n = std::min(size * count, memory->bytes.size() - memory->at);
  std::memcpy(to, memory->bytes.data() + memory->at, n);
  memory->at += n;
  return size == 0 ? 0 : n / size;
}

void append_page(std::vector<unsigned char>& file, const ogg_page& page) {
  file.insert(file.end(), page.header, page.header + page.header_len);
  file.insert(file.end(), page.body, page.body + page.body_len);
}

// One second of a 440 Hz sine at half scale, encoded with vorbisenc and
// decoded with vorbisfile from memory.
void check_vorbis() {
  std::printf("%s\n", vorbis_version_string());
  constexpr long rate = 44100;
  vorbis_info info;
  vorbis_info_init(&info);
  check(vorbis_encode_init_vbr(&info, 1, rate, 0.4f) == 0, "vorbis encoder");
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  ogg_stream_init(&stream, 1);
  ogg_packet id, comments, code;
  vorbis_analysis_headerout(&dsp, &comment, &id, &comments, &code);
  // The three header packets must lead the stream in this order. The flush that follows closes
  // their last page, so audio starts on a new one.
  ogg_stream_packetin(&stream, &id);
  ogg_stream_packetin(&stream, &comments);
  ogg_stream_packetin(&stream, &code);
  Memory memory;
  ogg_page page;
  while (ogg_stream_flush(&stream, &page) != 0) append_page(memory.bytes, page);
  float** buffer = vorbis_analysis_buffer(&dsp, rate);
  for (long i = 0; i < rate; ++i)
    buffer[0][i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 440 * i / rate));
  vorbis_analysis_wrote(&dsp, rate);
  // Writing zero samples marks the end of the input; without it the encoder would hold back the
  // last blocks, waiting for more.
  vorbis_analysis_wrote(&dsp, 0);
  ogg_packet packet;
  while (vorbis_analysis_blockout(&dsp, &block) == 1) {
    // No packet is taken here: the block goes to the bitrate manager, which hands out finished
    // packets in the loop below.
    vorbis_analysis(&block, nullptr);
    vorbis_bitrate_addblock(&block);
    while (vorbis_bitrate_flushpacket(&dsp, &packet) != 0) {
      ogg_stream_packetin(&stream, &packet);
      while (ogg_stream_pageout(&stream, &page) != 0) append_page(memory.bytes, page);
    }
  }
  while (ogg_stream_flush(&stream, &page) != 0) append_page(memory.bytes, page);
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);

  OggVorbis_File file;
  // Without a seek callback the stream is read straight through, and without a close callback
  // memory stays the caller's.
  ov_callbacks callbacks{read_memory, nullptr, nullptr, nullptr};
  check(ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) == 0, "vorbisfile opens");
  long frames = 0;
  float peak = 0;
  for (;;) {
    float** pcm = nullptr;
    int section = 0;
    // Returns samples per channel, 0 at the end and a negative number for an error; pcm points
    // into the decoder's own buffers.
    long n = ov_read_float(&file, &pcm, 1024, &section);
    if (n <= 0) {
      check(n == 0, "vorbisfile decodes");
      break;
    }
    for (long i = 0; i < n; ++i) peak = std::max(peak, std::fabs(pcm[0][i]));
    frames += n;
  }
  ov_clear(&file);
  // The length must match exactly, while the peak may stray 0.05 from the 0.5 that was encoded.
  check(frames == rate && peak > 0.45f && peak < 0.55f, "vorbis round trip");
}

void check_xxhash() {
  unsigned v = XXH_versionNumber();
  // The version is packed in decimal pairs: 10203 would print as 1.2.3.
  std::printf("xxhash %u.%u.%u\n", v / 10000, v / 100 % 100, v % 100);
  // A hash cannot be reversed, so fixed answers with seed 0 take the place of a round trip.
  check(XXH64("", 0, 0) == 0xef46db3751d8e999ULL && XXH3_64bits("", 0) == 0x2d06800538d394c2ULL,
        "xxhash of nothing");
}

void step() {
#ifdef TAVRO_SMOKE_ASYNCIFY
  emscripten_sleep(1);
#endif
}

}  // namespace

int main() {
  for (void (*run)() :
       {check_sdl, check_zlib, check_png, check_jpeg, check_openmpt, check_vorbis, check_xxhash}) {
    step();
    run();
  }
  if (failures != 0) return 1;
  std::printf("every library works\n");
  return 0;
}
