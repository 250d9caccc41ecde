#!/usr/bin/env bash
# The title menu with real key presses under Xvfb: the title's sky shows, Z opens the
# menu, Up moves the cursor from EASY to the ranking entry, Z confirms it, the ranking
# page appears, and Z leads back through the logo to the title. The screenshots of the
# title and the ranking page are kept in the scratch directory (VK_KEEP_SCRATCH=1).
#   menu_test.sh GAME_BINARY DATA_DIR IMAGE_TOOL
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

binary=$1
data=$2
image_tool=$3

SKY="159 207 255"
WHITE="255 255 255"
# Window (320, 60) is logical (160, 30): sky between the frame border and the clouds.
SKY_POINT="320 60"
# Logical points on the ranking's background, clear of the text. The page is tiled with
# the 80x64 texel rectangle at (80, 32) of img_select; the window is the logical screen
# doubled.
PAGE_POINTS=("40 60" "20 220" "310 120")

[ -d "$data" ] || vk_fail "no data directory at '$data'"
[ -x "$image_tool" ] || vk_fail "no image tool at '$image_tool' (build vorlank-image)"

vk_setup

# The page colours come from the picture itself, so the test follows the art.
"$image_tool" topng "$data/img_select" "$VK_SCRATCH/select.png" --key >/dev/null ||
  vk_fail "img_select could not be converted"
page_colour() {
  local lx ly
  read -r lx ly <<<"$1"
  vk_pixel "$VK_SCRATCH/select.png" $((80 + lx % 80)) $((32 + ly % 64))
}
FIRST_PAGE=$(page_colour "${PAGE_POINTS[0]}")
vk_log "ranking page colour at (${PAGE_POINTS[0]}): $FIRST_PAGE"
vk_colour_near "$FIRST_PAGE" "$SKY" && vk_fail "the page colour cannot be told from the sky"

# One key held over several frames, so the once-a-frame sampling sees it.
press() {
  vk_key_down "$1"
  sleep "$VK_KEY_HOLD_SECONDS"
  vk_key_up "$1"
  sleep "$VK_KEY_HOLD_SECONDS"
}

vk_start_xvfb
vk_start_game "$binary" "$data"
vk_answer_question no
vk_wait_game_window

vk_wait_game_pixel $SKY_POINT "$SKY" "$VK_START_SECONDS" || vk_fail "the title's sky did not appear"
# The title's opening wipe takes 20 frames; let it finish before the picture.
sleep 0.5
read -r wx wy ww wh <<<"$(vk_window_geometry "$VK_WINDOW")"
vk_screenshot "$VK_SCRATCH/title.png"
seen=$(vk_pixel "$VK_SCRATCH/title.png" $((wx + 320)) $((wy + 60)))
vk_colour_near "$seen" "$SKY" || vk_fail "title screenshot shows ($seen) at the sky point"
vk_log "title shown, screenshot $VK_SCRATCH/title.png"

press z   # opens the menu
sleep 0.3
press Up  # EASY -> the ranking entry
press z   # confirms it
read -r lx ly <<<"${PAGE_POINTS[0]}"
vk_wait_game_pixel $((2 * lx)) $((2 * ly)) "$FIRST_PAGE" "$VK_START_SECONDS" || vk_fail "the ranking page did not appear"
# The opening wipe uncovers the page in bands: wait until every point shows it.
page_shown() {
  local point lx ly expected
  vk_screenshot "$VK_SCRATCH/ranking.png"
  for point in "${PAGE_POINTS[@]}"; do
    read -r lx ly <<<"$point"
    expected=$(page_colour "$point")
    seen=$(vk_pixel "$VK_SCRATCH/ranking.png" $((wx + 2 * lx)) $((wy + 2 * ly)))
    vk_colour_near "$seen" "$expected" || { failed_point=$point; return 1; }
  done
}
end=$(vk_deadline "$VK_START_SECONDS")
until page_shown; do
  vk_before "$end" || vk_fail "ranking screenshot shows ($seen) at logical ($failed_point), not the page's colour"
  sleep 0.05
done
seen=$(vk_pixel "$VK_SCRATCH/ranking.png" $((wx + 320)) $((wy + 60)))
vk_colour_near "$seen" "$SKY" && vk_fail "the sky still shows on the ranking page"
vk_log "ranking shown, screenshot $VK_SCRATCH/ranking.png"

press z   # back through the logo
vk_wait_game_pixel 40 40 "$WHITE" "$VK_START_SECONDS" || vk_fail "the ranking did not lead to the logo"
vk_wait_game_pixel $SKY_POINT "$SKY" "$VK_START_SECONDS" || vk_fail "the logo did not lead back to the title"
vk_log "back on the title"

vk_press_keys Escape
vk_wait_exit "$VK_START_SECONDS"
[ "$VK_GAME_STATUS" -eq 1 ] || vk_fail "exit status $VK_GAME_STATUS after Escape, not 1"
vk_log "PASS"
