/*
 * Builds test inputs in memory as strings of bytes: archives, PCX pictures, font strips, tagged
 * pages, JPEG files and a small TrueType font. The builders stack: library() puts encoded pictures
 * and strips into an archive, while jpeg_claiming() and many_scan_jpeg() take an encoder's output
 * and patch or splice its bytes. Contents are computed from positions and arguments, with no
 * randomness and no state kept between calls. Sizes and offsets are rarely checked, so callers
 * must pass values that fit.
 */
#include "tests/hardening/fixtures.h"

#include <algorithm>
#include <cstdlib>

#include "archive/format.h"
#include "image/pcx_encode.h"

namespace fixture {

// Entries follow one another with no directory: name, zero byte, size field, data. Their order is
// kept, and a name given twice is written twice.
std::string archive(const Entries& entries) {
  std::string out;
  for (const auto& [name, data] : entries) {
    uint8_t size[kArchiveSizeBytes];
    encode_archive_size(uint32_t(data.size()), size);
    out += name;
    out += '\0';
    out.append(reinterpret_cast<const char*>(size), kArchiveSizeBytes);
    out += data;
  }
  return out;
}

namespace {
// Low byte first, as PCX stores its words: 320, or 0x0140, becomes 40 01. The string must already
// reach past at + 1.
void put16(std::string& out, size_t at, uint16_t value) {
  out[at] = char(value & 0xFF);
  out[at + 1] = char(value >> 8);
}
}  // namespace

// xmax and ymax are the last column and row, not the size: a picture of 320 by 200 takes 319 and
// 199. Nothing checks that the fields agree, so a test can describe a picture that its data does
// not match.
PcxHeader pcx_fields(uint16_t xmax, uint16_t ymax, uint8_t planes, uint16_t bytes_per_line) {
  PcxHeader fields;
  fields.manufacturer = 10;
  fields.version = 5;
  fields.encoding = 1;
  fields.bits_per_pixel = 8;
  fields.xmax = xmax;
  fields.ymax = ymax;
  fields.planes = planes;
  fields.bytes_per_line = bytes_per_line;
  return fields;
}

std::string pcx_header(const PcxHeader& fields) {
  // Bytes that no field below sets stay zero.
  std::string header(kPcxHeaderBytes, '\0');
  header[0] = char(fields.manufacturer);
  header[1] = char(fields.version);
  header[2] = char(fields.encoding);
  header[3] = char(fields.bits_per_pixel);
  put16(header, 4, fields.xmin);
  put16(header, 6, fields.ymin);
  put16(header, 8, fields.xmax);
  put16(header, 10, fields.ymax);
  header[65] = char(fields.planes);
  put16(header, 66, fields.bytes_per_line);
  return header;
}

namespace {

// Gives 256 entries of three bytes that all differ, since red equals the index. The last byte
// wraps: entry 40 is 40, 215, 24, as 280 - 256 = 24.
std::string test_palette() {
  std::string palette;
  for (int i = 0; i < 256; ++i) {
    palette += char(i);
    palette += char(255 - i);
    palette += char(i * 7);
  }
  return palette;
}

}  // namespace

// One plane gives a picture of palette indices; any other count gives three bytes a pixel.
std::string pcx_picture(int width, int height, int planes, bool magenta_corner) {
  std::vector<uint8_t> bytes(size_t(width) * size_t(height) * size_t(planes == 1 ? 1 : 3));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int p = 0; p < (planes == 1 ? 1 : 3); ++p) {
        // x / 3 repeats each value over three columns, which gives the run-length encoder short
        // runs. For x = 4, y = 2, p = 1 the value is 1 + 10 + 40 = 51.
        uint8_t v = uint8_t((x / 3 + y * 5 + p * 40) & 0xFF);
        // Red and blue full, green none. In a picture of one plane this is index 255 instead.
        if (magenta_corner && x == 0 && y == 0) v = p == 1 ? 0 : 255;
        bytes[(size_t(y) * size_t(width) + size_t(x)) * (planes == 1 ? 1 : 3) + size_t(p)] = v;
      }
    }
  }
  if (planes == 1) {
    std::string palette = test_palette();
    return encode_pcx_indexed(width, height, bytes.data(), reinterpret_cast<const uint8_t*>(palette.data()));
  }
  return encode_pcx_rgb(width, height, bytes.data());
}

// Lays glyphs side by side from column 0, each followed by one marker column, so glyph g starts at
// g * (glyph_width + 1). The limit of 2040 columns does not depend on the stride, so the stride
// must be at least 2040. Glyphs that would pass the limit are dropped: at width 12, glyph 155 ends
// its marker at column 2027 and is the last that fits.
std::string font_strip(int stride, int height, int glyph_count, int glyph_width, bool solid_ink) {
  constexpr int kRows = 60;
  std::vector<uint8_t> strip(size_t(stride) * kRows, 0);
  int column = 0;
  for (int g = 0; g < glyph_count && column + glyph_width < 2040; ++g) {
    // Row 0 is kept for the markers; rows from height on stay blank.
    for (int r = 1; r < height && r < kRows; ++r) {
      for (int j = 0; j < glyph_width; ++j) {
        // Ink that is not solid leaves every third diagonal empty and fills the rest with 200 to
        // 249 by glyph: glyph 7 has 0 where r + j + 7 divides by 3, and 207 elsewhere.
        strip[size_t(r) * size_t(stride) + size_t(column + j)] =
            uint8_t(solid_ink ? 255 : (r + j + g) % 3 == 0 ? 0 : 200 + g % 50);
      }
    }
    column += glyph_width;
    strip[size_t(column)] = 1;  // the marker after the glyph
    ++column;
  }
  std::string palette = test_palette();
  return encode_pcx_indexed(stride, kRows, strip.data(), reinterpret_cast<const uint8_t*>(palette.data()));
}

// The plain library has a loading picture of one colour and glyphs of solid ink, so what is drawn
// from it is easy to predict. The widest glyphs take 110 * 13 = 1430 columns, so no strip loses a
// glyph to the column limit.
std::string library(bool plain) {
  // Index 90 in the test palette is the colour 90, 165, 118.
  const std::vector<uint8_t> one_colour(size_t(320) * 200, 90);
  const std::string palette = test_palette();
  const std::string plain_loading =
      encode_pcx_indexed(320, 200, one_colour.data(), reinterpret_cast<const uint8_t*>(palette.data()));
  // Code 20 is the glyph before the first marker, so the printable codes from
  // 33 on need markers up to code 126 or so: 110 glyphs.
  return archive({{"loading.pcx", plain ? plain_loading : pcx_picture(320, 200, 3)},
                  {"fonts.pcx", font_strip(2048, 12, 110, 7, plain)},
                  {"fontl.pcx", font_strip(2048, 25, 110, 12, plain)},
                  {"arial.pcx", font_strip(2048, 14, 110, 8, plain)},
                  {"ariala.pcx", font_strip(2048, 14, 110, 8, plain)},
                  {"arials.pcx", font_strip(2048, 12, 110, 6, plain)},
                  {"ariall.pcx", font_strip(2100, 22, 110, 11, plain)}});
}

// The names and sizes match the image and background tags of tag_tour_page(), so the two must
// change together.
Entries pictures() {
  return {{"a.pcx", pcx_picture(16, 8, 1)},
          {"b.pcx", pcx_picture(10, 6, 3, true)},
          {"bg.pcx", pcx_picture(8, 8, 1)}};
}

}  // namespace fixture

namespace fixture {

// Lines end in a carriage return alone. The page mixes closed and unclosed tags, a comment,
// positions beyond both edges, a tag that is not known and bytes above 127.
std::string tag_tour_page() {
  return "<background>8,8,bg.pcx<>\r"
         "<bcol>10,20,30><col>255,200,0><lcol>0,255,0>Hello <font>Large<>big<font>Arial<>\r"
         "<-- a comment --> after it <itag><col>1,2,3></itag> <fix>10>fixed<fix>0>\r"
         "<newstyle=warm,Arial Large,255,128,0><style=warm>styled <link=second.tvr>a link</link>\r"
         "<right>right<left>left<center>centre<pos=-20>neg<pos=600>wide text runs past the edge\r"
         "<img>16,8,a.pcx,CENTER><img>10,6,b.pcx,RIGHT><img>16,8,a.pcx,LEFT><img>10,6,b.pcx,-1>\r"
         "\xC9\xCD\xBB bytes above 127 <unknown> tag\r";
}

}  // namespace fixture

namespace fixture {

namespace {

// Where the marker segment or scan starting at `at` ends: a scan's entropy
// data runs on to the next marker other than a stuffed byte or a restart.
size_t segment_end(const std::string& bytes, size_t at) {
  // `at` must be at a marker's 0xFF with its two length bytes in range. The length is stored high
  // byte first and counts itself but not the marker: FF C4 00 1F at 100 ends at 100 + 2 + 31 =
  // 133.
  const uint8_t marker = uint8_t(bytes[at + 1]);
  size_t end = at + 2 + (size_t(uint8_t(bytes[at + 2])) << 8 | uint8_t(bytes[at + 3]));
  if (marker != 0xDA) return end;
  while (end + 1 < bytes.size()) {
    const uint8_t next = uint8_t(bytes[end + 1]);
    // In scan data a real 0xFF byte is followed by 0x00, and D0 to D7 are restart markers inside
    // the scan, so neither ends it.
    if (uint8_t(bytes[end]) == 0xFF && next != 0x00 && !(next >= 0xD0 && next <= 0xD7)) return end;
    ++end;
  }
  return bytes.size();
}

}  // namespace

// Kept free of objects with destructors: the library's default error handling
// ends the program, which a fixture may do.
std::string encode_jpeg(int width, int height, int components, J_COLOR_SPACE space,
                        const std::vector<uint8_t>& samples, int quality, bool progressive,
                        const std::vector<jpeg_scan_info>& scans) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  // The error manager goes in before jpeg_create_compress, which may already report through it.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // Given a null buffer, the library allocates its own and may replace it as the output grows.
  // Pointer and size can be relied on only after jpeg_finish_compress, and the buffer is the
  // caller's to free.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = components;
  info.in_color_space = space;
  // The defaults depend on the input colour space, so that is set first; they would also overwrite
  // the quality and scan settings, so those come after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  if (progressive) jpeg_simple_progression(&info);
  // A script given by the caller replaces the progressive one. The library keeps the pointer, so
  // the vector must last until compression ends.
  if (!scans.empty()) {
    info.scan_info = scans.data();
    info.num_scans = int(scans.size());
  }
  jpeg_start_compress(&info, TRUE);
  const size_t row_length = size_t(width) * size_t(components);
  while (info.next_scanline < info.image_height) {
    // The library takes rows it may not change as non-const pointers. The samples must hold width
    // * height * components bytes.
    JSAMPROW row = const_cast<JSAMPLE*>(samples.data() + size_t(info.next_scanline) * row_length);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

std::string jpeg_picture(int width, int height, bool colour, bool progressive, int quality) {
  const int components = colour ? 3 : 1;
  std::vector<uint8_t> samples(size_t(width) * size_t(height) * size_t(components));
  for (size_t i = 0; i < samples.size(); ++i) {
    const size_t pixel = i / size_t(components);
    const size_t x = pixel % size_t(width), y = pixel / size_t(width);
    // The samples are interleaved by pixel: at width 16 in colour, i = 50 is component 2 of pixel
    // 16, so x = 0, y = 1 and the value is 3 + 120 = 123.
    samples[i] = uint8_t((x * 7 + y * 3 + (i % size_t(components)) * 60 + (x * y) % 23) & 0xFF);
  }
  return encode_jpeg(width, height, components, colour ? JCS_RGB : JCS_GRAYSCALE, samples, quality, progressive);
}

// Encodes a real picture of 16 by 8 and rewrites only the size in its frame header, so the scan
// still holds data for 16 by 8.
std::string jpeg_claiming(uint16_t width, uint16_t height) {
  std::string bytes = jpeg_picture(16, 8, true, false);
  // A baseline frame header starts with FF C0, so the picture must not be progressive. Two length
  // bytes and the precision follow, then the height at 5 and the width at 7, high byte first:
  // 65535 by 1 writes 00 01 FF FF.
  const size_t frame = bytes.find("\xFF\xC0");
  bytes[frame + 5] = char(height >> 8);
  bytes[frame + 6] = char(height & 0xFF);
  bytes[frame + 7] = char(width >> 8);
  bytes[frame + 8] = char(width & 0xFF);
  return bytes;
}

// Repeats the last scan of a progressive picture until there are `scans` of them. If the encoder
// already wrote that many or more, the picture comes back unchanged.
std::string many_scan_jpeg(int width, int height, int scans) {
  // A smooth picture: its later scans are mostly runs of empty blocks, a few bytes each.
  std::vector<uint8_t> samples(size_t(width) * size_t(height));
  for (size_t i = 0; i < samples.size(); ++i) {
    // The sum of column and row stays below width + height, so the value never reaches 255: the
    // far corner of an 8 by 8 picture is 14 * 255 / 16 = 223.
    samples[i] = uint8_t((i % size_t(width) + i / size_t(width)) * 255 / size_t(width + height));
  }
  const std::string bytes = encode_jpeg(width, height, 1, JCS_GRAYSCALE, samples, 75, true);
  // The tables written just before the last scan go with it when it is repeated.
  int scans_written = 0;
  size_t last_scan = 0, last_group = 0;
  size_t tables_from = std::string::npos;  // the first of the table segments right before this one
  // Starts after the two bytes of the start marker and hops from segment to segment until the end
  // marker, D9.
  for (size_t at = 2; at + 3 < bytes.size() && uint8_t(bytes[at + 1]) != 0xD9; at = segment_end(bytes, at)) {
    const uint8_t marker = uint8_t(bytes[at + 1]);
    if (marker == 0xC4) {
      // Only the first table of an unbroken run is noted, so that the whole run is copied.
      if (tables_from == std::string::npos) tables_from = at;
      continue;
    }
    if (marker == 0xDA) {
      ++scans_written;
      last_scan = at;
      last_group = tables_from == std::string::npos ? at : tables_from;
    }
    // A scan or any other segment breaks the run, so tables written before it do not count towards
    // the next scan.
    tables_from = std::string::npos;
  }
  const size_t end_of_image = segment_end(bytes, last_scan);
  // The last scan ends where the end marker begins, so this takes its tables, header and data but
  // not that marker.
  const std::string repeated = bytes.substr(last_group, end_of_image - last_group);
  std::string out = bytes.substr(0, end_of_image);
  // If the encoder wrote 6 scans and 10 are asked for, four copies are added, and the end marker
  // follows them.
  for (int i = scans_written; i < scans; ++i) out += repeated;
  return out + bytes.substr(end_of_image);
}

std::string numbered_name(const std::string& name, int number) {
  // The number goes before the last dot, so "a.b.pcx" with 3 becomes "a.b3.pcx"; a name without a
  // dot gets it at the end.
  const size_t dot = name.rfind('.');
  const size_t at = dot == std::string::npos ? name.size() : dot;
  return name.substr(0, at) + std::to_string(number) + name.substr(at);
}

std::string off_canvas(std::string page) {
  for (size_t at = page.find(",LEFT>"); at != std::string::npos; at = page.find(",LEFT>", at)) page.replace(at, 6, ",-1>");
  // The inserted tag is 16 characters and "<img>" is 5, so stepping on by 21 passes both; a
  // smaller step could find the same image again and never end.
  for (size_t at = page.find("<img>"); at != std::string::npos; at = page.find("<img>", at + 21)) {
    page.insert(at, "<pos=2147483647>");
  }
  return page;
}

// With distinct names, two slots of a.pcx at 16 by 8 read "<img>16,8,a0.pcx,LEFT>" and then the
// same with a1.pcx. off_canvas() looks for just this LEFT ending.
std::string picture_slots_page(int slots, int width, int height, const std::string& name, bool distinct) {
  std::string page;
  const std::string size = std::to_string(width) + "," + std::to_string(height) + ",";
  for (int i = 0; i < slots; ++i) page += "<img>" + size + (distinct ? numbered_name(name, i) : name) + ",LEFT>\r";
  return page;
}

}  // namespace fixture

namespace fixture {

namespace {

// TrueType numbers are stored high byte first. Negative values come out in two's complement, -200
// as FF 38, and bits above the sixteenth are dropped.
void be16(std::string& out, int value) {
  out += char((value >> 8) & 0xFF);
  out += char(value & 0xFF);
}

void be32(std::string& out, uint32_t value) {
  be16(out, int(value >> 16));
  be16(out, int(value & 0xFFFF));
}

// A point that is not on the outline is the control point of a quadratic curve.
struct Point {
  int x, y;
  bool on = true;
};

// A simple glyph: its contours of points, coordinates as 16-bit deltas.
std::string simple_glyph(const std::vector<std::vector<Point>>& contours) {
  // The bounds start at opposite extremes so that the first point sets all four; a glyph needs at
  // least one point.
  int x_min = 0x7FFF, y_min = 0x7FFF, x_max = -0x8000, y_max = -0x8000;
  for (const auto& contour : contours) {
    for (const Point& p : contour) {
      x_min = std::min(x_min, p.x), y_min = std::min(y_min, p.y);
      x_max = std::max(x_max, p.x), y_max = std::max(y_max, p.y);
    }
  }
  std::string glyph;
  for (int value : {int(contours.size()), x_min, y_min, x_max, y_max}) be16(glyph, value);
  int end = -1;
  // Stores the index of each contour's last point, counted through the whole glyph: contours of 5
  // and 4 points give 4 and 8.
  for (const auto& contour : contours) be16(glyph, end += int(contour.size()));
  be16(glyph, 0);  // no instructions
  for (const auto& contour : contours) {
    // With no other flag bit set, every coordinate is read as a full 16-bit delta and no flag is
    // repeated.
    for (const Point& p : contour) glyph += char(p.on ? 1 : 0);
  }
  for (int axis = 0; axis < 2; ++axis) {
    // All x deltas come before the y deltas. The last position carries over from one contour to
    // the next, so the ring's inner contour starts at x = 250 - 850 = -600 at scale 1.
    int last = 0;
    for (const auto& contour : contours) {
      for (const Point& p : contour) {
        const int value = axis == 0 ? p.x : p.y;
        be16(glyph, value - last);
        last = value;
      }
    }
  }
  // The offsets in loca are stored halved, so each glyph must have an even length.
  if (glyph.size() % 2 != 0) glyph += '\0';
  return glyph;
}

// A composite glyph of the glyphs at their offsets.
std::string composite_glyph(const std::vector<std::pair<int, int>>& parts, int x_max, int y_max) {
  std::string glyph;
  // A contour count of -1 marks a composite.
  for (int value : {-1, 0, 0, x_max, y_max}) be16(glyph, value);
  for (size_t i = 0; i < parts.size(); ++i) {
    // Words for the arguments, which are x and y offsets; more components to come.
    be16(glyph, 0x0001 | 0x0002 | (i + 1 < parts.size() ? 0x0020 : 0));
    // The pair is a glyph index and an x offset; the y offset written after them is 0.
    be16(glyph, parts[i].first);
    be16(glyph, parts[i].second);
    be16(glyph, 0);
  }
  return glyph;
}

}  // namespace

// Assembles a font table by table. The scale applies to the ring glyph alone; its advance and the
// bounds in the headers stay as they are. Up to 36 the largest coordinate, 900 * 36 = 32400, still
// fits in 16 signed bits.
std::string truetype_font(int ring_scale) {
  std::vector<std::vector<Point>> ring = {{{50, -200}, {50, 700}, {450, 900, false}, {850, 700}, {850, -200}},
                                          {{250, 0}, {650, 0}, {650, 500}, {250, 500}}};
  for (auto& contour : ring) {
    for (Point& p : contour) p.x *= ring_scale, p.y *= ring_scale;
  }
  // A glyph's place here is its index, which the composite, the advances and the character map all
  // use.
  const std::vector<std::string> glyphs = {
      "",  // .notdef
      simple_glyph({{{100, 0}, {100, 700}, {600, 700}, {600, 0}}}),
      simple_glyph({{{50, 0}, {350, 750}, {650, 0}}}),
      simple_glyph(ring),
      composite_glyph({{1, 0}, {2, 700}}, 1350, 750),
  };
  const int advances[] = {500, 700, 700, 900, 1400};
  const int count = int(glyphs.size());

  std::string glyf, loca;
  for (const std::string& glyph : glyphs) {
    // There is one more offset than glyphs, so each glyph's length is the difference of two
    // neighbours; the empty first glyph has two equal offsets.
    be16(loca, int(glyf.size() / 2));
    glyf += glyph;
  }
  be16(loca, int(glyf.size() / 2));

  std::string head;
  be32(head, 0x00010000);
  be32(head, 0x00010000);  // revision
  be32(head, 0);           // checksum adjustment
  be32(head, 0x5F0F3CF5);
  be16(head, 0x000B);  // baseline and left side bearing at 0, integer scaling
  be16(head, 1000);
  for (int i = 0; i < 4; ++i) be32(head, 0);  // created, modified
  // The zero before the last selects the short form of loca, which the halved offsets need.
  for (int value : {0, -200, 1350, 900, 0, 8, 2, 0, 0}) be16(head, value);

  std::string hhea;
  be32(hhea, 0x00010000);
  // The final count says that hmtx holds an advance for every glyph.
  for (int value : {800, -200, 0, 1400, 0, 0, 1350, 1, 0, 0, 0, 0, 0, 0, 0, count}) be16(hhea, value);

  std::string maxp;
  be32(maxp, 0x00010000);
  // These limits must cover the outlines: 9 points and 2 contours for the ring, and 4 + 3 = 7
  // points for the composite's two parts.
  for (int value : {count, 9, 2, 7, 2, 2, 0, 0, 0, 0, 0, 0, 2, 1}) be16(maxp, value);

  std::string hmtx;
  for (int i = 0; i < count; ++i) {
    be16(hmtx, advances[i]);
    be16(hmtx, 0);
  }

  // A format 4 map of one segment a character, and the closing segment.
  const std::vector<std::pair<int, int>> map = {{'A', 1}, {'B', 2}, {'C', 3}, {'D', 4}, {0xE9, 3}, {0x2591, 1}};
  const int segments = int(map.size()) + 1;
  std::string subtable;
  be16(subtable, 4);
  // Seven segments give 16 + 56 = 72 bytes: 14 of header, 2 of padding and four arrays of two
  // bytes a segment.
  be16(subtable, 16 + 8 * segments);
  be16(subtable, 0);
  int power = 1, log = 0;
  while (power * 2 <= segments) power *= 2, ++log;
  // Search values for the table's reader: for 7 segments the largest power of two is 4, so these
  // are 14, 8, 2 and 6.
  for (int value : {2 * segments, 2 * power, log, 2 * (segments - power)}) be16(subtable, value);
  // The end codes must rise, so the map has to stay sorted by character. Start codes equal end
  // codes because each segment holds one character.
  for (const auto& [code, glyph] : map) be16(subtable, code);
  be16(subtable, 0xFFFF);
  be16(subtable, 0);
  for (const auto& [code, glyph] : map) be16(subtable, code);
  be16(subtable, 0xFFFF);
  // The delta is added to the code modulo 65536: 'A' is 65 and glyph 1, so -64 is stored as FFC0.
  for (const auto& [code, glyph] : map) be16(subtable, (glyph - code) & 0xFFFF);
  // Takes the closing code 0xFFFF to 0, the missing glyph.
  be16(subtable, 1);
  for (int i = 0; i < segments; ++i) be16(subtable, 0);
  std::string cmap;
  for (int value : {0, 1, 3, 1}) be16(cmap, value);
  be32(cmap, 12);
  cmap += subtable;

  std::string post;
  be32(post, 0x00030000);
  for (int i = 0; i < 7; ++i) be32(post, 0);

  // Tables in the order of their tags, each at a four-byte boundary.
  const std::vector<std::pair<const char*, std::string>> tables = {
      {"cmap", cmap}, {"glyf", glyf}, {"head", head}, {"hhea", hhea},
      {"hmtx", hmtx}, {"loca", loca}, {"maxp", maxp}, {"post", post}};
  std::string font;
  be32(font, 0x00010000);
  const int table_count = int(tables.size());
  // Search values for the table directory; 128 and 3 hold only while there are 8 to 15 tables.
  for (int value : {table_count, 128, 3, table_count * 16 - 128}) be16(font, value);
  // The directory ends at 12 + 16 * 8 = 140, a multiple of four, so padding the data alone keeps
  // each table aligned in the file.
  size_t offset = 12 + 16 * tables.size();
  std::string data;
  for (const auto& [tag, bytes] : tables) {
    font += tag;
    be32(font, 0);  // checksums are not checked by FreeType
    be32(font, uint32_t(offset + data.size()));
    // The length is taken without the padding added after the table.
    be32(font, uint32_t(bytes.size()));
    data += bytes;
    while (data.size() % 4 != 0) data += '\0';
  }
  return font + data;
}

}  // namespace fixture
