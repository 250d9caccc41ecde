#!/usr/bin/env bash
# Runs every fuzz target of the sanitizer build (made first if it is missing) for a while, seeded from the real data files and the stage sources.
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

[ -x "$build/fuzz/fuzz_image" ] || bash "$(dirname "$0")/build_sanitized.sh" "$source" "$build"

corpora="$build/corpora"
mkdir -p "$corpora"
seed() {  # seed TARGET FILES...
  local dir="$corpora/$1"; shift
  mkdir -p "$dir"
  for f in "$@"; do [ -f "$f" ] && cp -n "$f" "$dir/" || true; done
}
seed fuzz_image "$data"/img_*
seed fuzz_bmp "$data"/icon.bmp
seed fuzz_save "$source"/fuzz/regressions/save/* 
seed fuzz_stage "$data"/stg_*
seed fuzz_stage_text "$source"/assets/stages/*.stage

status=0
pids=()
for target in fuzz_image fuzz_bmp fuzz_save fuzz_stage fuzz_stage_text; do
  [ -z "$only" ] || [ "$only" = "$target" ] || continue
  regressions="$source/fuzz/regressions/${target#fuzz_}"
  extra=()
  [ -d "$regressions" ] && extra+=("$regressions")
  max_len=65536
  [ "$target" = fuzz_stage ] && max_len=21700
  (
    cd "$build"
    "./fuzz/$target" -max_total_time="$seconds" -max_len="$max_len" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/$target-" "$corpora/$target" "${extra[@]}" \
      >"$build/$target.log" 2>&1
  ) &
  pids+=("$!:$target")
done
for entry in "${pids[@]}"; do
  pid=${entry%%:*} target=${entry#*:}
  if wait "$pid"; then
    runs=$(grep -E 'stat::number_of_executed_units' "$build/$target.log" | awk '{print $2}')
    echo "$target: no finding, $runs executions in ${seconds}s"
  else
    echo "$target: FINDING (log $build/$target.log)"; tail -n 40 "$build/$target.log"; status=1
  fi
done
exit $status
