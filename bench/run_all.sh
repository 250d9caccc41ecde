#!/usr/bin/env bash
# Every figure of the frame budget, each printed next to its target:
#   the world update and the frame building (Google Benchmark, headless backend),
#   drawn frames through OpenGL on Mesa's llvmpipe under a private Xvfb (with a renderer
#   thread a core and with 2),
#   the headless runner replaying the EASY run, its peak memory,
#   start-up to the first present and to the first frame that is not black (warm and
#   with an empty shader cache), the title screen's CPU use, the pacing of frame starts
#   and of presents on the title and in play, and the real game's peak memory with where it
#   is (the renderer's libraries, the heap, the rest) and how much is held through malloc,
#   the key-to-screen time on the start-up question, and the game under weston
#   (bench/compositor.sh: its frames a second, presents, frames skipped or shown again).
# The real-window figures come from outside the game: bench/frame_probe.c is preloaded
# into it and notes every frame start and present.
#
#   bash bench/run_all.sh [BUILD_DIR]       (default: build; built first if needed)
#
# VORLANK_BENCH_TITLE_SECONDS and VORLANK_BENCH_PLAY_SECONDS shorten the 60 s title and
# play measurements for a quick look.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
title_seconds=${VORLANK_BENCH_TITLE_SECONDS:-60}
play_seconds=${VORLANK_BENCH_PLAY_SECONDS:-$title_seconds}
startup_runs=10
runner_runs=5
key_presses=40

load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)  # other work on the machine skews every figure
echo "== building the benchmarks in $build"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)" --target benchmarks >/dev/null
cd "$build"
results="$build/bench-results"
mkdir -p "$results"
# The machine's pace before and after: on a shared or virtual machine every figure
# below moves with the host's other work, and these two references say by how much.
pace_at_start=$(./bench/vorlank_speed_probe)
echo "== the machine's pace: $pace_at_start"
scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorlank-bench.XXXXXX")
xvfb_pid=
game_pid=
cleanup() {
  if [ -n "$game_pid" ] && kill -0 "$game_pid" 2>/dev/null; then kill "$game_pid"; wait "$game_pid" 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

summary=()
# figure, value, target text, met (1/0/-)
add_line() {
  local verdict=measured
  [ "$4" = 1 ] && verdict=met
  [ "$4" = 0 ] && verdict=MISSED
  summary+=("$(printf '%-50s %16s %14s  %s' "$1" "$2" "$3" "$verdict")")
}
median() { sort -g | awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? 1 : 0 }'; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { print (a >= b) ? 1 : 0 }'; }
now() { echo "$EPOCHREALTIME"; }
# Answers the start-up question No as a player would, once the game's window is up;
# without xdotool, waits out the minute after which the game takes no answer as No.
answer_no() {
  local window="" tries=0
  if ! command -v xdotool >/dev/null; then sleep 61; return; fi
  while [ -z "$window" ] && [ "$tries" -lt 200 ] && kill -0 "$1" 2>/dev/null; do
    window=$(xdotool search --pid "$1" --name Vorlank 2>/dev/null | head -n 1 || true)
    sleep 0.1
    tries=$((tries + 1))
  done
  [ -n "$window" ] || { echo "the game's window did not appear" >&2; return 1; }
  sleep 1  # the question reads the key from its first frames on
  xdotool windowfocus "$window" 2>/dev/null || true
  xdotool key --window "$window" n
}

budget_lines() { sed -n '/^figure (median)/,$p' "$1" | tail -n +2; }

echo "== world update and frame building (headless)"
./bench/vorlank_bench_world --benchmark_color=false >"$results/world.txt" 2>&1 || true
budget_lines "$results/world.txt"
while IFS= read -r line; do summary+=("$line"); done < <(budget_lines "$results/world.txt")

echo "== the headless runner replays the EASY run (assets/replays/stg_00..02)"
frames=0
for stage in 00 01 02; do
  played=$(./tools/runner/vorlank-run "$root/assets/replays/stg_$stage.script" | awk '$1 == "frames" { print $2 }')
  frames=$((frames + played))
done
walls=()
for _ in $(seq "$runner_runs"); do
  start=$(now)
  for stage in 00 01 02; do ./tools/runner/vorlank-run "$root/assets/replays/stg_$stage.script" >/dev/null; done
  walls+=("$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')")
done
wall=$(printf '%s\n' "${walls[@]}" | median)
speed=$(awk -v f="$frames" -v w="$wall" 'BEGIN { printf "%.0f", f / 60 / w }')
echo "$frames frames ($(awk -v f="$frames" 'BEGIN { printf "%.1f", f / 60 }') s of play) in $wall s (median of $runner_runs): ${speed}x real time"
add_line "runner, whole EASY run, drawing included" "${speed}x real time" ">= 500x" "$(at_least "$speed" 500)"

rss=0
heap_probe="$build/bench/vorlank_heap_probe.so"
runner_malloc=0  # the game's own allocations: the runner is its code without SDL, the mixer and Mesa
if [ -x /usr/bin/time ]; then
  for stage in 00 01 02; do
    kb=$(/usr/bin/time -f '%M' env LD_PRELOAD="$heap_probe" VORLANK_HEAP_OUT="$scratch/runner_heap.txt" \
           ./tools/runner/vorlank-run "$root/assets/replays/stg_$stage.script" 2>&1 >/dev/null | tail -n 1)
    [ "$kb" -gt "$rss" ] && rss=$kb
    bytes=$(awk '$1 == "malloc_peak_bytes" { print $2 }' "$scratch/runner_heap.txt")
    [ "${bytes:-0}" -gt "$runner_malloc" ] && runner_malloc=$bytes
  done
  echo "peak resident memory of the runner: $rss KB; the most it held through malloc: $runner_malloc bytes"
  add_line "runner, peak resident memory" "$(awk -v k="$rss" 'BEGIN { printf "%.1f MB", k / 1024 }')" "<= 16 MB" "$(at_most "$rss" 16384)"
  add_line "  runner, most held through malloc" "$(awk -v b="$runner_malloc" 'BEGIN { printf "%.2f MB", b / 1048576 }')" "" -
else
  add_line "runner, peak resident memory" "no /usr/bin/time" "<= 16 MB" -
fi

echo "== rendering the music (assets/music/bgm*.txt), as the build does"
# Each piece renders on one core; the build runs them side by side, so the slowest piece's
# CPU time is what a free machine waits for, and the wall time of all at once shows the load.
music_runs=3
pieces=("$root"/assets/music/bgm*.txt)
slowest=0
for piece in "${pieces[@]}"; do
  if [ -x /usr/bin/time ]; then
    cpu=$(/usr/bin/time -f '%U %S' ./tools/musicgen/vorlank-music "$piece" "$scratch/piece.ogg" 2>&1 | tail -n 1 |
          awk '{ printf "%.2f", $1 + $2 }')
  else
    start=$(now)
    ./tools/musicgen/vorlank-music "$piece" "$scratch/piece.ogg"
    cpu=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }')
  fi
  echo "$(basename "$piece"): $cpu s"
  slowest=$(awk -v a="$slowest" -v b="$cpu" 'BEGIN { print (b > a) ? b : a }')
done
walls=()
for _ in $(seq "$music_runs"); do
  start=$(now)
  for piece in "${pieces[@]}"; do ./tools/musicgen/vorlank-music "$piece" "$scratch/$(basename "$piece").ogg" & done
  wait
  walls+=("$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.2f", b - a }')")
done
music_wall=$(printf '%s\n' "${walls[@]}" | median)
echo "all ${#pieces[@]} at once: ${walls[*]} s (median $music_wall s)"
add_line "music, slowest piece (CPU time)" "$slowest s" "<= 3 s" "$(at_most "$slowest" 3)"
add_line "music, all pieces at once (wall time)" "$music_wall s" "<= 5 s" "$(at_most "$music_wall" 5)"

echo "== a private Xvfb for the real window"
# shellcheck source=xvfb.sh
source "$root/bench/xvfb.sh"
start_private_xvfb "$scratch"
export SDL_AUDIODRIVER=dummy  # no sound card here; the mixer still loads every sound
echo "Xvfb on $DISPLAY"

echo "== drawn frames through OpenGL"
./bench/vorlank_bench_gl --benchmark_color=false >"$results/gl.txt" 2>&1 || true
budget_lines "$results/gl.txt"
while IFS= read -r line; do summary+=("$line"); done < <(budget_lines "$results/gl.txt")

# A player's machine may give llvmpipe two threads, not one a core: the same frames then,
# each against the whole frame (16.67 ms).
echo "== the same with 2 renderer threads (LP_NUM_THREADS=2)"
LP_NUM_THREADS=2 ./bench/vorlank_bench_gl --benchmark_color=false >"$results/gl_2_threads.txt" 2>&1 || true
budget_lines "$results/gl_2_threads.txt"
frame_ms() {  # the budget line of a figure: its time in ms
  awk -v what="$2" 'index($0, what) == 1 { for (i = 1; i < NF; ++i) if ($(i + 1) == "us") { printf "%.2f", $i / 1000; exit } }' "$1"
}
for moment in "typical moment" "full load"; do
  ms=$(frame_ms "$results/gl_2_threads.txt" "drawn frame (OpenGL), $moment")
  if [ -n "$ms" ]; then
    add_line "drawn frame, 2 renderer threads, $moment" "$ms ms" "<= 16.67 ms" "$(at_most "$ms" 16.67)"
  else
    add_line "drawn frame, 2 renderer threads, $moment" "not run" "<= 16.67 ms" -
  fi
done

# The game in a scratch directory with the data, the probe preloaded. The first frame
# presented is the start-up question's; for the title, the question is answered No.
game_dir="$scratch/game"
mkdir -p "$game_dir"
ln -s "$build/data" "$game_dir/data"
probe="$build/bench/vorlank_frame_probe.so"

# shellcheck source=pacing.sh
source "$root/bench/pacing.sh"
peak_rss_kb() { awk '$1 == "VmHWM:" { print $2 }' "/proc/$1/status"; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f MB", k / 1024 }'; }

# Key to screen: Tab on the start-up question moves the highlight; sent with XTest, the
# window read back at the No button until it changes.
echo "== key to screen, on the start-up question"
if [ -x ./bench/vorlank_key_probe ]; then
  (cd "$game_dir" && HOME="$scratch/home-keys" exec "$build/vorlank" </dev/null >/dev/null 2>&1) &
  key_game=$!
  key_window=""
  for _ in $(seq 200); do
    key_window=$(xdotool search --pid "$key_game" --name '^Vorlank$' 2>/dev/null | head -n 1 || true)
    [ -n "$key_window" ] && break
    sleep 0.05
  done
  sleep 2  # past the first frames and the rest of the start-up
  ./bench/vorlank_key_probe "$key_window" 360 280 Tab "$key_presses" >"$results/keys.txt" 2>&1 || true
  kill "$key_game" 2>/dev/null || true
  wait "$key_game" 2>/dev/null || true
  tail -n 1 "$results/keys.txt"
  key_median=$(awk '/^key to screen:/ { for (i = 1; i < NF; ++i) if ($i == "median") print $(i + 1) }' "$results/keys.txt")
  add_line "key to screen on the question (median of $key_presses)" "${key_median:-not measured} ms" "<= 20 ms" \
    "$(at_most "${key_median:-999}" 20)"
else
  echo "no vorlank_key_probe (libxtst-dev missing when the build was configured): not measured"
fi

# Start-up, each run to its first frame that is not black, warm (Mesa's shader cache
# filled by one run before) and with an empty shader cache (a new directory per run),
# with the breakdown of where the time goes.
echo "== start-up: exec to the first present and to the first frame that is not black (bench/startup.sh)"
RUNS=$startup_runs VORLANK_BENCH_DISPLAY=inherit bash "$root/bench/startup.sh" "$build" | tee "$results/startup.txt"
startup_median() { awk -v cache="$1" -v field="$2" '$1 == "medians" && $3 == cache { print $field }' "$results/startup.txt"; }
first=$(startup_median warm 4)
visible=$(startup_median warm 5)
add_line "start-up to the first present" "$(printf '%.1f ms' "$first")" "<= 250 ms" "$(at_most "$first" 250)"
add_line "start-up to the first frame not black" "$(printf '%.1f ms' "$visible")" "<= 250 ms" "$(at_most "$visible" 250)"
add_line "  the same, empty shader cache: first present" "$(printf '%.1f ms' "$(startup_median empty 4)")" "" -
add_line "  the same, empty shader cache: not black" "$(printf '%.1f ms' "$(startup_median empty 5)")" "" -

# The title and the stage with a shader cache that one start (to its first frame) has
# filled.
warm_cache="$scratch/mesa-warm"
mkdir -p "$warm_cache"
game_home="$scratch/home"  # the controls file is written here, not in the user's home
mkdir -p "$game_home"
(cd "$game_dir" && HOME="$game_home" MESA_SHADER_CACHE_DIR="$warm_cache" LD_PRELOAD="$probe" \
   VORLANK_PROBE_OUT="$scratch/prime.txt" VORLANK_PROBE_EXIT_AFTER_VISIBLE_FRAME=1 \
   exec "$build/vorlank" </dev/null >/dev/null 2>&1) || true
echo "== title screen: CPU use, pacing and memory over $title_seconds s; then $play_seconds s of EASY stage 1"
out="$scratch/title.txt"
(cd "$game_dir" && HOME="$game_home" MESA_SHADER_CACHE_DIR="$warm_cache" \
   LD_PRELOAD="$probe $heap_probe" VORLANK_PROBE_OUT="$out" VORLANK_HEAP_OUT="$scratch/game_heap.txt" \
   exec "$build/vorlank" </dev/null >/dev/null 2>&1) &
game_pid=$!
answer_no "$game_pid"
sleep 5  # the logo scene takes about two seconds
ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/stat"; }
main_ticks() { awk '{ print $14 + $15 }' "/proc/$game_pid/task/$game_pid/stat"; }
first_line=$(wc -l <"$out")
cpu_start=$(cpu_ticks)
main_start=$(main_ticks)
start=$(now)
sleep "$title_seconds"
cpu_end=$(cpu_ticks)
main_end=$(main_ticks)
elapsed=$(awk -v a="$start" -v b="$(now)" 'BEGIN { print b - a }')
last_line=$(wc -l <"$out")
title_rss=$(peak_rss_kb "$game_pid")
cpu=$(awk -v t=$((cpu_end - cpu_start)) -v hz="$ticks_per_second" -v s="$elapsed" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
main_cpu=$(awk -v t=$((main_end - main_start)) -v hz="$ticks_per_second" -v s="$elapsed" 'BEGIN { printf "%.2f", 100 * t / hz / s }')
echo "CPU: $((cpu_end - cpu_start)) ticks of 1/$ticks_per_second s in $elapsed s, $((main_end - main_start)) of them" \
  "on the main thread (the game and Mesa's front end; the rest are llvmpipe's rasteriser threads)"
add_line "title screen, CPU use of one core" "$cpu %" "<= 3 %" "$(at_most "$cpu" 3)"
add_line "  of which the main thread" "$main_cpu %" "" -
read -r intervals starts_on _ < <(probe_times "$out" "$first_line" "$last_line" frame_start | pacing)
present_lines() {  # where (title, in play), first and last line of the probe's file
  local calls calls_on calls_near returns returns_on returns_near swap_p50 swap_p95
  read -r calls calls_on calls_near < <(probe_times "$out" "$2" "$3" swap_call | pacing)
  read -r returns returns_on returns_near < <(probe_times "$out" "$2" "$3" present | pacing)
  read -r swap_p50 swap_p95 < <(probe_times "$out" "$2" "$3" swap_took_ms | median_p95)
  echo "$1: $calls presents; swap calls $calls_on % on the rhythm, $calls_near % within 1 ms of 16.67 ms;" \
    "swap returns $returns_on % on the rhythm, $returns_near % within 1 ms; a swap takes $swap_p50 ms (median), $swap_p95 ms (95th percentile)"
  add_line "$1, presents (swap calls) within 1 ms of 16.67" "$calls_near %" ">= 95 %" "$(at_least "$calls_near" 95)"
  add_line "$1, swap returns within 1 ms of 16.67 ms" "$returns_near %" "" -
}
echo "title: $intervals frame-start intervals, $starts_on % on the 17/17/16 rhythm"
add_line "title screen, frame starts on the 17/17/16 rhythm" "$starts_on %" ">= 99 % (1 ms)" "$(at_least "$starts_on" 99)"
present_lines "title screen" "$first_line" "$last_line"

# Into EASY stage 1 through the menu (keys held for a few frames, so the game's 60 Hz
# sampling sees them), then running right with the sword out.
press() { xdotool keydown "$1"; sleep 0.1; xdotool keyup "$1"; sleep 0.4; }
if command -v xdotool >/dev/null; then
  window=$(xdotool search --name Vorlank | head -n 1)
  xdotool windowfocus "$window" 2>/dev/null || true
  press z
  press z
  sleep 2  # the wipe and the stage's start
  xdotool keydown Right
  first_line=$(wc -l <"$out")
  end=$(awk -v a="$(now)" -v s="$play_seconds" 'BEGIN { printf "%.3f", a + s }')
  while awk -v e="$end" -v n="$(now)" 'BEGIN { exit !(n < e) }'; do press x; done
  last_line=$(wc -l <"$out")
  xdotool keyup Right
  play_rss=$(peak_rss_kb "$game_pid")
  read -r intervals starts_on _ < <(probe_times "$out" "$first_line" "$last_line" frame_start | pacing)
  echo "play: $intervals frame-start intervals, $starts_on % on the 17/17/16 rhythm"
  add_line "in play, frame starts on the 17/17/16 rhythm" "$starts_on %" ">= 99 % (1 ms)" "$(at_least "$starts_on" 99)"
  present_lines "in play" "$first_line" "$last_line"
else
  echo "no xdotool: the stage is not played"
  play_rss=$title_rss
fi
# Where the memory is, from the mappings of /proc/PID/smaps at the end of the stage (the
# peak is reached at start-up and hardly moves after): Mesa's software renderer is most of
# it; what the game controls is in the heap and the other anonymous memory, which hold
# every malloc'ed block (glibc serves large ones from mappings of their own).
awk '/^[0-9a-f]+-[0-9a-f]+ / { name = ($6 == "") ? "[anonymous]" : $6 } /^Rss:/ { rss[name] += $2 }
     END { for (n in rss) if (rss[n] >= 1024) printf "  %7d kB %s\n", rss[n], n }' "/proc/$game_pid/smaps" |
  sort -rn >"$results/game_memory.txt"
echo "resident memory of the game now, by mapping (1 MB and more):"
cat "$results/game_memory.txt"
read -r renderer_kb libraries_kb heap_kb anonymous_kb shared_kb rest_kb < <(awk -v game="$build/vorlank" '
  /^[0-9a-f]+-[0-9a-f]+ / {
    name = $6
    if (name ~ /libLLVM|libz3|swrast_dri|libgallium/) kind = 1      # the software renderer and the compiler it needs
    else if (name ~ /\.so(\.[0-9]+)*$/) kind = 2                     # SDL, the mixer and its codecs, X11, C/C++ runtimes
    else if (name == "[heap]") kind = 3
    else if (name == "" || name ~ /^\[(stack|anon)/) kind = 4       # large blocks, thread stacks, compiled shaders
    else if (name ~ /^\/SYSV/) kind = 5                              # the frame shared with the X server
    else kind = 6                                                     # the game itself, other mapped files
  }
  /^Rss:/ { kb[kind] += $2 }
  END { printf "%d %d %d %d %d %d\n", kb[1], kb[2], kb[3], kb[4], kb[5], kb[6] }' "/proc/$game_pid/smaps")
kill "$game_pid" 2>/dev/null || true; wait "$game_pid" 2>/dev/null || true
game_pid=
game_malloc=$(awk '$1 == "malloc_peak_bytes" { print $2 }' "$scratch/game_heap.txt" 2>/dev/null || true)
cp "$out" "$results/title_probe.txt"
add_line "game, peak resident memory on the title" "$(mb "$title_rss")" "" -
add_line "game, peak resident memory after the stage" "$(mb "$play_rss")" "" -
add_line "  resident at the end: renderer (LLVM, swrast)" "$(mb "$renderer_kb")" "" -
add_line "  other libraries (SDL, mixer, X11, libc...)" "$(mb "$libraries_kb")" "" -
add_line "  heap" "$(mb "$heap_kb")" "" -
add_line "  other anonymous memory" "$(mb "$anonymous_kb")" "" -
add_line "  frame shared with the X server" "$(mb "$shared_kb")" "" -
add_line "  the game's binary, other files" "$(mb "$rest_kb")" "" -
if [ -n "$game_malloc" ]; then
  add_line "  most held through malloc (game, SDL, Mesa)" "$(awk -v b="$game_malloc" 'BEGIN { printf "%.2f MB", b / 1048576 }')" "" -
  add_line "  of that the game's own (runner's malloc)" "$(awk -v b="$runner_malloc" 'BEGIN { printf "%.2f MB", b / 1048576 }')" "" -
fi

echo "== under a compositor with a refresh rate: weston, the game a Wayland client (bench/compositor.sh)"
if command -v weston >/dev/null && command -v weston-debug >/dev/null; then
  bash "$root/bench/compositor.sh" "$build" "$title_seconds" | tee "$results/compositor.txt" ||
    echo "bench/compositor.sh failed: the compositor figures are missing"
  while read -r _ case advertised repaints fps starts_on calls_near returns_near swap_p50 screen_near skipped again; do
    asked="weston asked for $case Hz"
    [ "${case#*/}" != "$case" ] && asked="weston asked for ${case%/*} Hz, window ${case#*/} ms"
    if [ "$repaints" = same ]; then
      add_line "$asked: advertises" "$advertised Hz" "" "-"
      add_line "  the same output as measured: not again" "" "" "-"
      continue
    fi
    add_line "$asked: advertises" "$advertised Hz" "" "-"
    add_line "  its repaints a second" "$repaints" "" "-"
    add_line "  game frames a second" "$fps" "" "-"
    add_line "  frame starts on the 17/17/16 rhythm" "$starts_on %" "" "-"
    add_line "  presents (swap calls) within 1 ms of 16.67" "$calls_near %" "" "-"
    add_line "  swap returns within 1 ms of 16.67 ms" "$returns_near %" "" "-"
    add_line "  a swap takes (median)" "$swap_p50 ms" "" "-"
    add_line "  on the screen 16.67 ms apart (1 ms)" "$screen_near %" "" "-"
    add_line "  game frames never shown, a minute" "$skipped" "" "-"
    add_line "  game frames shown again, a minute" "$again" "" "-"
  done < <(grep '^compositor ' "$results/compositor.txt")
else
  echo "no weston or weston-debug: not measured"
fi

echo
echo "== summary ($(nproc) cores: $(awk -F': ' '/model name/ { print $2; exit }' /proc/cpuinfo);" \
  "load average at the start $load_at_start, now $(cut -d' ' -f1-3 /proc/loadavg))"
echo "the machine's pace at the start: $pace_at_start"
echo "                   at the end:   $(./bench/vorlank_speed_probe)"
printf '%-50s %16s %14s\n' "figure" "measured" "target"
printf '%s\n' "${summary[@]}"
echo "full outputs: $results"
