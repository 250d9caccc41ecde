#!/usr/bin/env bash
# Figures of the browser build (made by tools/setup.sh web or test): the page's download,
# raw and as a web server would send it gzipped, then, in headless Chromium with WebGL in
# software (SwiftShader), the time to the first frame and the title screen's frame rate
# and the CPU of the browser's whole process tree. Nothing is asserted.
#   bash bench/web_bench.sh [BUILD_DIR]   (default: build; the web build beside it in build-web)
# VORLANK_BENCH_TITLE_SECONDS sets the title measurement (default 20 s).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath -m "${1:-$root/build}")
web="$root/build-web"
[ -f "$web/vorlank.wasm" ] || { echo "web_bench: no browser build in $web (bash tools/setup.sh web)" >&2; exit 1; }
[ -d "$root/tests/web/node_modules/puppeteer-core" ] || { echo "web_bench: npm ci in tests/web first" >&2; exit 1; }
echo "load average at start: $(cut -d' ' -f1-3 /proc/loadavg)"
total_raw=0
total_gzip=0
for file in index.html vorlank.js vorlank.wasm vorlank.data; do
  raw=$(stat -c %s "$web/$file")
  gzipped=$(gzip -9c "$web/$file" | wc -c)
  total_raw=$((total_raw + raw))
  total_gzip=$((total_gzip + gzipped))
  printf 'figure: %-13s %9d bytes, gzip -9 %9d bytes\n' "$file" "$raw" "$gzipped"
done
printf 'figure: %-13s %9d bytes, gzip -9 %9d bytes\n' "the page" "$total_raw" "$total_gzip"
VORLANK_WEB_PART=bench node "$root/tests/web/web_test.mjs" "$web" "$build/tools/runner/vorlank-run" \
  "$build/data" "$root/assets/replays" "$root/docs/screenshots/title.png" /dev/null | grep -v '^all passed'
echo "load average at end: $(cut -d' ' -f1-3 /proc/loadavg)"
