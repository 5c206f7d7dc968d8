#!/usr/bin/env bash
# Builds the benchmarks (Release, in build-bench unless TAVRO_BENCH_BUILD says
# otherwise), runs every one of them, measures the reader's idle CPU and how
# long it lives on once told to end under Xvfb, and prints a summary: each
# figure beside the reference of its own run, as a ratio, and the targets for
# this machine.
#
#   scripts/bench.sh [benchmark options...]   e.g. --benchmark_filter=Page
# Set TAVRO_BENCH_IDLE=0 to skip the measurements of the real reader. The
# browser's reader is built first (scripts/web.sh reader) for web_bench, which
# measures it in headless Chromium.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh
scripts/web.sh reader || echo "bench.sh: the browser's reader did not build; web_bench reports the error"
build=${TAVRO_BENCH_BUILD:-build-bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVRO_BENCH=ON -DTAVRO_TESTS=OFF \
  -DTAVRO_WEB_READER="$root/build-web/reader/read" >/dev/null
cmake --build "$build" -j "$(nproc)"

results="$build/bench/results"
rm -rf "$results"
mkdir -p "$results"
for program in "$build"/bench/*_bench; do
  name=$(basename "$program")
  echo "== $name"
  SDL_VIDEODRIVER=dummy "$program" --benchmark_out="$results/$name.json" --benchmark_out_format=json "$@"
done

if [ "${TAVRO_BENCH_IDLE:-1}" != 0 ]; then
  echo "== idle CPU"
  scripts/idle_cpu.sh "$build" 10 | tee "$results/idle.txt" || echo "idle CPU not measured" | tee "$results/idle.txt"
  echo "== the reader's end"
  scripts/end_time.sh "$build" 10 | tee "$results/end.txt" || echo "the end not measured" | tee "$results/end.txt"
fi

python3 - "$results" <<'EOF'
import glob, json, os, re, sys

results = sys.argv[1]
runs = {}
for path in sorted(glob.glob(os.path.join(results, "*.json"))):
    with open(path) as f:
        data = json.load(f)
    name = os.path.basename(path)[:-len(".json")]
    runs[name] = {b["name"]: b for b in data["benchmarks"] if b.get("run_type", "iteration") == "iteration"}

def us(b):
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
    return b["real_time"] * scale

rows = []  # (figure, microseconds, reference, ratio, target text, met)

def paired(program, prefix, reference, target=None):
    for name, b in runs.get(program, {}).items():
        if not name.startswith(prefix) or "error_occurred" in b and b["error_occurred"]:
            continue
        work = b.get("work_us", us(b))
        ratio = b.get("ratio", b.get("ratio_to_memset"))
        text, met = "", None
        if target:
            text, met = target(work, ratio)
        rows.append((name, work, reference, ratio, text, met))

def against(program, reference_name, reference_text, target=None):
    bench = runs.get(program, {})
    if reference_name not in bench:
        return
    ref = us(bench[reference_name])
    for name, b in bench.items():
        if name == reference_name:
            continue
        t = us(b)
        text, met = target(name, t) if target else ("", None)
        rows.append((name, t, reference_text, t / ref, text, met))

def ratio_at_most(limit):
    return lambda work, ratio: (f"ratio <= {limit}", ratio is not None and ratio <= limit)

def time_under(limit_us, text):
    return lambda work, *_: (text, work < limit_us)

paired("reader_bench", "BM_DrawingFrame", "memcpy 1,228,800 B", ratio_at_most(1.5))
paired("reader_bench", "BM_StartUpToFirstFrame", "memcpy 1,228,800 B", time_under(100e3, "< 100 ms"))
paired("reader_bench", "BM_FollowLinkToFirstFrame", "memcpy 1,228,800 B", time_under(20e3, "< 20 ms"))
paired("large_archive_bench", "BM_FollowLinkAtEndOf100000Entries", "memcpy 1,228,800 B",
       time_under(20e3, "< 20 ms"))
paired("replay_bench", "BM_ReplayDrawingFrame", "memcpy 1,228,800 B", ratio_at_most(1.5))
paired("replay_bench", "BM_ReplayShot", "memcpy 1,228,800 B", time_under(3e3, "< 3 ms"))
paired("present_sdl_bench", "BM_StartUp", "memcpy 1,228,800 B", time_under(100e3, "< 100 ms"))
paired("present_sdl_bench", "BM_Present", "memcpy 1,228,800 B")
paired("music_sdl_bench", "BM_DrawingFrameSdl", "memcpy 1,228,800 B")
# The soundtrack playing must not slow a drawing frame: its ratio beside the silent frame's.
music = runs.get("music_sdl_bench", {})
silent, playing = music.get("BM_DrawingFrameSdlSilent"), music.get("BM_DrawingFrameSdlWithMusic")
if silent and playing and silent.get("ratio") and playing.get("ratio"):
    cost = playing["ratio"] / silent["ratio"]
    rows.append(("drawing frame with music / silent", playing.get("work_us", us(playing)), "the same frame silent",
                 cost, "ratio <= 1.2", cost <= 1.2))
# The browser's reader: a drawing frame of a replay in the page beside the
# native replay helper's, and its first frame once the archives have come.
paired("web_bench", "BM_WebDrawingFrame", "native replay frame", ratio_at_most(4))
paired("web_bench", "BM_WebFirstFrameAfterArchives", "-", time_under(1e6, "< 1 s"))
paired("pages_bench", "BM_DenseTextPage", "memset of canvas", ratio_at_most(8))
paired("page_bench", "BM_PageLoadAndRender", "memset of canvas", ratio_at_most(8))
paired("page_bench", "BM_PageOfAThousandScanJpeg", "-", time_under(200e3, "< 200 ms"))
paired("pages_bench", "BM_SamplePage", "memset of canvas")
paired("pages_bench", "BM_HundredPicturePage", "memset of canvas")
paired("archive_bench", "BM_FindLastEntry", "memcpy 1,228,800 B")
paired("archive_bench", "BM_FirstFindOfLastEntry", "memcpy 1,228,800 B")
against("pcx_bench", "copy_reference", "memcpy 1,228,800 B",
        lambda name, t: ("< 1 ms", t < 1000) if name.startswith("decode_rgb") else ("", None))
against("jpeg_bench", "BM_CopySlotBytes", "memcpy 1,228,800 B",
        lambda name, t: ("< 3 ms", t < 3000) if name == "BM_JpegEntryIntoSlot" else ("", None))
against("font_bench", "BM_ClearPage", "memset 640x480")

# The walk on N threads against one: at least 0.7 x N where the machine has N cores.
def speed_up(program, prefix):
    bench = {name: b for name, b in runs.get(program, {}).items()
             if name.startswith(prefix + "/") and not b.get("error_occurred")}
    one = next((b for b in bench.values() if int(b["jobs"]) == 1), None)
    if one is None:
        return
    for name, b in bench.items():
        jobs, cores = int(b["jobs"]), int(b["cores"])
        ratio = us(one) / us(b)
        if jobs == 1:
            continue
        if jobs <= cores:
            text, met = f"speed-up >= {0.7 * jobs:.1f}", ratio >= 0.7 * jobs
        else:
            text, met = f"({cores} cores: no target)", None
        rows.append((name, us(b), "the same with -j 1", ratio, text, met))

paired("build_bench", "BM_BuildSampleIssue", "clean build, start taken out", ratio_at_most(0.1))
paired("build_bench", "BM_BuildOf16MiBBadPage", "-", time_under(5e6, "< 5 s"))
paired("build_bench", "BM_RebuildAfterOnePageOf2000", "clean build, start taken out", ratio_at_most(0.1))
# The live preview: no frame waits for a build (its longest frame during a
# rebuild at most 2x the longest of as many idle frames), and a save of the
# sample issue on screen within 500 ms.
for name, b in runs.get("preview_bench", {}).items():
    if b.get("error_occurred"):
        continue
    shown = name.split("/iterations")[0]
    ratio = b["frame_ratio"]
    rows.append((shown + " longest frame", b["longest_frame_us"], "an idle frame", ratio, "ratio <= 2", ratio <= 2))
    to_screen = b["save_to_screen_us"]
    if shown.endswith("/sample"):
        rows.append((shown + " save to screen", to_screen, "-", None, "< 500 ms", to_screen < 500e3))
    else:
        rows.append((shown + " save to screen", to_screen, "-", None, "", None))
# The live preview as an editor meets it: the SDL backend, its idle frames
# waiting for input, woken by the watch, the settling and the build's end; a
# save on screen within 150 ms on the sample issue and 200 ms on the 2,000
# pages, beside the same build alone.
for name, b in runs.get("preview_sdl_bench", {}).items():
    if b.get("error_occurred"):
        continue
    shown = name.split("/iterations")[0]
    to_screen, build = b["save_to_screen_us"], b["build_us"]
    limit = 150e3 if shown.endswith("/sample") else 200e3
    rows.append((shown + " save to screen", to_screen, "the build alone", to_screen / build,
                 f"< {limit / 1000:.0f} ms", to_screen <= limit))
speed_up("walk_bench", "BM_Check2000Pages")
speed_up("walk_bench", "BM_Publish2000Pages")

print()
print(f"{'figure':<48} {'time':>10} {'ratio':>8}  {'reference':<20} target")
failed = 0
for name, t, ref, ratio, text, met in rows:
    time_text = f"{t / 1000:.2f} ms" if t >= 1000 else f"{t:.1f} us"
    ratio_text = f"{ratio:.2f}x" if ratio is not None else "-"
    verdict = "" if met is None else ("met" if met else "MISSED")
    failed += met is False
    print(f"{name:<48} {time_text:>10} {ratio_text:>8}  {ref:<20} {text} {verdict}".rstrip())
size = next((b for name, b in runs.get("web_bench", {}).items() if name.startswith("BM_WebReaderGzipped")), None)
if size and not size.get("error_occurred"):
    total, limit = int(size["gzipped_bytes"]), 1_500_000
    met = total <= limit
    failed += not met
    print(f"{'browser reader, tavro.js + tavro.wasm gzipped':<48} {total:,} B (.js {int(size['js_bytes']):,} B, "
          f".wasm {int(size['wasm_bytes']):,} B)  target <= {limit:,} B {'met' if met else 'MISSED'}")
end = os.path.join(results, "end.txt")
if os.path.exists(end):
    for line in open(end).read().splitlines():
        m = re.match(r"(esc|close): median ([0-9.]+) ms, longest ([0-9.]+) ms", line)
        if m:
            met = float(m.group(3)) <= 100
            failed += not met
            print(f"{'real reader under Xvfb, its end':<48} {line}  target <= 100 ms {'met' if met else 'MISSED'}")
        else:
            print(f"{'real reader under Xvfb, its end':<48} {line}")
idle = os.path.join(results, "idle.txt")
if os.path.exists(idle):
    for line in open(idle).read().splitlines():
        m = re.match(r"(idle|hover): ([0-9.]+)% of one core", line)
        if m and m.group(1) == "idle":
            met = float(m.group(2)) < 2
            failed += not met
            print(f"{'real reader under Xvfb':<48} {line}  target < 2% {'met' if met else 'MISSED'}")
        else:
            print(f"{'real reader under Xvfb':<48} {line}")
print(f"\n{failed} target(s) missed" if failed else "\nall targets met")
EOF
