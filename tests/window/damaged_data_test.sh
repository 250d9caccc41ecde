#!/usr/bin/env bash
# The game under Xvfb (the scripted build: the real start-up, loop and backend) with no
# data at all, or with every data file damaged (cut to half its length or replaced by
# random bytes, in turn): it starts, goes through the logo and the title into a run,
# plays on for some two thousand frames, ends on Escape and leaves a whole save file
# behind. Each failure is said once: no data file is named in two lines,
# and every damaged file the run cannot but refuse (each picture, the icon, the first EASY
# stage) is named in one.
# With a FIFO in place of a file of each kind (a picture, a sound, the music, the icon, a
# stage), which a plain open would wait on for good, the same holds: each is refused at
# once, in one line.
#   damaged_data_test.sh SCRIPTED_BINARY no-data
#   damaged_data_test.sh SCRIPTED_BINARY damaged DATA_DIR
#   damaged_data_test.sh SCRIPTED_BINARY fifo DATA_DIR
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

binary=$1
mode=$2
data=${3:-}

SAVE_SIZE=1072
PLAY_CYCLES=110  # of 16 frames: flying right, slashing and flapping
FIFOS="img_font0 0.wav bgm4.ogg icon.bmp stg_00"  # stg_00: the first EASY stage

vk_setup
case "$mode" in
  no-data) game_data= ;;
  damaged)
    [ -d "$data" ] || vk_fail "no data directory at '$data'"
    game_data="$VK_SCRATCH/damaged-data"
    mkdir -p "$game_data"
    n=0
    for file in "$data"/*; do
      [ -f "$file" ] || continue
      size=$(stat -c %s "$file")
      name=$(basename "$file")
      if [ $((n % 2)) -eq 0 ]; then
        head -c $((size / 2)) "$file" >"$game_data/$name"
      else
        head -c "$size" /dev/urandom >"$game_data/$name"
      fi
      n=$((n + 1))
    done
    [ "$n" -gt 0 ] || vk_fail "no data files in $data"
    vk_log "damaged $n data files (even ones cut in half, odd ones random)"
    ;;
  fifo)
    [ -d "$data" ] || vk_fail "no data directory at '$data'"
    game_data="$VK_SCRATCH/fifo-data"
    mkdir -p "$game_data"
    for file in "$data"/*; do ln -s "$file" "$game_data/$(basename "$file")"; done
    for name in $FIFOS; do rm "$game_data/$name" && mkfifo "$game_data/$name"; done
    vk_log "FIFOs in place of $FIFOS"
    ;;
  *) vk_fail "mode is no-data, damaged or fifo, not $mode" ;;
esac

# Random bytes differ from run to run: keep the ones that broke the game.
keep_damaged_data() {
  [ -n "$game_data" ] || return 0
  local kept="${TMPDIR:-/tmp}/vorlank-damaged-data-failure"
  rm -rf "$kept" && cp -r "$game_data" "$kept" && echo "damaged data kept in $kept" >&2
}

vk_start_xvfb
script="$VK_SCRATCH/run.script"
{
  echo "vorlank-script 1"
  vk_script_to_easy
  echo "30 -"
  # Fly right and slash; Z now and then to jump and flap.
  for ((i = 0; i < PLAY_CYCLES; i++)); do printf '%s\n' "4 RA" "4 R" "4 RJ" "4 R"; done
} >"$script"
vk_run_scripted "$binary" "$game_data" "$script"
case "$VK_GAME_STATUS" in
  0) ;;
  1) keep_damaged_data; vk_fail "the game ended by itself before the script's last frame" ;;
  3) keep_damaged_data; vk_fail "Escape did not end the game" ;;
  *) keep_damaged_data; vk_fail "the scripted run failed with status $VK_GAME_STATUS" ;;
esac
log="$VK_SCRATCH/game.log"
lines_naming() { grep -cE "(^|[ ])data/${1//./\\.}[: ]" "$log"; }
case "$mode" in
  no-data)
    said=$(grep -c "there is no data directory" "$log")
    [ "$said" -eq 1 ] || vk_fail "the missing data directory was said in $said lines, not one"
    ;;
  damaged)
    for file in "$game_data"/*; do
      name=$(basename "$file")
      said=$(lines_naming "$name")
      [ "$said" -le 1 ] || vk_fail "data/$name is named in $said lines: $(grep -F "data/$name" "$log")"
      case "$name" in
        img_*|icon.bmp|stg_00)  # the first EASY stage
          [ "$said" -eq 1 ] || vk_fail "the damaged data/$name was not named in a line of its own" ;;
      esac
    done
    vk_log "the damaged files were named in $(grep -c 'data/' "$log") lines"
    ;;
  fifo)
    for name in $FIFOS; do
      said=$(lines_naming "$name")
      [ "$said" -eq 1 ] && grep -E "(^|[ ])data/${name//./\\.}[: ]" "$log" | grep -q "not a regular file" \
        || vk_fail "the FIFO data/$name was not refused in one line"
    done
    ;;
esac
[ -f "$VK_GAME_DIR/save" ] || vk_fail "no save file was written"
size=$(stat -c %s "$VK_GAME_DIR/save")
[ "$size" -eq "$SAVE_SIZE" ] || vk_fail "save file has $size bytes, not $SAVE_SIZE"
vk_log "PASS ($mode)"
