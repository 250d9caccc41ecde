#!/usr/bin/env bash
# A stage in the game's window (the scripted build: the real start-up, loop and
# backend): an EASY run started from the title menu shows the sky, a stage object and the
# head-up display.
#   stage_view_test.sh SCRIPTED_BINARY DATA_DIR IMAGE_TOOL
# IMAGE_TOOL converts the palette sheets to PNG, so the checks can tell the colours of
# the stage objects and of the HUD from those of every other sheet drawn in play.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

binary=$1
data=$2
image_tool=$3

BLACK="0 0 0"
SKY="159 207 255"
# Logical points in the upper middle, clear of the HUD and above the background layers.
SKY_SAMPLES=("170 34" "190 40" "210 46" "230 36" "250 52")
MIN_OBJECT_PIXELS=64
MIN_HUD_PIXELS=60
# The wipe closes over the title in the 20 frames after EASY is confirmed and opens on
# the first stage in the next 20; by this frame the player has flown in.
STAGE_FRAME=300

[ -d "$data" ] || vk_fail "no data directory at '$data'"
[ -x "$image_tool" ] || vk_fail "no image tool at '$image_tool'"
[ -f "$data/stg_00" ] || vk_fail "no stage file $data/stg_00"

vk_setup
{
  echo "vorlank-script 1"
  vk_script_to_easy
  echo "$((STAGE_FRAME - VK_TO_EASY_FRAMES)) -"
} >"$VK_SCRATCH/stage.script"
vk_start_xvfb
vk_run_scripted "$binary" "$data" "$VK_SCRATCH/stage.script" --shot "$STAGE_FRAME" "$VK_SCRATCH/screen.png"
[ "$VK_GAME_STATUS" -eq 0 ] || vk_fail "the scripted run ended with status $VK_GAME_STATUS"
[ "$(vk_state scene)" = gameplay ] && [ "$(vk_state stage_index)" = 0 ] ||
  vk_fail "the run ended in the $(vk_state scene) scene at stage index $(vk_state stage_index), not in the first stage"
vk_logical "$VK_SCRATCH/screen.png" "$VK_SCRATCH/stage.png"

# "count r g b" per colour of a logical rectangle of the stage picture.
histogram() {
  convert "$VK_SCRATCH/stage.png" -crop "$3x$4+$1+$2" +repage -depth 8 -format %c histogram:info:- |
    sed -E 's/^ *([0-9]+): \( *([0-9]+), *([0-9]+), *([0-9]+).*/\1 \2 \3 \4/'
}

# "r g b" of every colour in a palette sheet.
sheet_colours() {
  "$image_tool" topng "$data/$1" "$VK_SCRATCH/$1.png" >/dev/null ||
    vk_fail "could not convert $data/$1"
  convert "$VK_SCRATCH/$1.png" -unique-colors -depth 8 txt:- |
    sed -nE 's/^[0-9]+,[0-9]+: *\( *([0-9]+), *([0-9]+), *([0-9]+).*/\1 \2 \3/p'
}

# Sum of the histogram counts (file $1) whose colour satisfies the awk condition $2
# on r, g, b.
count_where() {
  awk "{ r = \$2; g = \$3; b = \$4; if ($2) n += \$1 } END { print n + 0 }" "$1"
}

# Sum of the histogram counts (file $1) within the tolerance of a colour in file $2.
count_near() {
  awk -v tol="$VK_TOLERANCE" '
    function near(a, b) { return (a - b <= tol && b - a <= tol) }
    NR == FNR { r[NR] = $1; g[NR] = $2; b[NR] = $3; k = NR; next }
    { for (i = 1; i <= k; i++) if (near($2, r[i]) && near($3, g[i]) && near($4, b[i])) { n += $1; break } }
    END { print n + 0 }' "$2" "$1"
}

# Sky: most samples show the sky colour (the player may fly through one of them).
sky_seen=0
for point in "${SKY_SAMPLES[@]}"; do
  read -r px py <<<"$point"
  seen=$(vk_pixel "$VK_SCRATCH/stage.png" "$px" "$py")
  if vk_colour_near "$seen" "$SKY"; then sky_seen=$((sky_seen + 1)); fi
done
[ "$sky_seen" -ge 3 ] || vk_fail "only $sky_seen of ${#SKY_SAMPLES[@]} upper points show the sky"
vk_log "sky at $sky_seen of ${#SKY_SAMPLES[@]} points"

# "r g b" of the colours of sheet $1 that no other sheet drawn in play (nor the sky or
# black) has within the tolerance: seeing one on screen means that sheet was drawn.
own_colours() {
  local sheet=$1 other
  sheet_colours "$sheet" >"$VK_SCRATCH/$sheet.colours"
  {
    for other in "${PLAY_SHEETS[@]}"; do
      if [ "$other" != "$sheet" ]; then sheet_colours "$other"; fi
    done
    echo "$SKY"
    echo "$BLACK"
  } >"$VK_SCRATCH/$sheet.others"
  vk_colours_apart "$VK_SCRATCH/$sheet.others" "$VK_SCRATCH/$sheet.colours" "$VK_TOLERANCE" >"$VK_SCRATCH/$sheet.own"
  [ -s "$VK_SCRATCH/$sheet.own" ] || vk_fail "$sheet has no colour of its own"
}

set_number=$(od -An -t d4 -N4 "$data/stg_00" | tr -d ' ')
case "$set_number" in
  [0-6]) ;;
  *) vk_fail "stg_00 names object texture set '$set_number'" ;;
esac
PLAY_SHEETS=("img_object$set_number" img_back1 img_back2 img_chara0 img_chara1 img_effect img_heart
  img_font0)

# HUD: the score's glyphs take the colour (0, 0, 191), so their red and green are 0
# whatever the font's texels; the gauge and the three hearts show the HUD sheet's own
# colours in the top left corner.
histogram 192 216 128 24 >"$VK_SCRATCH/score.hist"
score_pixels=$(count_where "$VK_SCRATCH/score.hist" "r < 24 && g < 24 && b > 100")
[ "$score_pixels" -ge 40 ] || vk_fail "the score shows only $score_pixels dark blue pixels"
own_colours img_heart
histogram 4 4 144 72 >"$VK_SCRATCH/hud.hist"
hud_pixels=$(count_near "$VK_SCRATCH/hud.hist" "$VK_SCRATCH/img_heart.own")
[ "$hud_pixels" -ge "$MIN_HUD_PIXELS" ] ||
  vk_fail "only $hud_pixels pixels of the gauge and hearts in the top left corner"
vk_log "HUD: score $score_pixels, gauge and hearts $hud_pixels pixels"

# A stage object: the colours that only the stage's object sheet has, seen on screen.
own_colours "img_object$set_number"
histogram 0 0 320 240 >"$VK_SCRATCH/stage.hist"
object_pixels=$(count_near "$VK_SCRATCH/stage.hist" "$VK_SCRATCH/img_object$set_number.own")
[ "$object_pixels" -ge "$MIN_OBJECT_PIXELS" ] ||
  vk_fail "only $object_pixels pixels in colours of object set $set_number"
vk_log "objects: $object_pixels pixels of set $set_number's own colours"

vk_log "PASS"
