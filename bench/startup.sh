#!/usr/bin/env bash
# Where the real game's start-up time goes: the game of each build directory given is
# started RUNS times (default 10) with Mesa's shader cache warm and as many times with
# an empty one, the builds' runs interleaved so that the machine's load falls on all of
# them alike, each run ending at its first frame that is not black. For every timed
# start-up call that bench/frame_probe.c notes before the first present, the medians of
# when it was first entered, when it last returned and the time spent in it; then a line
# "medians INDEX CACHE FIRST_PRESENT NOT_BLACK BUILD" (ms) for scripts.
#
#   bash bench/startup.sh [BUILD_DIR ...]      (default: build; RUNS=20 for more runs)
#
# Uses the DISPLAY it finds when VORLANK_BENCH_DISPLAY=inherit, else a private Xvfb.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -gt 0 ] || set -- "$root/build"
builds=()
for build in "$@"; do
  build=$(realpath -m "$build")
  for file in vorlank bench/vorlank_frame_probe.so data; do
    [ -e "$build/$file" ] || { echo "startup.sh: $build/$file is missing (build the benchmarks target)" >&2; exit 1; }
  done
  builds+=("$build")
done
runs=${RUNS:-10}

scratch=$(mktemp -d "${TMPDIR:-/tmp}/vorlank-startup.XXXXXX")
xvfb_pid=
cleanup() {
  if [ -n "$xvfb_pid" ] && kill -0 "$xvfb_pid" 2>/dev/null; then kill "$xvfb_pid"; wait "$xvfb_pid" 2>/dev/null || true; fi
  rm -rf "$scratch"
}
trap cleanup EXIT

if [ "${VORLANK_BENCH_DISPLAY:-}" != inherit ]; then
  # shellcheck source=xvfb.sh
  source "$root/bench/xvfb.sh"
  start_private_xvfb "$scratch"
fi
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}  # no sound card here; the mixer still loads every sound

# One start of a build's game to its first frame that is not black.
start_once() {  # build, output file, shader cache directory
  local game_dir
  game_dir="$scratch/game-$(basename "$1")-$RANDOM"
  mkdir -p "$game_dir" "$scratch/home"
  ln -s "$1/data" "$game_dir/data"
  (cd "$game_dir" && HOME="$scratch/home" MESA_SHADER_CACHE_DIR="$3" LD_PRELOAD="$1/bench/vorlank_frame_probe.so" \
     VORLANK_PROBE_OUT="$2" VORLANK_PROBE_EXIT_AFTER_VISIBLE_FRAME=1 VORLANK_PROBE_T0=$EPOCHREALTIME \
     exec "$1/vorlank" </dev/null >/dev/null 2>&1) || true
  rm -rf "$game_dir"
}

# Per run: "name first_entered last_returned total_inside calls" for every call noted,
# then the whole start-up.
per_run() {
  awk '$1 == "call" {
         name = ($3 == "main") ? $2 : $2 "(" $3 ")"
         if (!(name in first)) { first[name] = $4; order[n++] = name }
         last[name] = $5; inside[name] += $5 - $4; calls[name]++
       }
       $1 == "libraries_loaded_after_exec_ms" { libraries = $2 }
       $1 == "first_visible_present_after_exec_ms" { visible = $2 }
       END {
         printf "libraries_loaded %.3f %.3f 0 1\n", libraries, libraries
         for (i = 0; i < n; ++i) printf "%s %.3f %.3f %.3f %d\n", order[i], first[order[i]], last[order[i]], inside[order[i]], calls[order[i]]
         printf "first_frame_not_black %.3f %.3f 0 1\n", visible, visible
       }' "$1"
}

# The medians over the runs of one build and cache, in the order of the first run.
summary() {  # files...
  for file in "$@"; do per_run "$file"; done | awk '
    { if (!($1 in seen)) { seen[$1] = 1; order[n++] = $1 }
      k = count[$1]++; a[$1, k] = $2; b[$1, k] = $3; c[$1, k] = $4; d[$1] = $5 }
    function median(arr, name, m,   i, j, t, v) {
      for (i = 0; i < m; ++i) v[i] = arr[name, i]
      for (i = 1; i < m; ++i) for (j = i; j > 0 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
      return (m % 2) ? v[(m - 1) / 2] : (v[m / 2 - 1] + v[m / 2]) / 2
    }
    END {
      printf "  %-28s %9s %9s %9s %6s\n", "call (median, ms after exec)", "entered", "returned", "inside", "calls"
      for (i = 0; i < n; ++i) {
        name = order[i]; m = count[name]
        printf "  %-28s %9.1f %9.1f %9.1f %6d%s\n", name, median(a, name, m), median(b, name, m), median(c, name, m), d[name],
               (m < runs) ? sprintf("  (in %d runs)", m) : ""
      }
    }' runs="$#"
}

# One value of the probe's from each file, in ascending order, on one line.
probe_values() {  # name, files...
  local name=$1
  shift
  for file in "$@"; do awk -v what="$name" '$1 == what { printf "%.1f\n", $2 }' "$file"; done | sort -g | tr '\n' ' '
}
median() { tr ' ' '\n' | awk 'NF { v[n++] = $1 } END { if (n == 0) print "nan"; else if (n % 2) print v[(n - 1) / 2]; else print (v[n / 2 - 1] + v[n / 2]) / 2 }'; }

warm_caches=()
for index in "${!builds[@]}"; do
  warm_caches+=("$scratch/mesa-warm-$index")
  mkdir -p "${warm_caches[$index]}"
  start_once "${builds[$index]}" "$scratch/prime-$index.txt" "${warm_caches[$index]}"
done
echo "start-up of ${builds[*]}: $runs runs each, warm and empty shader cache, interleaved;" \
  "load average $(cut -d' ' -f1-3 /proc/loadavg)"
for run in $(seq "$runs"); do
  for index in "${!builds[@]}"; do
    start_once "${builds[$index]}" "$scratch/warm-$index-$run.txt" "${warm_caches[$index]}"
    empty=$(mktemp -d "$scratch/mesa-empty.XXXXXX")
    start_once "${builds[$index]}" "$scratch/empty-$index-$run.txt" "$empty"
    rm -rf "$empty"
  done
done
for index in "${!builds[@]}"; do
  for cache in warm empty; do
    files=("$scratch/$cache-$index-"*.txt)
    echo "== ${builds[$index]}, $cache shader cache"
    firsts=$(probe_values first_present_after_exec_ms "${files[@]}")
    visibles=$(probe_values first_visible_present_after_exec_ms "${files[@]}")
    echo "first present (ms): $firsts"
    echo "first frame not black (ms): $visibles"
    summary "${files[@]}"
    echo "medians $index $cache $(median <<<"$firsts") $(median <<<"$visibles") ${builds[$index]}"
  done
done
echo "load average at the end $(cut -d' ' -f1-3 /proc/loadavg)"
