#!/usr/bin/env bash
# A fight in the real window: an EASY run started from the title, the player walks right
# into the first formation and slashes until a walker is knocked out. Screenshots taken
# all along show the walker, the hit sparks and the score on the HUD rising from zero.
#   enemy_test.sh GAME_BINARY DATA_DIR IMAGE_TOOL
# IMAGE_TOOL converts the palette sheets to PNG, so that the walker's and the spark's
# colours can be told from those of every other picture drawn in play.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

binary=$1
data=$2
image_tool=$3
VK_DATA=$data
VK_IMAGE_TOOL=$image_tool

BLACK="0 0 0"
SKY="159 207 255"
# At most: the capture stops a second after the score has changed, which a loaded
# machine reaches later.
CAPTURE_SECONDS=${CAPTURE_SECONDS:-60}
AFTER_SCORE_SECONDS=1
MIN_WALKER_PIXELS=12
MIN_SPARK_PIXELS=3
# The spark shares its oranges with the dust only within a wider distance; while the
# hit stop holds the world the sparks are drawn at full strength.
SPARK_TOLERANCE=12

[ -d "$data" ] || vk_fail "no data directory at '$data'"
[ -x "$image_tool" ] || vk_fail "no image tool at '$image_tool'"
[ -f "$data/stg_00" ] || vk_fail "no stage file $data/stg_00"

vk_setup
vk_start_xvfb 800x600x24
vk_start_game "$binary" "$data"
vk_answer_question no
vk_wait_game_window

set_number=$(od -An -t d4 -N4 "$data/stg_00" | tr -d ' ')
{
  for sheet in img_back1 img_back2 img_chara0 img_heart img_font0 "img_object$set_number"; do
    vk_sheet_colours "$sheet" 100000x100000+0+0
  done
  echo "$SKY"
  echo "$BLACK"
} >"$VK_SCRATCH/scenery.colours"
# The walker against the scenery and the effects; the spark against the scenery, the
# walker (the only enemy of the first formation) and every other effect, the slash
# traces and dust of the player's own attacks included.
vk_sheet_colours img_chara1 48x24+0+0 >"$VK_SCRATCH/walker.all"
{
  cat "$VK_SCRATCH/scenery.colours"
  vk_sheet_colours img_effect 128x40+0+0
} >"$VK_SCRATCH/not_walker.colours"
vk_colours_apart "$VK_SCRATCH/not_walker.colours" "$VK_SCRATCH/walker.all" "$VK_TOLERANCE" >"$VK_SCRATCH/walker.colours"
[ -s "$VK_SCRATCH/walker.colours" ] || vk_fail "the walker has no colour of its own"
vk_sheet_colours img_effect 16x16+0+40 >"$VK_SCRATCH/spark.all"
# The rest of the effect sheet: the spark's square made transparent.
convert "$VK_SCRATCH/img_effect.png" \( -size 16x16 xc:none \) -geometry +0+40 -compose copy -composite \
  "$VK_SCRATCH/img_effect_rest.png" || vk_fail "could not blank the spark in the effect sheet"
{
  cat "$VK_SCRATCH/scenery.colours"
  cat "$VK_SCRATCH/walker.all"
  vk_sheet_colours img_effect_rest 100000x100000+0+0
} >"$VK_SCRATCH/not_spark.colours"
vk_colours_apart "$VK_SCRATCH/not_spark.colours" "$VK_SCRATCH/spark.all" "$SPARK_TOLERANCE" >"$VK_SCRATCH/spark.colours"
[ -s "$VK_SCRATCH/spark.colours" ] || vk_fail "the hit spark has no colour of its own"
vk_log "own colours: walker $(wc -l <"$VK_SCRATCH/walker.colours"), spark $(wc -l <"$VK_SCRATCH/spark.colours")"

# The score's glyphs are drawn in (0, 0, 191): a mask of those pixels tells the digits.
score_mask() {
  convert "$1" -crop 128x24+192+216 +repage -fx 'r < 0.1 && g < 0.1 && b > 0.4 ? 1 : 0' \
    -depth 1 gray:- | md5sum | cut -d' ' -f1
}

# Blue pixels of the score's row: the HUD is drawn once there are some.
score_ink() {
  convert "$1" -crop 128x24+192+216 +repage -fx 'r < 0.1 && g < 0.1 && b > 0.4 ? 1 : 0' -format '%[fx:int(mean*w*h)]' info:
}
live_logical() {
  vk_window_shot "$VK_SCRATCH/live.png"
  convert "$VK_SCRATCH/live.png" -sample 320x240! "$VK_SCRATCH/live_logical.png"
  echo "$VK_SCRATCH/live_logical.png"
}

# Title, menu, EASY: the first stage opens behind the wipe and the player flies in.
vk_wait_game_pixel 300 60 "$SKY" "$VK_START_SECONDS" || vk_fail "the title scene's sky did not appear"
vk_press_keys z
sleep 0.5
vk_press_keys z
end=$(vk_deadline "$VK_START_SECONDS")
until [ "$(score_ink "$(live_logical)")" -gt 0 ]; do
  vk_before "$end" || vk_fail "the stage's score did not appear"
  sleep 0.1
done
sleep 1  # the player flies in
start_score=$(score_mask "$(live_logical)")
vk_log "the stage is on screen"

# Screenshots in the background while the keys are played.
mkdir -p "$VK_SCRATCH/shots"
stop_capture="$VK_SCRATCH/stop_capture"
(
  n=0
  end=$(vk_deadline "$CAPTURE_SECONDS")
  while vk_before "$end" && [ ! -e "$stop_capture" ]; do
    xwd -root -silent >"$VK_SCRATCH/shots/$(printf %04d $n).xwd"
    n=$((n + 1))
    sleep 0.03
  done
) &
capture_pid=$!

# Walk right in short steps with a slash after each: the first formation's walkers come
# from the right, and a slash every quarter second cannot let one slip through.
xdotool windowfocus --sync "$VK_WINDOW"
end=$(vk_deadline $((CAPTURE_SECONDS - 1)))
step=0
scored=
while vk_before "$end"; do
  if [ $step -lt 14 ]; then
    xdotool keydown Right
    sleep 0.3
    xdotool keyup Right
  fi
  # Held across a few frames: a tap between two of the game's samples is never seen.
  xdotool keydown x
  sleep 0.1
  xdotool keyup x
  sleep 0.15
  step=$((step + 1))
  if [ -n "$scored" ]; then break; fi
  if [ $((step % 4)) -eq 0 ] && [ "$(score_mask "$(live_logical)")" != "$start_score" ]; then
    vk_log "the score changed after $step steps"
    scored=1
    sleep "$AFTER_SCORE_SECONDS"
  fi
done
touch "$stop_capture"
wait "$capture_pid"

# Each shot, sampled down to the 320x240 logical pixels of the window.
read -r wx wy ww wh <<<"$(vk_window_geometry "$VK_WINDOW")"
histogram() {
  convert "$1" -crop "$4x$5+$2+$3" +repage -depth 8 -format %c histogram:info:- |
    sed -E 's/^ *([0-9]+): \( *([0-9]+), *([0-9]+), *([0-9]+).*/\1 \2 \3 \4/'
}
count_near() {
  awk -v tol="$3" '
    function near(a, b) { return (a - b <= tol && b - a <= tol) }
    NR == FNR { r[NR] = $1; g[NR] = $2; b[NR] = $3; k = NR; next }
    { for (i = 1; i <= k; i++) if (near($2, r[i]) && near($3, g[i]) && near($4, b[i])) { n += $1; break } }
    END { print n + 0 }' "$2" "$1"
}
first_walker=-1
first_spark=-1
first_change=-1
baseline=
index=0
for shot in "$VK_SCRATCH"/shots/*.xwd; do
  logical="$VK_SCRATCH/logical.png"
  convert "xwd:$shot" -crop "${ww}x${wh}+${wx}+${wy}" +repage -sample 320x240! "$logical" 2>/dev/null || continue
  # The play area above the HUD row.
  histogram "$logical" 0 0 320 212 >"$VK_SCRATCH/play.hist"
  mask=$(score_mask "$logical")
  [ -n "$baseline" ] || baseline=$mask
  if [ "$first_walker" -lt 0 ] &&
    [ "$(count_near "$VK_SCRATCH/play.hist" "$VK_SCRATCH/walker.colours" "$VK_TOLERANCE")" -ge "$MIN_WALKER_PIXELS" ]; then
    first_walker=$index
    cp "$logical" "$VK_SCRATCH/walker_seen.png"
  fi
  if [ "$first_walker" -ge 0 ] && [ "$first_spark" -lt 0 ] &&
    [ "$(count_near "$VK_SCRATCH/play.hist" "$VK_SCRATCH/spark.colours" "$SPARK_TOLERANCE")" -ge "$MIN_SPARK_PIXELS" ]; then
    first_spark=$index
    cp "$logical" "$VK_SCRATCH/spark_seen.png"
  fi
  if [ "$first_change" -lt 0 ] && [ "$mask" != "$baseline" ]; then
    first_change=$index
    cp "$logical" "$VK_SCRATCH/score_seen.png"
  fi
  index=$((index + 1))
done
vk_log "$index shots: walker from $first_walker, sparks from $first_spark, score changed at $first_change"

[ "$index" -ge 20 ] || vk_fail "only $index screenshots were taken"
[ "$first_walker" -ge 0 ] || vk_fail "no screenshot shows a walker"
[ "$first_spark" -ge 0 ] || vk_fail "no screenshot shows hit sparks after the walker appeared"
[ "$first_change" -gt "$first_walker" ] || vk_fail "the score did not change after the walker appeared"
# The score starts at 00000000 and the sparks are spawned by the hit that scores, so
# the score's new digits show within a few frames of the sparks.
[ $((first_change - first_spark)) -le 10 ] && [ $((first_spark - first_change)) -le 10 ] ||
  vk_fail "the sparks (shot $first_spark) and the score change (shot $first_change) are apart"

vk_press_keys Escape
vk_wait_exit "$VK_START_SECONDS"
[ "$VK_GAME_STATUS" -eq 1 ] || vk_fail "exit status $VK_GAME_STATUS after Escape, not 1"
vk_log "PASS"
