#!/usr/bin/env bash
# The game under a compositor that presents at a refresh rate, as most desktops do:
# weston (its X11 back-end, the pixman renderer) in a private Xvfb, the game a Wayland
# client on its title screen. For each rate asked for:
#   - what weston makes of it: weston.ini's [output] mode=WxH@RATE, read back as the
#     refresh its wl_output advertises (weston-info) and as the repaints it really makes.
#     The X11 back-end has no display clock: it ends a repaint 10 ms after posting it
#     and starts the next one the repaint window (7 ms) before the advertised refresh
#     period is over, about 20 ms apart. RATE/WINDOW sets [core] repaint-window=WINDOW:
#     60/10 brings its repaints to about 16.7 ms apart, the nearest it comes to a 60 Hz
#     display;
#   - in the game's own loop (bench/frame_probe.c preloaded): game frames a second (the
#     main loop's passes), frame starts on the 17/17/16 rhythm, presents (swap calls and
#     swap returns) within 1 ms of 16.67 ms, how long a swap takes;
#   - on the screen: weston's timeline (weston --debug, read with weston-debug) notes
#     every commit of the game's surface, every repaint that takes it in and each
#     repaint's presentation time, the one weston gives presentation-time clients. A
#     game frame committed and replaced by the next before a repaint took it in was
#     skipped: never shown. A frame that stayed on the screen for 1.5 refresh periods or
#     more (the advertised refresh) was shown again for each period past the first.
#
#   bash bench/compositor.sh [BUILD_DIR] [SECONDS] [RATE[/WINDOW]...]
#                                        (default: build, 60 s, 60 60/10 144)
#
# Prints the figures, then one line per case for run_all.sh:
#   "compositor RATE[/WINDOW] ADVERTISED REPAINTS/s GAME_FPS STARTS_ON% CALLS_NEAR% RETURNS_NEAR%
#    SWAP_P50 SCREEN_NEAR% SKIPPED/min SHOWN_AGAIN/min" (a rate whose advertised refresh was
#   measured already gives "compositor RATE ADVERTISED same").
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
seconds=${2:-60}
shift $(($# > 2 ? 2 : $#))
[ $# -gt 0 ] || set -- 60 60/10 144
for tool in Xvfb weston weston-debug weston-info xdotool; do
  command -v "$tool" >/dev/null || { echo "compositor.sh: $tool is not installed (tools/setup.sh test)" >&2; exit 1; }
done
for file in vorlank bench/vorlank_frame_probe.so data; do
  [ -e "$build/$file" ] || { echo "compositor.sh: $build/$file is missing (build the benchmarks target)" >&2; exit 1; }
done
# shellcheck source=pacing.sh
source "$root/bench/pacing.sh"

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorlank-compositor.XXXXXX")
results="$build/bench-results"
mkdir -p "$results"
xvfb_pid=
weston_pid=
game_pid=
timeline_pid=
stop() {
  if [ -n "$1" ] && kill -0 "$1" 2>/dev/null; then kill "$1" 2>/dev/null || true; wait "$1" 2>/dev/null || true; fi
}
cleanup() {
  stop "$timeline_pid"
  stop "$game_pid"
  stop "$weston_pid"
  stop "$xvfb_pid"
  rm -rf "$scratch"
}
trap cleanup EXIT

# shellcheck source=xvfb.sh
source "$root/bench/xvfb.sh"
start_private_xvfb "$scratch"
width=800
height=600
socket=vorlank-bench
runtime="$scratch/wayland"
mkdir -m 700 "$runtime"
ln -s "$build/data" "$scratch/data"
wayland() { env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" "$@"; }

start_weston() {  # RATE [WINDOW]
  cat >"$scratch/weston.ini" <<EOF
[core]
idle-time=0
${2:+repaint-window=$2}
[shell]
panel-position=none
[output]
name=X1
mode=${width}x${height}@$1
EOF
  rm -f "$runtime/$socket" "$runtime/$socket.lock"
  XDG_RUNTIME_DIR="$runtime" weston --config="$scratch/weston.ini" --debug --backend=x11-backend.so --use-pixman \
    --socket="$socket" >"$scratch/weston.log" 2>&1 &
  weston_pid=$!
  for _ in $(seq 400); do
    [ -S "$runtime/$socket" ] && grep -q weston-desktop-shell "$scratch/weston.log" && break
    kill -0 "$weston_pid" 2>/dev/null || { echo "weston did not start: $(cat "$scratch/weston.log")" >&2; exit 1; }
    sleep 0.05
  done
  # Weston takes X input from the pointer's first entry into its window on: out and in.
  xdotool mousemove $((width + 10)) $((height + 10))
  sleep 0.2
  xdotool mousemove $((width / 2)) $((height / 2))
}

# The first output's advertised refresh in Hz, as a client reads it.
advertised_refresh() {
  wayland timeout 5 weston-info 2>/dev/null | awk '/interface: .wl_output/ { out = 1 } out && /refresh:/ {
    for (i = 1; i < NF; ++i) if ($i == "refresh:") { print $(i + 1) + 0; exit } }'
}

# Reads the timeline: prints "repaints/s new-frames/s screen-near% skipped/min shown-again/min
# commits" for the game's surface ('Vorlank') and the output that shows it.
read_timeline() {
  awk -v period_ms="$(awk -v hz="$2" 'BEGIN { print 1000 / hz }')" '
    function field(name,   at, text) {
      if (!match($0, "\"" name "\":[0-9]+")) return -1
      text = substr($0, RSTART, RLENGTH); sub(/.*:/, "", text); return text + 0
    }
    function stamp(name,   text) {
      if (!match($0, "\"" name "\":\\[[0-9]+, *[0-9]+\\]")) return -1
      text = substr($0, RSTART, RLENGTH); sub(/.*\[/, "", text); split(text, part, /, */)
      return part[1] + part[2] / 1e9
    }
    /"type":"weston_surface"/ && /'"'"'Vorlank'"'"'/ { game = field("id"); next }
    /"N":"core_commit_damage"/ && field("ws") == game { ++pending; ++commits; next }
    /"N":"core_flush_damage"/ && field("ws") == game {
      if (pending > 0) { skipped += pending - 1; taken = 1; output = field("wo") }
      pending = 0; next
    }
    /"N":"core_repaint_finished"/ && field("wo") == output {
      t = stamp("vblank_monotonic")
      if (repaints++ == 0) first_repaint = t
      last_repaint = t
      if (taken) shown[n++] = t * 1000
      taken = 0
    }
    END {
      if (n < 2) { print "0 0 0 0 0", commits + 0; exit }
      span = (shown[n - 1] - shown[0]) / 1000
      for (i = 1; i < n; ++i) {
        d = shown[i] - shown[i - 1]
        if (d >= 1000 / 60 - 1 && d <= 1000 / 60 + 1) ++near
        k = int(d / period_ms + 0.5)
        if (k >= 2) again += k - 1
      }
      printf "%.2f %.2f %.2f %.1f %.1f %d\n", (repaints - 1) / (last_repaint - first_repaint), (n - 1) / span,
        100 * near / (n - 1), 60 * skipped / span, 60 * again / span, commits
    }' "$1"
}

measured=()
lines=()
for case in "$@"; do
  rate=${case%/*}
  window=${case#"$rate"}
  window=${window#/}
  echo "== weston asked for ${width}x${height}@$rate${window:+, repaint window $window ms}"
  start_weston "$rate" "$window"
  rate=${case/\//-}  # names its files
  advertised=$(advertised_refresh || true)
  echo "weston's output advertises a refresh of ${advertised:-nothing} Hz ($(grep -o 'x11 output [0-9x]*' "$scratch/weston.log" || echo 'no x11 output'))"
  if [ -z "$advertised" ]; then echo "compositor.sh: no refresh read from weston-info" >&2; exit 1; fi
  if [[ " ${measured[*]} " == *" $advertised/$window "* ]]; then
    echo "the same output as measured already: not measured again"
    lines+=("compositor $case $advertised same")
    stop "$weston_pid"
    weston_pid=
    continue
  fi
  measured+=("$advertised/$window")
  probe="$scratch/probe-$rate.txt"
  (cd "$scratch" && HOME="$scratch/home" SDL_AUDIODRIVER=dummy LD_PRELOAD="$build/bench/vorlank_frame_probe.so" \
     VORLANK_PROBE_OUT="$probe" exec env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" \
     "$build/vorlank" </dev/null >"$scratch/game-$rate.log" 2>&1) &
  game_pid=$!
  for _ in $(seq 400); do grep -q '^present ' "$probe" 2>/dev/null && break; sleep 0.05; done
  grep -q '^present ' "$probe" || { echo "the game did not present under weston: $(cat "$scratch/game-$rate.log")" >&2; exit 1; }
  sleep 1  # the question reads keys from its first frames on
  xdotool key n
  sleep 6  # the logo, then the title
  wayland weston-debug timeline >"$scratch/timeline-$rate.txt" 2>/dev/null &
  timeline_pid=$!
  first_line=$(wc -l <"$probe")
  sleep "$seconds"
  last_line=$(wc -l <"$probe")
  stop "$timeline_pid"
  timeline_pid=
  xwd -root -silent >"$results/compositor-$rate.xwd" 2>/dev/null || true  # to see the scene measured
  stop "$game_pid"
  game_pid=
  stop "$weston_pid"
  weston_pid=
  cp "$probe" "$results/compositor-probe-$rate.txt"
  cp "$scratch/timeline-$rate.txt" "$results/compositor-timeline-$rate.txt"

  read -r starts starts_on _ < <(probe_times "$probe" "$first_line" "$last_line" frame_start | pacing)
  fps=$(probe_times "$probe" "$first_line" "$last_line" frame_start |
        awk 'NR == 1 { a = $1 } { b = $1; ++n } END { if (n > 1) printf "%.2f", (n - 1) / (b - a); else print 0 }')
  read -r _ _ calls_near < <(probe_times "$probe" "$first_line" "$last_line" swap_call | pacing)
  read -r _ _ returns_near < <(probe_times "$probe" "$first_line" "$last_line" present | pacing)
  read -r swap_p50 swap_p95 < <(probe_times "$probe" "$first_line" "$last_line" swap_took_ms | median_p95)
  read -r repaints new_frames screen_near skipped again commits < <(read_timeline "$scratch/timeline-$rate.txt" "$advertised")
  echo "game: $fps frames a second ($starts frame starts, $starts_on % on the 17/17/16 rhythm); presents:" \
    "swap calls $calls_near %, swap returns $returns_near % within 1 ms of 16.67 ms; a swap takes $swap_p50 ms" \
    "(median), $swap_p95 ms (95th percentile)"
  echo "screen: weston repaints $repaints times a second; $commits game frames committed, $new_frames a second" \
    "reach the screen, $screen_near % of them 16.67 ms (within 1 ms) after the one before;" \
    "$skipped a minute never shown, $again a minute shown again"
  lines+=("compositor $case $advertised $repaints $fps $starts_on $calls_near $returns_near $swap_p50 $screen_near $skipped $again")
done
printf '%s\n' "${lines[@]}"
