#!/usr/bin/env bash
# Start-up of the real game under Xvfb: the question answered No gives a 640x480 window,
# the logo scene goes from black to white and hands over to the title, Escape ends the
# game with status 1, and the save file holds its 1072 bytes afterwards.
#   startup_test.sh GAME_BINARY with-data DATA_DIR
#   startup_test.sh GAME_BINARY no-data     (no data directory at all: it still runs)
#   startup_test.sh GAME_BINARY no-sound DATA_DIR   (no audio driver works: it runs silent)
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

binary=$1
mode=$2
data=${3:-}

BLACK="0 0 0"
WHITE="255 255 255"
SKY="159 207 255"
SAVE_SIZE=1072
# Window pixels outside the logo sprite (logical 96..224 x 99..141, doubled).
SAMPLES=("40 40" "600 40" "40 440" "600 440" "320 100")

case "$mode" in
  with-data) [ -d "$data" ] || vk_fail "no data directory at '$data'" ;;
  no-data) data= ;;
  no-sound)
    [ -d "$data" ] || vk_fail "no data directory at '$data'"
    VK_AUDIO_DRIVER=no-such-driver
    ;;
  *) vk_fail "mode is with-data, no-data or no-sound, not $mode" ;;
esac

vk_setup
vk_start_xvfb
vk_start_game "$binary" "$data"
vk_wait_game_window
read -r x y width height <<<"$(vk_window_geometry "$VK_WINDOW")"
[ "$width" -eq 640 ] && [ "$height" -eq 480 ] || vk_fail "window is ${width}x$height, not 640x480"
vk_answer_question no

# After the question the logo scene starts black and fades to a white screen; the white
# fill covers the whole window, so its quad was drawn in the winding the culling keeps.
vk_wait_game_pixel 40 40 "$BLACK" "$VK_START_SECONDS" || vk_fail "the logo scene did not start black"
vk_wait_game_pixel 40 40 "$WHITE" "$VK_START_SECONDS" || vk_fail "the logo scene did not fade to white"
# Judge the other points on the very screenshot that showed white: on a loaded machine a
# fresh screenshot per point can take long enough for the logo scene to have moved on.
white_shot="$VK_SCRATCH/white.png"
cp "$VK_SCRATCH/latest.png" "$white_shot"
for point in "${SAMPLES[@]}"; do
  read -r px py <<<"$point"
  seen=$(vk_pixel "$white_shot" "$px" "$py")
  vk_colour_near "$seen" "$WHITE" || vk_fail "pixel ($point) is ($seen) on the white logo screen"
done
vk_log "logo screen went from black to white"

# About 140 frames after the start the title's sky opens from black; window (320, 60)
# is logical (160, 30), between the title's frame border and its clouds.
vk_wait_game_pixel 320 60 "$SKY" "$VK_START_SECONDS" || vk_fail "the title scene's sky did not appear"
vk_log "title scene reached"

vk_press_keys Escape
vk_wait_exit "$VK_START_SECONDS"
[ "$VK_GAME_STATUS" -eq 1 ] || vk_fail "exit status $VK_GAME_STATUS after Escape, not 1"

[ -f "$VK_GAME_DIR/save" ] || vk_fail "no save file was written"
size=$(stat -c %s "$VK_GAME_DIR/save")
[ "$size" -eq "$SAVE_SIZE" ] || vk_fail "save file has $size bytes, not $SAVE_SIZE"
vk_log "PASS ($mode)"
