#!/usr/bin/env bash
# The browser build in headless Chromium (web_test.mjs), with the desktop build's picture
# of the start-up question taken under Xvfb to compare the page's canvas with.
#   web_test.sh ASKED WEB_BUILD_DIR GAME RUNNER DATA_DIR REPLAY_DIR TITLE_PNG
# ASKED is ON when the configure asked for the browser build (VORLANK_WEB): then anything
# missing is a failure. Otherwise a missing web build, Chromium or puppeteer-core skips the
# test (exit status 77), saying what is missing.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
asked=$1 web=$2 game=$3 runner=$4 data=$5 replays=$6 title=$7
chromium=${VORLANK_CHROMIUM:-/usr/bin/chromium}

missing=()
[ -f "$web/vorlank.wasm" ] && [ -f "$web/index.html" ] || missing+=("the web build in $web (tools/setup.sh web)")
[ -x "$chromium" ] || missing+=("chromium")
command -v node >/dev/null || missing+=("node")
[ -d "$here/node_modules/puppeteer-core" ] || missing+=("puppeteer-core (npm ci in tests/web)")
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$asked" = ON ]; then
    echo "FAIL: missing ${missing[*]}" >&2
    exit 1
  fi
  echo "SKIP: the browser test needs ${missing[*]}"
  exit 77
fi

# shellcheck source=../window/lib.sh
source "$here/../window/lib.sh"
vk_setup
vk_start_xvfb
vk_start_game "$game" "$data"
vk_wait_question
vk_window_shot "$VK_SCRATCH/question.png" || vk_fail "no picture of the desktop question"
vk_log "desktop question taken"
vk_cleanup_game() { kill "$VK_GAME_PID" 2>/dev/null; wait "$VK_GAME_PID" 2>/dev/null; VK_GAME_PID=; }
vk_cleanup_game
[ -n "${VORLANK_WEB_SHOTS:-}" ] && cp "$VK_SCRATCH/question.png" "$VORLANK_WEB_SHOTS/desktop-question.png"

VORLANK_CHROMIUM=$chromium node "$here/web_test.mjs" "$web" "$runner" "$data" "$replays" "$title" \
  "$VK_SCRATCH/question.png"
