#!/usr/bin/env bash
# The README's pictures, taken from the game under Xvfb (the scripted build: the real
# start-up, loop and backend) at chosen frames: the title, the open menu and the first
# EASY stage with the real data, then the results page after a run through three tiny
# stages that clear on their own (tests/window/fixtures/quick_clear.stage).
# Each picture is checked against the palette sheets it is drawn from before it is kept:
# the title lettering and the prompt, the menu labels with HARD still locked, the HUD's
# hearts, gauge, score and difficulty, and the results table with the new best score.
#   screenshots_test.sh SCRIPTED_BINARY DATA_DIR IMAGE_TOOL STAGE_COMPILER [PICTURES_DIR]
# With PICTURES_DIR (docs/screenshots) the menu, stage and results pictures must equal
# the committed ones pixel for pixel: the one exact check of the desktop drawing, so a
# change that moves a pixel is seen, and an intended one brings new pictures with it.
# (title.png is the headless runner's painting, which the browser test compares with.)
# The 640x480 pictures land in the scratch directory's screenshots/ (VK_KEEP_SCRATCH=1
# keeps it); with VORLANK_SCREENSHOT_DIR set they are also copied there after a pass.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

# Absolute paths: the game runs in its own directory and the fixture data links back.
binary=$(readlink -f "$1")
data=$(readlink -f "$2")
image_tool=$(readlink -f "$3")
stage_compiler=$(readlink -f "$4")
pictures=${5:+$(readlink -f "$5")}
fixture="$here/fixtures/quick_clear.stage"
VK_DATA=$data
VK_IMAGE_TOOL=$image_tool

SKY="159 207 255"
WHITE="255 255 255"
TABLE_BLUE="0 0 191"
HIGHLIGHT_BLUE="0 95 191"
TIME_ORANGE="255 191 127"
DIFFICULTY_ORANGE="255 95 0"
# The frames of each picture. The title's clouds drift, one turn in 640 frames, and show
# behind the menu: the menu is taken where they stand as in its picture of old. The
# stage: the player has flown in and landed, X goes down and the picture catches the
# slash mid-swing (with the gauge empty, holding on fires no special attack).
TITLE_FRAME=300
MENU_FRAME=828
EASY_FRAME=829
SLASH_FRAME=1087
STAGE_FRAME=1095
RESULTS_FRAME=700  # the flash is over; each fixture stage takes some 3 s
BACK_TO_TITLE_FRAME=920

[ -d "$data" ] || vk_fail "no data directory at '$data'"
[ -x "$image_tool" ] || vk_fail "no image tool at '$image_tool'"
[ -x "$stage_compiler" ] || vk_fail "no stage compiler at '$stage_compiler'"
[ -f "$fixture" ] || vk_fail "no fixture stage at '$fixture'"

vk_setup
shots="$VK_SCRATCH/screenshots"
mkdir -p "$shots" "$VK_SCRATCH/logical"

# The 320x240 logical screen of picture NAME, which the checks below read.
logical() {
  vk_logical "$shots/$1.png" "$VK_SCRATCH/logical/$1.png"
  echo "$VK_SCRATCH/logical/$1.png"
}

check_title() {
  local seen
  vk_check_no_wipe "$1"
  seen=$(vk_pixel "$1" 160 30)
  vk_colour_near "$seen" "$SKY" || vk_fail "title: ($seen) where the sky should be"
  # The lettering at (60, 90) and the prompt at (80, 190); their outer columns and the
  # prompt's last rows lie under the frame, which is drawn last.
  vk_expect_sprite "title lettering" "$1" img_title 24 0 152 60 84 90
  vk_expect_sprite "title prompt" "$1" img_select 80 0 160 24 80 190
}

check_menu() {
  vk_check_no_wipe "$1"
  # Panel top 90: the labels at x 128 from y 106 in rows of 28, the cursor on EASY.
  vk_expect_sprite "menu EASY label" "$1" img_select 80 104 64 24 128 106
  vk_expect_sprite "menu NORMAL label" "$1" img_select 80 128 64 24 128 134
  vk_expect_sprite "menu ranking label" "$1" img_select 80 176 64 24 128 190
  vk_expect_sprite "menu cursor on EASY" "$1" img_select 80 200 16 16 96 110
  # Without a save HARD is locked: its row shows the panel tile (tiles from x 80, y 154).
  vk_expect_no_sprite "menu HARD label while locked" "$1" img_select 80 152 64 24 128 162
  vk_expect_sprite "menu panel in the HARD row" "$1" img_select 128 40 64 24 128 162
  vk_expect_sprite "title lettering raised over the menu" "$1" img_title 24 0 152 60 84 30
}

check_stage() {
  local i time_pixels
  vk_check_no_wipe "$1"
  vk_expect_sprite "HUD gauge frame" "$1" img_heart 0 16 144 16 4 4
  for i in 0 1 2; do
    vk_expect_sprite "HUD heart $((i + 1))" "$1" img_heart 0 0 16 16 4 $((28 + 16 * i))
  done
  vk_expect_no_sprite "HUD fourth heart" "$1" img_heart 0 0 16 16 4 76
  vk_expect_text "$1" 256 4 "$DIFFICULTY_ORANGE" "EASY"
  vk_expect_text "$1" 192 216 "$TABLE_BLUE" "00000000"
  # The seconds left: their colour must be there.
  time_pixels=$(vk_colour_count "$1" "$TIME_ORANGE" 48 24 0 216)
  [ "$time_pixels" -ge 20 ] || vk_fail "HUD time: only $time_pixels pixels in its colour"
}

check_results() {
  local highlighted
  vk_expect_sprite "results page tile" "$1" img_select 160 104 80 80 0 0
  vk_expect_text "$1" 8 84 "$WHITE" "EASY"
  # 30000 from three clears takes the first row over the defaults 3000, 2000, 1000.
  vk_expect_text "$1" 128 84 "$HIGHLIGHT_BLUE" "1 00030000"
  vk_expect_text "$1" 136 108 "$TABLE_BLUE" "2 00003000"
  vk_expect_text "$1" 144 132 "$TABLE_BLUE" "3 00002000"
  vk_expect_text "$1" 8 180 "$HIGHLIGHT_BLUE" "SCORE"
  vk_expect_text "$1" 184 180 "$HIGHLIGHT_BLUE" "00030000"
  highlighted=$(vk_colour_count "$1" "$HIGHLIGHT_BLUE" 192 48 128 108)
  [ "$highlighted" -eq 0 ] || vk_fail "results: $highlighted highlighted pixels in the rows below the new score"
  # The flash is over: no white left on the page.
  [ "$(vk_colour_count "$1" "$WHITE" 80 80 0 0)" -eq 0 ] || vk_fail "results: the white flash still shows"
}

vk_start_xvfb

# ---- Title, menu and stage from the real data ----
{
  echo "vorlank-script 1"
  echo "$TITLE_FRAME -      # the logo, then the title"
  echo "1 J                 # the menu rises 16 units a frame to its full 60"
  echo "$((MENU_FRAME - TITLE_FRAME - 1)) -"
  echo "1 J                 # EASY: the wipe closes, the first stage opens, the player flies in"
  echo "$((SLASH_FRAME - EASY_FRAME - 1)) -"
  echo "$((STAGE_FRAME - SLASH_FRAME + 1)) A"
} >"$VK_SCRATCH/real.script"
vk_run_scripted "$binary" "$data" "$VK_SCRATCH/real.script" --shot "$TITLE_FRAME" "$shots/title.png" \
  --shot "$MENU_FRAME" "$shots/menu.png" --shot "$STAGE_FRAME" "$shots/stage.png"
[ "$VK_GAME_STATUS" -eq 0 ] || vk_fail "the run with the real data ended with status $VK_GAME_STATUS"
check_title "$(logical title)"
check_menu "$(logical menu)"
check_stage "$(logical stage)"

# ---- Results after three stages that clear on their own ----
fixture_data="$VK_SCRATCH/fixture-data"
mkdir -p "$fixture_data"
for file in "$data"/*; do ln -s "$file" "$fixture_data/"; done
"$stage_compiler" build "$fixture" "$VK_SCRATCH/quick_clear" >"$VK_SCRATCH/stagec.log" 2>&1 ||
  vk_fail "the fixture stage does not compile: $(cat "$VK_SCRATCH/stagec.log")"
for n in 00 01 02; do
  rm "$fixture_data/stg_$n"
  cp "$VK_SCRATCH/quick_clear" "$fixture_data/stg_$n"
done

# Z on the results leaves through the logo, which writes the save, to the title.
rm -f "$VK_SCRATCH/game/save"
{
  echo "vorlank-script 1"
  vk_script_to_easy
  echo "$((RESULTS_FRAME - VK_TO_EASY_FRAMES)) -"
  echo "1 J"
  echo "$((BACK_TO_TITLE_FRAME - RESULTS_FRAME - 1)) -"
} >"$VK_SCRATCH/fixture.script"
vk_run_scripted "$binary" "$fixture_data" "$VK_SCRATCH/fixture.script" --shot "$RESULTS_FRAME" "$shots/results.png" \
  --shot "$BACK_TO_TITLE_FRAME" "$VK_SCRATCH/back.png"
[ "$VK_GAME_STATUS" -eq 0 ] || vk_fail "the run through the fixture stages ended with status $VK_GAME_STATUS"
check_results "$(logical results)"
[ "$(vk_state scene)" = title ] || vk_fail "the results led to the $(vk_state scene) scene, not back to the title"
seen=$(vk_pixel "$VK_SCRATCH/back.png" 320 60)
vk_colour_near "$seen" "$SKY" || vk_fail "back on the title: ($seen) where the sky should be"
# EASY cleared, 30000 at the top.
save="$VK_SCRATCH/game/save"
[ -f "$save" ] || vk_fail "no save file after the results"
read -r -a saved <<<"$(od -An -v -t d4 -j 1024 -N 24 "$save" | tr '\n' ' ')"
[ "${saved[*]}" = "1 0 0 30000 3000 2000" ] ||
  vk_fail "the save holds cleared ${saved[*]:0:3} and EASY scores ${saved[*]:3:3}, not 1 0 0 and 30000 3000 2000"

if [ -n "$pictures" ]; then
  for name in menu stage results; do
    [ -f "$pictures/$name.png" ] || vk_fail "no committed picture $pictures/$name.png"
    differing=$(compare -metric AE "$pictures/$name.png" "$shots/$name.png" null: 2>&1) ||
      vk_fail "$name: $differing of 307200 pixels differ from $pictures/$name.png" \
        "(if the change is meant, run with VORLANK_SCREENSHOT_DIR=$pictures to take new ones)"
  done
  vk_log "menu, stage and results equal the committed pictures pixel for pixel"
fi
if [ -n "${VORLANK_SCREENSHOT_DIR:-}" ]; then
  mkdir -p "$VORLANK_SCREENSHOT_DIR"
  cp "$shots"/{title,menu,stage,results}.png "$VORLANK_SCREENSHOT_DIR/"
  vk_log "pictures copied to $VORLANK_SCREENSHOT_DIR"
fi
vk_log "PASS"
[ -z "${VK_KEEP_SCRATCH:-}" ] || vk_log "pictures kept in $shots"
