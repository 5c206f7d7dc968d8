// Draws the sample issue's pictures from nothing but arithmetic, so the issue
// carries no binary artwork: into an issue source folder, the loading picture
// (loading.png) and in pictures/ the PNG files that `tavro-tool build` turns
// into PCX (paletted ones become 256-colour PCX, the others true colour) and
// the JPEG pictures that pages show as they are. Usage: make_art ISSUE_DIR
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Computes each picture pixel by pixel from its coordinates, then encodes it to a file. main draws
// all eight pictures before it writes the first. Picture holds true colour and Indexed holds
// palette indices; the two save_png overloads flatten either into byte rows for write_png, while
// save_jpeg hands Picture's own memory to libjpeg. Colour arithmetic runs in double and goes back
// to bytes through to_byte, so shades may be computed out of range. The writers return false on
// failure, which main turns into its exit status.
constexpr double kPi = 3.14159265358979323846;

// Three bytes in the order red, green, blue and nothing else: save_jpeg passes a row of these to
// libjpeg as packed samples, so another member or order would garble the JPEG pictures.
struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
};

const Rgb kKey{255, 0, 255};  // the reader leaves these pixels out

struct Picture {
  int width = 0, height = 0;
  std::vector<Rgb> pixels;
  Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {}
  Rgb& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// A paletted picture: one index a pixel into 256 colours.
struct Indexed {
  int width = 0, height = 0;
  std::vector<uint8_t> pixels;
  Rgb palette[256];
  Indexed(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h)) {}
  uint8_t& at(int x, int y) { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

// Clamping comes before the rounding half is added: 255.0 becomes 255.5 and truncates to 255,
// where an unclamped 256 would not fit the byte.
uint8_t to_byte(double v) { return uint8_t(std::clamp(v, 0.0, 255.0) + 0.5); }
Rgb rgb(double r, double g, double b) { return {to_byte(r), to_byte(g), to_byte(b)}; }
// t is clamped here, so callers may pass a distance ratio that runs below 0 or above 1 and get the
// end colour.
Rgb mix(Rgb a, Rgb b, double t) {
  t = std::clamp(t, 0.0, 1.0);
  return rgb(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t);
}
// Maps 0 to 0 and 1 to 1 with a flat slope at both ends, which keeps noise free of creases where
// its cells meet.
double smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise with a fixed hash: the same pictures on every build.
double lattice(int x, int y) {
  // Unsigned arithmetic makes the overflow well defined, and negative coordinates wrap to large
  // values. The low 16 bits divided by 65535 give a result from 0 to 1, both included.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return double((h ^ (h >> 16)) & 0xFFFF) / 65535.0;
}
double noise(double x, double y) {
  // floor, not truncation, so that the fractions stay in 0 to 1 for negative coordinates too. The
  // four corner values are then blended along x and next along y.
  const int ix = int(std::floor(x)), iy = int(std::floor(y));
  const double fx = smooth(x - ix), fy = smooth(y - iy);
  const double top = lattice(ix, iy) + (lattice(ix + 1, iy) - lattice(ix, iy)) * fx;
  const double bottom = lattice(ix, iy + 1) + (lattice(ix + 1, iy + 1) - lattice(ix, iy + 1)) * fx;
  return top + (bottom - top) * fy;
}
// Each octave has half the weight of the one before, so the sum stays within 1 - 0.5^octaves: at
// most 0.96875 for five. The factor 2.03 instead of 2 keeps the octaves' lattices from lining up.
double fbm(double x, double y, int octaves) {
  double sum = 0, amplitude = 0.5;
  for (int i = 0; i < octaves; ++i) {
    sum += amplitude * noise(x, y);
    x *= 2.03;
    y *= 2.03;
    amplitude *= 0.5;
  }
  return sum;
}

// Each row must hold width bytes when paletted and 3 * width otherwise. palette is read only when
// paletted is set, and then all 256 entries are.
bool write_png(const std::string& path, int width, int height, bool paletted, const Rgb* palette,
               const std::vector<std::vector<uint8_t>>& rows) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error in the calls below by jumping back here. The jump runs no destructors,
  // so nothing that needs one may be created between this point and the last libpng call.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               paletted ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (paletted) {
    png_color colours[256];
    for (int i = 0; i < 256; ++i) colours[i] = {palette[i].r, palette[i].g, palette[i].b};
    png_set_PLTE(png, info, colours, 256);
  }
  png_write_info(png, info);
  for (const auto& row : rows) png_write_row(png, row.data());
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  // Buffered bytes may reach the disk only at the close, so a failed close counts as a failed
  // write.
  return std::fclose(file) == 0;
}

bool save_png(const std::string& path, Picture& picture) {
  std::vector<std::vector<uint8_t>> rows(size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const Rgb p = picture.at(x, y);
      rows[size_t(y)].insert(rows[size_t(y)].end(), {p.r, p.g, p.b});
    }
  }
  return write_png(path, picture.width, picture.height, false, nullptr, rows);
}

bool save_png(const std::string& path, Indexed& picture) {
  std::vector<std::vector<uint8_t>> rows(size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    rows[size_t(y)].assign(picture.pixels.begin() + ptrdiff_t(y) * picture.width,
                           picture.pixels.begin() + ptrdiff_t(y + 1) * picture.width);
  }
  return write_png(path, picture.width, picture.height, true, picture.palette, rows);
}

// False means the file could not be opened or closed. A fatal libjpeg error does not return here:
// the standard handler prints its message and exits the process.
bool save_jpeg(const std::string& path, Picture& picture) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct jpeg;
  jpeg_error_mgr errors;
  jpeg.err = jpeg_std_error(&errors);
  jpeg_create_compress(&jpeg);
  jpeg_stdio_dest(&jpeg, file);
  jpeg.image_width = JDIMENSION(picture.width);
  jpeg.image_height = JDIMENSION(picture.height);
  jpeg.input_components = 3;
  jpeg.in_color_space = JCS_RGB;
  // The defaults depend on in_color_space, so that is set first; they also set a quality, so
  // jpeg_set_quality has to follow.
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, 90, TRUE);
  jpeg_start_compress(&jpeg, TRUE);
  // jpeg_write_scanlines advances next_scanline itself, which is what ends this loop.
  while (jpeg.next_scanline < jpeg.image_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&picture.at(0, int(jpeg.next_scanline)));
    jpeg_write_scanlines(&jpeg, &row, 1);
  }
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  return std::fclose(file) == 0;
}

// Inside a rectangle with rounded corners of radius r.
bool in_rounded(int x, int y, int left, int top, int right, int bottom, int r) {
  if (x < left || x >= right || y < top || y >= bottom) return false;
  // The nearest point of the inner rectangle that holds the corner centres. Along straight edges
  // only one offset is nonzero: with left 6 and r 26, pixel (6, 100) is 26 away and inside, while
  // corner (6, 6) is 26 off both ways and outside. The rectangle must measure at least 2r + 1 each
  // way, or the clamp bounds cross.
  const int cx = std::clamp(x, left + r, right - 1 - r);
  const int cy = std::clamp(y, top + r, bottom - 1 - r);
  const double dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= double(r) * r;
}

// "LOADING" in a 5 x 7 pixel alphabet of our own.
const char* const kLetters[] = {
    "10000100001000010000100001000011111",  // L
    "01110100011000110001100011000101110",  // O
    "01110100011000111111100011000110001",  // A
    "11110100011000110001100011000111110",  // D
    "01110001000010000100001000010001110",  // I
    "10001110011010110011100011000110001",  // N
    "01110100011000010111100011000101111",  // G
};
bool loading_letter_ink(int letter, int column, int row) {
  return kLetters[letter][row * 5 + column] == '1';
}

Indexed draw_loading() {
  // Palette: 0 the key, 1-64 the panel from deep blue to teal, 65-128 gold, 129-160 shadow.
  Indexed picture(320, 200);
  // Filling the whole palette with the key makes index 0 and the unused 161 to 255 transparent.
  for (auto& c : picture.palette) c = kKey;
  for (int i = 0; i < 64; ++i) picture.palette[1 + i] = mix({12, 22, 56}, {20, 92, 120}, i / 63.0);
  for (int i = 0; i < 64; ++i) picture.palette[65 + i] = mix({120, 70, 10}, {255, 226, 140}, i / 63.0);
  for (int i = 0; i < 32; ++i) picture.palette[129 + i] = mix({4, 6, 16}, {10, 18, 44}, i / 31.0);
  const int word[] = {0, 1, 2, 3, 4, 5, 6};
  const int scale = 4, letter_width = 5 * scale, gap = scale;
  // Seven letters of 20 pixels and six gaps of 4 make 164, so the word starts at x = 78. With no
  // gap after the last letter, the letter index below cannot reach 7.
  const int word_width = 7 * letter_width + 6 * gap;
  const int word_left = (320 - word_width) / 2, word_top = 58;
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      uint8_t index = 0;
      if (in_rounded(x, y, 6, 6, 314, 194, 26)) {
        const bool border = !in_rounded(x, y, 10, 10, 310, 190, 22);
        if (border) {
          index = uint8_t(65 + 63 * (1.0 - double(y) / 200.0) * 0.8 + 10);
        } else {
          const double t = double(y - 10) / 180.0 + 0.08 * std::sin(x / 23.0);
          // The sine pushes t past 0 and 1 near the edges, so the shade is clamped to stay within
          // the panel's entries 1 to 64.
          index = uint8_t(1 + std::clamp(int((1.0 - t) * 63), 0, 63));
        }
      } else if (in_rounded(x, y, 10, 12, 318, 198, 26)) {
        index = uint8_t(129 + 16);  // drop shadow below and right of the panel
      }
      const int lx = x - word_left, ly = y - word_top;
      if (lx >= 0 && ly >= 0 && lx < word_width && ly < 7 * scale) {
        const int letter = lx / (letter_width + gap), within = lx % (letter_width + gap);
        if (within < letter_width && loading_letter_ink(word[letter], within / scale, ly / scale)) {
          // Runs from 128 in the top row to 90 in the last (ly 27: 1080 / 28 = 38), within the
          // gold entries.
          index = uint8_t(65 + 63 - ly * 40 / (7 * scale));
        }
      }
      // Eight dots: the lit ones in gold, the rest holes that the page shows through.
      for (int dot = 0; dot < 8; ++dot) {
        const double dx = x - (76 + dot * 24), dy = y - 132;
        const double d = std::sqrt(dx * dx + dy * dy);
        // The cap matters at the centre of dot 4: 65 + 24 + 28 + 12 = 129 would be the first
        // shadow entry. Dots 5 to 7 write index 0 over the panel.
        if (d <= 8.5) index = dot < 5 ? uint8_t(std::min(128, 65 + 24 + dot * 7 + int((8.5 - d) * 1.5))) : 0;
      }
      picture.at(x, y) = index;
    }
  }
  return picture;
}

Picture draw_tile() {
  // Periodic in 64 pixels both ways, so the tiles meet without a seam.
  Picture picture(64, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      const double a = 2 * kPi * x / 64.0, b = 2 * kPi * y / 64.0;
      const double weave = std::sin(a + b) * std::sin(a - b);
      double light = 4.0 * weave + 2.0 * std::cos(2 * a) * std::cos(2 * b);
      // Signed distance to the nearest multiple of 32: x = 31 gives -1 and x = 32 gives 0. Studs
      // centred on the tile's edge therefore continue on the opposite side.
      const int dx = (x + 16) % 32 - 16, dy = (y + 16) % 32 - 16;
      if (dx * dx + dy * dy <= 2) light += 10;
      picture.at(x, y) = rgb(18 + light, 26 + light, 50 + light * 1.4);
    }
  }
  return picture;
}

double ridge(double x, double base, double a, double f, double phase) {
  return base + a * std::sin(x * f + phase) + a * 0.5 * std::sin(x * f * 2.7 + phase * 1.9) +
         a * 0.25 * std::sin(x * f * 6.1 + phase * 0.7);
}

Picture draw_sunset() {
  const int w = 320, h = 140, horizon = 96;
  Picture picture(w, h);
  const double sun_x = 200, sun_y = 50;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Row 96 repeats row 95 and the last row, 139, repeats row 52, so sky and hills below need
      // no code of their own for the reflection.
      const int sy = y < horizon ? y : 2 * horizon - y - 1;  // mirrored for the water
      const double t = double(sy) / horizon;
      Rgb sky = t < 0.55 ? mix({40, 20, 90}, {220, 80, 90}, t / 0.55) : mix({220, 80, 90}, {255, 190, 90}, (t - 0.55) / 0.45);
      const double dx = x - sun_x, dy = sy - sun_y;
      const double d = std::sqrt(dx * dx + dy * dy);
      sky = mix(sky, {255, 230, 160}, std::exp(-d / 28.0) * 0.8);
      // The sixth power keeps the disc nearly even and fades it only at the rim: halfway out, the
      // sky's share is 1/64.
      if (d < 16) sky = mix({255, 250, 210}, sky, std::pow(d / 16.0, 6));
      // Tested from the farthest ridge to the nearest. Above the first one the sky stays as it is,
      // hence the empty branch.
      if (sy < ridge(x, 62, 8, 0.021, 0.4)) {
      } else if (sy < ridge(x, 76, 6, 0.034, 2.1)) {
        sky = mix(sky, {110, 40, 90}, 0.55);
      } else if (sy < ridge(x, 86, 4, 0.05, 4.0)) {
        sky = mix(sky, {70, 24, 66}, 0.75);
      } else {
        sky = {44, 14, 44};
      }
      if (sy >= ridge(x, 62, 8, 0.021, 0.4) && sy < ridge(x, 76, 6, 0.034, 2.1)) sky = mix(sky, {150, 60, 100}, 0.5);
      if (y >= horizon) {
        const double ripple = 0.5 + 0.5 * std::sin(y * 1.7 + std::sin(x * 0.09) * 3.0);
        // Darkens the reflection more towards the bottom, then lets each ripple bring back up to a
        // quarter of the undimmed colour.
        sky = mix(mix(sky, {20, 20, 60}, 0.35 + 0.3 * (y - horizon) / double(h - horizon)), sky, ripple * 0.25);
      }
      picture.at(x, y) = sky;
    }
  }
  return picture;
}

Indexed draw_fractal() {
  // The set itself in black, its outside through a 255-colour cycle: a picture
  // that only a palette of 256 colours can hold exactly.
  Indexed picture(256, 160);
  picture.palette[0] = {0, 0, 0};
  for (int i = 1; i < 256; ++i) {
    const double t = (i - 1) / 254.0;
    const Rgb stops[] = {{10, 10, 60}, {30, 80, 200}, {120, 220, 255}, {255, 255, 230}, {255, 180, 40}, {200, 40, 60}, {10, 10, 60}};
    const double at = t * 6;
    // Entry 255 gives at = 6 exactly; the limit of 5 keeps stop + 1 on the last of the seven
    // stops. That stop equals the first, so the cycle closes without a jump.
    const int stop = std::min(5, int(at));
    picture.palette[i] = mix(stops[stop], stops[stop + 1], at - stop);
  }
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      const double cr = -2.2 + 3.2 * x / picture.width, ci = -1.0 + 2.0 * y / picture.height;
      double zr = 0, zi = 0;
      int n = 0;
      while (n < 255 && zr * zr + zi * zi < 16) {
        // zi needs the old zr, so the new one waits in t.
        const double t = zr * zr - zi * zi + cr;
        zi = 2 * zr * zi + ci;
        zr = t;
        ++n;
      }
      // Points that never escape within 255 steps take index 0. The others land on 1 to 255, never
      // 0: n = 50 gives 1 + 300 % 255 = 46.
      picture.at(x, y) = n >= 255 ? 0 : uint8_t(1 + (n * 6) % 255);
    }
  }
  return picture;
}

Picture draw_badge() {
  // A ring with a five-pointed star; the key outside, and in a round hole in the middle.
  const int size = 120;
  Picture picture(size, size);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = x - 59.5, dy = y - 59.5;
      const double r = std::sqrt(dx * dx + dy * dy), angle = std::atan2(dy, dx);
      // The star's outline radius swings between 16 and 52. The quarter turn puts one point
      // straight up, as y grows downward, and the tips are cut where the ring begins at 48.
      const double star = 34 + 18 * std::cos(5 * (angle + kPi / 2));
      Rgb p = kKey;
      if (r <= 58 && r >= 48) {
        p = mix({255, 230, 120}, {180, 110, 20}, (dy + 58) / 116.0);
      } else if (r < 48 && r <= star && r >= 12) {
        p = mix({120, 220, 255}, {30, 90, 200}, r / 48.0);
      }
      picture.at(x, y) = p;
    }
  }
  return picture;
}

Indexed draw_marker() {
  // A tag shape with a hole for the string; used to show the three placements.
  Indexed picture(100, 40);
  for (auto& c : picture.palette) c = kKey;
  for (int i = 0; i < 64; ++i) picture.palette[1 + i] = mix({255, 160, 60}, {190, 60, 30}, i / 63.0);
  picture.palette[100] = {70, 20, 10};
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) {
      uint8_t index = 0;
      const int slope = std::abs(y - 20);
      if (x >= 20 - (20 - slope) && x < 98 && y >= 2 && y < 38 && x >= slope) {
        // Multiplying before dividing spreads rows 2 to 37 over entries 1 to 64; the outline's
        // entry 100 lies clear of them.
        index = uint8_t(1 + (y - 2) * 63 / 35);
        if (x >= 96 || y <= 3 || y >= 36 || x <= slope + 2) index = 100;
      }
      const double hx = x - 16, hy = y - 20;
      // Comes last so that the hole cuts through both the fill and the outline.
      if (hx * hx + hy * hy <= 16) index = 0;
      picture.at(x, y) = index;
    }
  }
  return picture;
}

Picture draw_landscape() {
  // Hills under a cloudy sky with a lake: soft tones that suit JPEG.
  const int w = 320, h = 180, horizon = 118;
  Picture picture(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Rgb p = mix({70, 130, 210}, {200, 225, 245}, double(y) / horizon);
      const double cloud = fbm(x / 48.0, y / 20.0, 5);
      p = mix(p, {250, 250, 252}, smooth(std::clamp((cloud - 0.48) * 3.0, 0.0, 1.0)));
      // With the second coordinate fixed, the noise depends on x alone and gives a skyline. far
      // stays within 70 to 91 and near within 92 to 110, so the near hills always start below the
      // far ones and above the lake.
      const double far = 70 + 22 * fbm(x / 70.0, 3.0, 4);
      const double near = 92 + 18 * fbm(x / 40.0, 9.0, 5);
      if (y >= far) p = mix({110, 130, 160}, {90, 110, 140}, (y - far) / 40.0);
      if (y >= near) {
        const double grass = fbm(x / 6.0, y / 6.0, 3);
        p = mix(rgb(60 + 40 * grass, 120 + 50 * grass, 40 + 20 * grass), {30, 70, 30}, (y - near) / 40.0);
      }
      if (y >= horizon) {
        // The row mirrored about the shoreline: 118 maps to itself and 179 to 57. Comparing it
        // with shore, the same curve as near, tells reflected hill from reflected sky.
        const int mirrored = std::max(0, 2 * horizon - y);
        // x is stretched ten times as much as y, which draws the noise out into flat streaks.
        const double wave = fbm(x / 30.0, y / 3.0, 3);
        Rgb sky = mix({70, 130, 210}, {200, 225, 245}, double(mirrored) / horizon);
        const double shore = 92 + 18 * fbm(x / 40.0, 9.0, 5);
        if (mirrored >= shore) sky = {40, 80, 40};
        p = mix(mix(sky, {20, 50, 90}, 0.45), {230, 240, 250}, std::max(0.0, wave - 0.62) * 1.5);
      }
      picture.at(x, y) = p;
    }
  }
  return picture;
}

Picture draw_banner() {
  const int w = 600, h = 64;
  Picture picture(w, h);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      Rgb p = mix({20, 40, 90}, {40, 110, 150}, double(x) / w);
      for (int band = 0; band < 3; ++band) {
        const double line = 40 + band * 8 + 6 * std::sin(x / (40.0 + band * 13) + band);
        // The tint adds up: a pixel under all three lines is mixed three times and keeps about a
        // third of its own colour.
        if (y > line) p = mix(p, {10, 20, 50}, 0.3);
      }
      const double edge = std::min({x, y, w - 1 - x, h - 1 - y});
      // Set after the bands so that the two-pixel frame stays unbroken.
      if (edge < 2) p = {255, 214, 120};
      picture.at(x, y) = p;
    }
  }
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_art ISSUE_DIR\n");
    return 2;
  }
  const std::string issue = argv[1];
  const std::string pictures = issue + "/pictures/";
  Indexed loading = draw_loading(), fractal = draw_fractal(), marker = draw_marker();
  Picture tile = draw_tile(), sunset = draw_sunset(), badge = draw_badge();
  Picture landscape = draw_landscape(), banner = draw_banner();
  // The chain stops at the first failure and leaves the files already written. The pictures folder
  // must exist beforehand, as fopen creates no directories.
  const bool ok = save_png(issue + "/loading.png", loading) && save_png(pictures + "fractal.png", fractal) &&
                  save_png(pictures + "marker.png", marker) && save_png(pictures + "tile.png", tile) &&
                  save_png(pictures + "sunset.png", sunset) && save_png(pictures + "badge.png", badge) &&
                  save_jpeg(pictures + "lake.jpg", landscape) && save_jpeg(pictures + "banner.jpg", banner);
  if (!ok) {
    std::fprintf(stderr, "make_art: cannot write the pictures into %s\n", argv[1]);
    return 1;
  }
  return 0;
}
