// PcxRuns, with its 64-byte block scanning and vector stores, against
// PcxRunsReference, a byte at a time: the bytes and count each piece gets,
// produced(), the palette and where the stream is left, over crafted streams
// and a seeded sweep. PcxRuns must also write nothing beyond its slack.
#include "image/pcx_runs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "tests/pcx/pcx_runs_reference.h"

namespace {

std::string literals(size_t count, int seed = 0) {
  std::string s;
  for (size_t i = 0; i < count; ++i) s += char((i * 37 + size_t(seed)) % 0xC0);
  return s;
}

std::string run(int count, int value) { return {char(0xC0 + count), char(value)}; }

struct Input {
  std::string name;
  std::string stream;  // the run-length data and whatever follows it
  uint64_t total;
  bool palette;                // a palette follows: tail 1 + kPcxPaletteBytes, read after the data
  std::vector<size_t> pieces;  // the sizes asked for, in turn and over again
};

struct Outcome {
  std::vector<size_t> gots;
  std::string bytes;
  uint64_t produced = 0;
  std::string palette;
  long position = 0;
  size_t overruns = 0;  // pieces written to past their slack
};

constexpr size_t kGuard = 32;
constexpr char kGuardByte = '\x5A';

// Asks for the data as the decoders do: one run skipped for a total of 0, else
// pieces until the total or a short piece, then the palette if one follows.
template <class Runs>
Outcome decode(const Input& in) {
  std::string bytes = in.stream;
  std::FILE* stream = fmemopen(bytes.data(), bytes.size(), "rb");
  EXPECT_NE(stream, nullptr);
  Outcome out;
  if (stream == nullptr) return out;
  Runs runs(stream, in.total, in.palette ? 1 + kPcxPaletteBytes : 0);
  if (in.total == 0) runs.skip_one_run();
  std::string piece;
  for (uint64_t done = 0, i = 0; done < in.total; ++i) {
    size_t want = size_t(std::min<uint64_t>(in.pieces[i % in.pieces.size()], in.total - done));
    piece.assign(want + kPcxRunSlack + kGuard, kGuardByte);
    size_t got = runs.produce(reinterpret_cast<uint8_t*>(piece.data()), want);
    out.gots.push_back(got);
    out.bytes.append(piece, 0, got);
    if (piece.find_first_not_of(kGuardByte, want + kPcxRunSlack) != std::string::npos) ++out.overruns;
    done += got;
    if (got < want) break;
  }
  if (in.palette) {
    out.palette.assign(kPcxPaletteBytes, '\x77');
    runs.read_palette(reinterpret_cast<uint8_t*>(out.palette.data()));
  }
  out.produced = runs.produced();
  out.position = std::ftell(stream);
  std::fclose(stream);
  return out;
}

void expect_as_reference(const Input& in) {
  Outcome fast = decode<PcxRuns>(in);
  Outcome ref = decode<PcxRunsReference>(in);
  ASSERT_EQ(fast.overruns, 0u) << in.name;
  ASSERT_EQ(fast.gots, ref.gots) << in.name;
  auto differ = std::mismatch(fast.bytes.begin(), fast.bytes.end(), ref.bytes.begin());
  ASSERT_TRUE(fast.bytes == ref.bytes) << in.name << ": bytes differ from " << (differ.first - fast.bytes.begin());
  ASSERT_EQ(fast.produced, ref.produced) << in.name;
  ASSERT_TRUE(fast.palette == ref.palette) << in.name << ": palettes differ";
  ASSERT_EQ(fast.position, ref.position) << in.name;
}

struct Crafted {
  std::string name;
  std::string data;
  uint64_t total;
  bool cut;  // the stream ends with the data
};

uint64_t yield_of(const std::string& data) {
  uint64_t total = 0;
  for (size_t i = 0; i < data.size(); ++i) total += uint8_t(data[i]) < 0xC0 ? 1 : (uint8_t(data[i++]) & 0x3F);
  return total;
}

Crafted whole(std::string name, std::string data) {
  uint64_t total = yield_of(data);
  return {std::move(name), std::move(data), total, false};
}

// Runs of 63 enough for the total to let PcxRuns read whole blocks ahead even
// with no palette after the data.
constexpr int kLongRunCount = 40;

std::string long_runs() {
  std::string s;
  for (int i = 0; i < kLongRunCount; ++i) s += run(63, i);
  return s;
}

std::vector<Crafted> crafted_streams() {
  std::vector<Crafted> all;
  const std::string kLongRuns = long_runs();
  // A run of every length, count 0 included, with its count byte at the edges
  // of a 16-byte vector, a 64-byte block and a 4096-byte read.
  for (size_t lead : {0, 1, 15, 16, 17, 31, 32, 47, 48, 62, 63, 64, 65, 127, 128, 4095, 4096}) {
    for (int count = 0; count <= 63; ++count) {
      all.push_back(whole("run of " + std::to_string(count) + " after " + std::to_string(lead) + " literals",
                          literals(lead) + run(count, 0xC3) + literals(1) + kLongRuns + literals(20)));
    }
  }
  // The total ends inside a run: what is left of the run is never asked for.
  for (size_t lead : {0, 1, 63, 64, 300}) {
    for (int cut : {1, 31, 62}) {
      all.push_back({"total " + std::to_string(cut) + " into a run of 63 after " + std::to_string(lead) + " literals",
                     literals(lead) + kLongRuns + run(63, 0xEE) + literals(70),
                     lead + kLongRunCount * 63 + size_t(cut), false});
    }
  }
  // The stream ends after a count byte, or before the total.
  for (size_t lead : {0, 1, 63, 64, 65, 300, 4096}) {
    std::string data = literals(lead) + kLongRuns;
    all.push_back({"stream cut after a count byte, " + std::to_string(lead) + " literals first", data + char(0xC5),
                   yield_of(data) + 100, true});
    all.push_back({"stream cut before the total, " + std::to_string(lead) + " literals first", data,
                   yield_of(data) + 1, true});
  }
  std::string most, ones, only_ones;
  for (int i = 0; i < 40; ++i) {
    most += literals(1, i);  // then 32 runs of 63: the most a block yields
    for (int k = 0; k < 32; ++k) most += run(63, k);
  }
  all.push_back(whole("a literal and 32 runs of 63, over and over", most));
  // Bright pictures store every byte of 0xC0 and above as a run of one.
  for (int i = 0; i < 3000; ++i) ones += i % 3 == 0 ? run(1, 0xC0 + i % 64) : literals(1, i);
  all.push_back(whole("runs of one among literals", ones + kLongRuns));
  for (int i = 0; i < 2000; ++i) only_ones += run(1, 0xC0 + i % 64);
  all.push_back(whole("runs of one only", only_ones + kLongRuns));
  all.push_back(whole("long literal stretch", literals(10000, 5) + kLongRuns + literals(9000, 7)));
  for (size_t count : {1, 2, 63, 64, 65, 129, 1000}) {
    for (uint64_t total : {0, 1, 100}) {
      all.push_back({std::to_string(count) + " bytes of 0xC0, total " + std::to_string(total),
                     std::string(count, '\xC0'), total, true});
    }
  }
  for (uint64_t total : {0, 1, 1000}) all.push_back({"empty, total " + std::to_string(total), "", total, true});
  // A total of 0 still reads one run.
  all.push_back({"total 0, a literal", literals(3), 0, false});
  all.push_back({"total 0, a run", run(9, 4) + literals(3), 0, false});
  all.push_back({"total 0, a count byte last", std::string(1, '\xC9'), 0, true});
  return all;
}

TEST(PcxRunsAgainstReference, CraftedStreamsInPiecesOfEverySize) {
  const std::vector<std::vector<size_t>> ways = {
      {32768}, {1}, {7}, {63}, {64}, {65}, {2016}, {2017}, {3, 64, 1, 2100, 63},
  };
  for (const Crafted& c : crafted_streams()) {
    for (const std::vector<size_t>& pieces : ways) {
      for (bool palette : {false, true}) {
        std::string stream = c.data;
        if (!c.cut) stream += (palette ? char(12) + literals(kPcxPaletteBytes, 9) : "") + "next";
        std::string name = c.name + ", pieces of " + std::to_string(pieces[0]) + (palette ? ", palette" : "");
        expect_as_reference({name, stream, c.total, palette, pieces});
        if (HasFatalFailure()) return;
      }
    }
  }
}

// Streams of literals, runs of every count and runs of one in random mixes,
// totals short of, at and past what the data yields, streams cut anywhere, and
// pieces of random sizes.
TEST(PcxRunsAgainstReference, SeededRandomStreams) {
  std::mt19937 random(31337);
  auto pick = [&](size_t below) { return size_t(random() % below); };
  for (int round = 0; round < 3000; ++round) {
    std::string data;
    size_t size = pick(4) == 0 ? pick(12000) : pick(600);
    int literal_weight = int(pick(8)), one_weight = int(pick(8)), run_weight = 1 + int(pick(8));
    while (data.size() < size) {
      int roll = int(pick(size_t(literal_weight + one_weight + run_weight)));
      if (roll < literal_weight) {
        data += char(pick(0xC0));
      } else if (roll < literal_weight + one_weight) {
        data += run(1, int(pick(256)));
      } else {
        data += run(int(pick(64)), int(pick(256)));
      }
    }
    uint64_t yield = yield_of(data);
    uint64_t total = pick(3) == 0 ? pick(size_t(yield) + 50) : yield;
    bool palette = pick(2) == 0;
    std::string stream = data + (palette ? char(12) + literals(kPcxPaletteBytes, 3) : "") + "next";
    if (pick(6) == 0) stream.resize(pick(stream.size() + 1));
    std::vector<size_t> pieces(1 + pick(5));
    for (size_t& piece : pieces) {
      const size_t kinds[] = {1 + pick(70), 1950 + pick(140), 1 + pick(5000), 32768};
      piece = kinds[pick(4)];
    }
    expect_as_reference({"round " + std::to_string(round), stream, total, palette, pieces});
    if (HasFatalFailure()) return;
  }
}

}  // namespace
