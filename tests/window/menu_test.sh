#!/usr/bin/env bash
# The title menu in the game's window (the scripted build: the real start-up, loop and
# backend): the title's sky shows, Z opens the menu, Up moves the cursor from EASY to the
# ranking entry, Z confirms it, the ranking page shows the default tables, and Z leads
# back through the logo to the title. The pictures of each step are kept in the scratch
# directory (VK_KEEP_SCRATCH=1).
#   menu_test.sh SCRIPTED_BINARY DATA_DIR IMAGE_TOOL
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

binary=$1
data=$2
image_tool=$3
VK_DATA=$data
VK_IMAGE_TOOL=$image_tool

SKY="159 207 255"
WHITE="255 255 255"
# Logical (160, 30): sky between the frame border and the clouds.
SKY_POINT="160 30"
# Logical points on the ranking's background, clear of the text. The page is tiled with
# the 80x64 texel rectangle at (80, 32) of img_select.
PAGE_POINTS=("40 60" "20 220" "310 120")
# Frames from the start. The logo ends in frame 140 and the title's wipe is open 20
# frames later. The menu is fully raised four frames after Z; each confirmation closes
# the wipe in 20 frames and the next scene opens it in 20; the logo's white holds from
# its 80th frame to its 124th.
TITLE_FRAME=200
OPEN_FRAME=201
UP_FRAME=207
MENU_FRAME=212
CONFIRM_FRAME=213
RANKING_FRAME=270
LEAVE_FRAME=274
LOGO_FRAME=400  # the logo's 106th frame
BACK_FRAME=470
# The menu's rows are 28 apart from EASY's cursor at (96, 110); the ranking entry is the
# fourth.
EASY_CURSOR="96 110"
RANKING_CURSOR="96 194"

[ -d "$data" ] || vk_fail "no data directory at '$data'"
[ -x "$image_tool" ] || vk_fail "no image tool at '$image_tool' (build vorlank-image)"

vk_setup

# The page colours come from the picture itself, so the test follows the art.
page_colour() {
  local lx ly
  read -r lx ly <<<"$1"
  vk_pixel "$(vk_sheet_png img_select)" $((80 + lx % 80)) $((32 + ly % 64))
}
first_page=$(page_colour "${PAGE_POINTS[0]}")
vk_log "ranking page colour at (${PAGE_POINTS[0]}): $first_page"
vk_colour_near "$first_page" "$SKY" && vk_fail "the page colour cannot be told from the sky"

# Each press is one frame of the button held, then let go.
{
  echo "vorlank-script 1"
  echo "$((OPEN_FRAME - 1)) -  # the logo, then the title"
  echo "1 J  # the menu"
  echo "$((UP_FRAME - OPEN_FRAME - 1)) -"
  echo "1 U  # EASY -> the ranking entry"
  echo "$((CONFIRM_FRAME - UP_FRAME - 1)) -"
  echo "1 J  # the ranking"
  echo "$((LEAVE_FRAME - CONFIRM_FRAME - 1)) -"
  echo "1 J  # back through the logo"
  echo "$((BACK_FRAME - LEAVE_FRAME)) -"
} >"$VK_SCRATCH/menu.script"
shots="$VK_SCRATCH/shots"
mkdir -p "$shots"
vk_start_xvfb
vk_run_scripted "$binary" "$data" "$VK_SCRATCH/menu.script" --shot "$TITLE_FRAME" "$shots/title.png" \
  --shot "$MENU_FRAME" "$shots/menu.png" --shot "$RANKING_FRAME" "$shots/ranking.png" \
  --shot "$LOGO_FRAME" "$shots/logo.png" --shot "$BACK_FRAME" "$shots/back.png"
[ "$VK_GAME_STATUS" -eq 0 ] || vk_fail "the scripted run ended with status $VK_GAME_STATUS"
for name in title menu ranking logo back; do vk_logical "$shots/$name.png" "$shots/$name.logical.png"; done

sky_shown() { vk_colour_near "$(vk_pixel "$1" $SKY_POINT)" "$SKY"; }

vk_check_no_wipe "$shots/title.logical.png"
sky_shown "$shots/title.logical.png" || vk_fail "the title's sky did not show in frame $TITLE_FRAME"
vk_log "title shown"

vk_expect_sprite "menu cursor on the ranking entry" "$shots/menu.logical.png" img_select 80 200 16 16 $RANKING_CURSOR
vk_expect_no_sprite "menu cursor on EASY after Up" "$shots/menu.logical.png" img_select 80 200 16 16 $EASY_CURSOR
vk_log "the cursor moved up from EASY to the ranking entry"

ranking="$shots/ranking.logical.png"
for point in "${PAGE_POINTS[@]}"; do
  seen=$(vk_pixel "$ranking" $point)
  expected=$(page_colour "$point")
  vk_colour_near "$seen" "$expected" || vk_fail "the ranking page shows ($seen) at logical ($point), not its colour ($expected)"
done
sky_shown "$ranking" && vk_fail "the sky still shows on the ranking page"
# Every table holds the defaults on a fresh save: 3000 at the top.
row=0
for label in EASY NORMAL HARD; do
  vk_expect_text "$ranking" 8 $((4 + 80 * row)) "$WHITE" "$label"
  vk_expect_text "$ranking" 128 $((4 + 80 * row)) "$WHITE" "1 00003000"
  row=$((row + 1))
done
# Each row steps 8 right and 24 down.
vk_expect_text "$ranking" 144 52 "$WHITE" "3 00001000"
vk_log "ranking shown"

vk_colour_near "$(vk_pixel "$shots/logo.logical.png" 20 20)" "$WHITE" || vk_fail "the ranking did not lead to the logo"
vk_expect_sprite "the logo" "$shots/logo.logical.png" img_quorvel 0 0 128 42 96 99
vk_check_no_wipe "$shots/back.logical.png"
sky_shown "$shots/back.logical.png" || vk_fail "the logo did not lead back to the title"
[ "$(vk_state scene)" = title ] || vk_fail "the run ended in the $(vk_state scene) scene, not the title"
# The cursor is the difficulty; the ranking entry is -1 and stays chosen.
[ "$(vk_state difficulty)" = -1 ] || vk_fail "the menu's cursor ended on $(vk_state difficulty), not the ranking entry"
vk_log "back on the title"

vk_log "PASS"
[ -z "${VK_KEEP_SCRATCH:-}" ] || vk_log "pictures kept in $shots"
