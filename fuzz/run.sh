#!/usr/bin/env bash
# Runs every fuzz target of the sanitizer build (made first if it is missing) for a while,
# all at once, seeded from the real data files, the stage sources, fuzz/seeds and the far
# stages of fuzz_stage_seeds, with the inputs of fuzz/regressions replayed first. Prints
# executions, time and corpus size. Paths may be relative to the current directory.
#   fuzz/run.sh --seconds 30 --build DIR --data DATA_DIR --source SOURCE_DIR [--only TARGET]
set -euo pipefail
seconds=30 build= data= source= only=
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds) seconds=$2; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --data) data=$2; shift 2 ;;
    --source) source=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    *) echo "run.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -n "$build" ] && [ -n "$data" ] && [ -n "$source" ] || { echo "run.sh: --build, --data and --source are needed" >&2; exit 2; }
# Every path is made absolute here, before anything changes directory (the build
# directory may not exist yet, so this does not ask it to).
absolute() { case "$1" in /*) echo "$1" ;; *) echo "$PWD/$1" ;; esac; }
build=$(absolute "$build") data=$(absolute "$data") source=$(absolute "$source")
here=$(cd "$(dirname "$0")" && pwd)
for dir in "$data" "$source/fuzz"; do
  [ -d "$dir" ] || { echo "run.sh: no directory $dir" >&2; exit 2; }
done

[ -x "$build/fuzz/fuzz_image" ] || bash "$here/build_sanitized.sh" "$source" "$build"

corpora="$build/corpora"
mkdir -p "$corpora"
seed() {  # seed TARGET FILES...
  local dir="$corpora/$1"; shift
  mkdir -p "$dir"
  for f in "$@"; do [ -f "$f" ] && cp -n "$f" "$dir/" || true; done
}
seed image "$data"/img_*
seed bmp "$data"/icon.bmp
seed save "$source"/fuzz/seeds/save/*
seed stage "$data"/stg_*
seed stage_long "$data"/stg_*
# Stages with events at the ends of the int32 range: all for the short target, a few for
# the long one, whose every input plays three seconds.
mkdir -p "$corpora/stage" "$corpora/stage_long"
"$build/fuzz/fuzz_stage_seeds" "$corpora/stage"
"$build/fuzz/fuzz_stage_seeds" "$corpora/stage_long" 24
seed stage_text "$source"/assets/stages/*.stage
seed controls "$source"/fuzz/seeds/controls/*
# The icon again in the other uncompressed layouts the importer reads.
if command -v convert >/dev/null && [ -f "$data/icon.bmp" ]; then
  for layout in "1 -monochrome" "4 -colors 16" "8 -colors 256" "24" "32"; do
    set -- $layout
    depth=$1; shift
    out="$corpora/bmp/icon_$depth.bmp"
    [ -f "$out" ] || convert "$data/icon.bmp" "$@" -compress none -define bmp:format=bmp3 \
      "$( [ "$depth" = 32 ] && echo BMP || echo BMP3 ):$out" 2>/dev/null || true
  done
fi

max_len_of() {
  case "$1" in
    image) echo 80000 ;;     # the largest palette image of the game is 77584 bytes
    stage|stage_long) echo 21700 ;;  # a stage is 21624 bytes, then the start
    save) echo 2200 ;;       # a save is 1072 bytes
    controls) echo 4096 ;;   # a player's controls file is a few hundred bytes
    *) echo 65536 ;;
  esac
}

# The targets' scratch directories go here, not to /tmp, and are removed afterwards
# (a target stopped by a finding cannot clean up after itself).
export TMPDIR="$build/fuzz-scratch"
rm -rf "$TMPDIR" && mkdir -p "$TMPDIR"

status=0
pids=()
for target in image bmp save stage stage_long stage_text controls; do
  [ -z "$only" ] || [ "$only" = "$target" ] || continue
  regressions="$source/fuzz/regressions/$target"
  extra=()
  [ -d "$regressions" ] && extra+=("$regressions")
  (
    cd "$build"
    ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=0} "./fuzz/fuzz_$target" -max_total_time="$seconds" \
      -max_len="$(max_len_of "$target")" -timeout=20 -rss_limit_mb=2048 -print_final_stats=1 \
      -artifact_prefix="$build/fuzz_$target-" "$corpora/$target" "${extra[@]}" >"$build/fuzz_$target.log" 2>&1
  ) &
  pids+=("$!:$target")
done
for entry in "${pids[@]}"; do
  pid=${entry%%:*} target=${entry#*:}
  if wait "$pid"; then
    runs=$(awk '/stat::number_of_executed_units/ {print $2}' "$build/fuzz_$target.log")
    time=$(awk '/stat::average_exec_per_sec/ {print $2}' "$build/fuzz_$target.log")
    units=$(find "$corpora/$target" -type f | wc -l)
    echo "fuzz_$target: no finding, $runs executions in ${seconds} s ($time per second), corpus $units files"
  else
    echo "fuzz_$target: FINDING (log $build/fuzz_$target.log)"; tail -n 40 "$build/fuzz_$target.log"; status=1
  fi
done
rm -rf "$TMPDIR"
exit $status
