#!/usr/bin/env bash
# The game never outlives its display, and SIGTERM or SIGINT always end it:
#   display_lost_test.sh GAME DATA STAGE_COMPILER lost title|play|results
#       the X server killed under the game: it ends within 2 s with status 1, one line
#       saying why, and the save as it was
#   display_lost_test.sh GAME DATA STAGE_COMPILER signal TERM|INT
#       the X server stopped in play, the game signalled: it ends within 2 s, status 1
#   display_lost_test.sh GAME DATA STAGE_COMPILER silent
#       a display that accepts the connection and never answers: the game gives up
#       within a few seconds with one line and status 1
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

binary=$1
data=$2
stage_compiler=$3
mode=$4
what=${5:-}
END_SECONDS=2
SILENT_LIMIT_SECONDS=10

[ -d "$data" ] || vk_fail "no data directory at '$data'"
vk_setup

save_state() { stat -c '%i %Y %s' "$VK_GAME_DIR/save" 2>/dev/null; md5sum <"$VK_GAME_DIR/save" 2>/dev/null; }

# Ends within END_SECONDS of $1 (a time from vk_now) with status 1.
expect_end() {
  local started=$1 ended
  vk_wait_exit $((END_SECONDS + 3))
  ended=$(vk_now)
  [ "$VK_GAME_STATUS" -eq 1 ] || vk_fail "$mode $what: status $VK_GAME_STATUS, not 1"
  awk -v a="$started" -v b="$ended" -v s="$END_SECONDS" 'BEGIN { exit !(b - a <= s) }' ||
    vk_fail "$mode $what: the game took $(awk -v a="$started" -v b="$ended" 'BEGIN { print b - a }') s to end"
  vk_log "$mode $what: ended after $(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.2f", b - a }') s"
}

start_playing() {  # data: the game on the title, past the question
  vk_start_xvfb
  vk_start_game "$binary" "$1"
  vk_answer_question no key
  vk_wait_game_pixel 320 60 "$SKY_COLOUR" "$VK_START_SECONDS" || vk_fail "the title did not show"
}
SKY_COLOUR="159 207 255"
bright() { local r g b; read -r r g b <<<"$1"; [ "$r" -gt 200 ] && [ "$g" -gt 200 ] && [ "$b" -gt 200 ]; }

# Pixels of the window rectangle W H X Y in the score tables' blue (0, 0, 191), which no
# scene but play's HUD and the results page draws: a game is somewhere once its text shows.
table_blue_pixels() {
  vk_window_shot "$VK_SCRATCH/latest.png" 2>/dev/null || { echo 0; return; }
  convert "$VK_SCRATCH/latest.png" -crop "$1x$2+$3+$4" +repage -fx 'r < 0.1 && g < 0.1 && b > 0.4 ? 1 : 0' \
    -format '%[fx:int(mean*w*h)]' info:
}
# Waits until play shows its HUD: the score at logical (192, 216).
wait_for_play() {
  local end
  end=$(vk_deadline "$VK_START_SECONDS")
  until [ "$(table_blue_pixels 256 48 384 432)" -ge "$MIN_TEXT_PIXELS" ]; do
    vk_before "$end" || vk_fail "$mode $what: the run's HUD did not show"
    sleep 0.05
  done
  vk_log "in play"
}
MIN_TEXT_PIXELS=160

case "$mode" in
  lost)
    case "$what" in
      title) start_playing "$data" ;;
      play)
        start_playing "$data"
        vk_press_keys z z  # the menu, then EASY
        wait_for_play
        ;;
      results)
        # Three stages that clear on their own lead to the results page.
        fixture_data="$VK_SCRATCH/fixture-data"
        mkdir -p "$fixture_data"
        for file in "$data"/*; do ln -s "$file" "$fixture_data/"; done
        "$stage_compiler" build "$here/fixtures/quick_clear.stage" "$VK_SCRATCH/quick_clear" >"$VK_SCRATCH/stagec.log" 2>&1 ||
          vk_fail "the fixture stage does not compile: $(cat "$VK_SCRATCH/stagec.log")"
        for n in 00 01 02; do rm "$fixture_data/stg_$n" && cp "$VK_SCRATCH/quick_clear" "$fixture_data/stg_$n"; done
        start_playing "$fixture_data"
        vk_press_keys z
        sleep 0.3
        vk_press_keys z
        # The results page slides in under a white flash after the three stages, each about
        # 3 s. It has come to rest once the table's lower rows show in their blue through
        # no flash, on the page, which is light where the stages show the sky.
        end=$(vk_deadline 40)
        until [ "$(table_blue_pixels 336 96 272 216)" -ge "$MIN_TEXT_PIXELS" ] && bright "$(vk_pixel "$VK_SCRATCH/latest.png" 40 40)"; do
          vk_before "$end" || vk_fail "the results page did not come"
          sleep 0.05
        done
        vk_log "on the results page"
        ;;
      *) vk_fail "lost: title, play or results, not '$what'" ;;
    esac
    before=$(save_state)
    kill -KILL "$VK_XVFB_PID"
    started=$(vk_now)
    wait "$VK_XVFB_PID" 2>/dev/null
    VK_XVFB_PID=
    expect_end "$started"
    lines=$(wc -l <"$VK_SCRATCH/game.log")
    grep -q '^vorlank: the connection to the display was lost$' "$VK_SCRATCH/game.log" && [ "$lines" -le 2 ] ||
      vk_fail "lost $what: the game said: $(cat "$VK_SCRATCH/game.log")"
    [ "$(save_state)" = "$before" ] || vk_fail "lost $what: the save was touched"
    ;;
  signal)
    [ "$what" = TERM ] || [ "$what" = INT ] || vk_fail "signal: TERM or INT, not '$what'"
    start_playing "$data"
    vk_press_keys z z
    wait_for_play
    before=$(save_state)
    kill -STOP "$VK_XVFB_PID"
    sleep 1  # the game is blocked on the server by now
    kill "-$what" "$VK_GAME_PID"
    started=$(vk_now)
    expect_end "$started"
    kill -CONT "$VK_XVFB_PID"
    [ "$(save_state)" = "$before" ] || vk_fail "signal $what: the save changed"
    ;;
  silent)
    # A server socket that takes connections and never says a word.
    display=$(( $$ % 800 + 900 ))
    socket="/tmp/.X11-unix/X$display"
    [ -e "$socket" ] && vk_fail "display :$display is taken"
    mkdir -p /tmp/.X11-unix
    python3 -c '
import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(8)
held = []
while True:
    held.append(s.accept()[0])
' "$socket" &
    listener=$!
    trap 'kill $listener 2>/dev/null; rm -f "$socket"; vk_cleanup' EXIT
    for _ in $(seq 50); do [ -S "$socket" ] && break; sleep 0.1; done
    VK_GAME_DIR="$VK_SCRATCH/game"
    mkdir -p "$VK_GAME_DIR"
    ln -s "$data" "$VK_GAME_DIR/data"
    started=$(vk_now)
    (cd "$VK_GAME_DIR" && exec env -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER DISPLAY=":$display" SDL_AUDIODRIVER=dummy \
      XDG_CONFIG_HOME="$VK_SCRATCH/config" timeout "$SILENT_LIMIT_SECONDS" "$binary" </dev/null >"$VK_SCRATCH/game.log" 2>&1)
    status=$?
    ended=$(vk_now)
    [ "$status" -eq 1 ] || vk_fail "silent display: status $status, not 1 (124: still waiting after $SILENT_LIMIT_SECONDS s)"
    grep -q '^vorlank: the display did not answer; giving up$' "$VK_SCRATCH/game.log" ||
      vk_fail "silent display: the game said: $(cat "$VK_SCRATCH/game.log")"
    vk_log "silent display: gave up after $(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.2f", b - a }') s"
    ;;
  *) vk_fail "mode: lost, signal or silent, not '$mode'" ;;
esac
vk_log "PASS"
