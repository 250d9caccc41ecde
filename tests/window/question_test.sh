#!/usr/bin/env bash
# The start-up question in the game's own window, answered each way a player can:
#   question_test.sh GAME DATA key        Left and Tab move the highlight, Return takes No:
#                                         a 640x480 window
#   question_test.sh GAME DATA fullscreen F11 and Alt+Enter switch the question between
#                                         full screen and the window with its text intact,
#                                         then a click on Yes: a full-screen game whose
#                                         picture fills the screen with its aspect kept
#   question_test.sh GAME DATA timeout    no answer (the wait shortened to 15 s): a window
#   question_test.sh GAME DATA close      the window closed on the question: status 1
#   question_test.sh GAME DATA wayland    the same game as a Wayland client (weston): the
#                                         question, a click on Yes, full screen, Alt+Enter
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
# shellcheck source=lib.sh
source "$here/lib.sh"

binary=$1
data=$2
mode=$3

BLACK="0 0 0"
WHITE="255 255 255"
PANEL="24 32 56"
SCREEN_WIDTH=1280
SCREEN_HEIGHT=720
# A 16:9 screen shows the 4:3 picture three times its size, 960 pixels wide between
# black bars of 160.
SCALE=3
LEFT_BAR=160
# In the question's first glyph: a pixel of its top stroke and one of the panel showing
# through below it. A lost font texture would draw the whole cell.
GLYPH_INK="60 89"
GLYPH_GAP="60 92"
# The game gives up on an answer after a minute: still asked a little before that, gone
# (as No) a little after.
QUESTION_WAIT_SECONDS=60
STILL_ASKED_SECONDS=55

[ -d "$data" ] || vk_fail "no data directory at '$data'"

# "R G B" of the window's picture at logical point (x, y), full screen or not.
logical_pixel() {
  local shot="$VK_SCRATCH/latest.png" x y width height
  read -r x y width height <<<"$(vk_window_geometry "$VK_WINDOW")"
  vk_window_shot "$shot"
  if [ "$width" -eq "$SCREEN_WIDTH" ]; then
    vk_pixel "$shot" $((LEFT_BAR + SCALE * $1 + 1)) $((SCALE * $2 + 1))
  else
    vk_pixel "$shot" $((2 * $1)) $((2 * $2))
  fi
}

wait_size() {
  local want_w=$1 want_h=$2 end x y width height
  end=$(vk_deadline "$VK_START_SECONDS")
  while :; do
    # The first switch to full screen may give the game a new window: find that one.
    xdotool getwindowname "$VK_WINDOW" >/dev/null 2>&1 || vk_wait_game_window
    read -r x y width height <<<"$(vk_window_geometry "$VK_WINDOW")"
    [ "${width:-0}" -eq "$want_w" ] && [ "${height:-0}" -eq "$want_h" ] && break
    vk_before "$end" || vk_fail "the window is ${width}x$height, not ${want_w}x$want_h"
    sleep 0.05
  done
  vk_log "the window is ${want_w}x$want_h"
}

# The question's text and No button, drawn from their textures, at the window's size.
expect_question_drawn() {
  local seen end
  end=$(vk_deadline "$VK_START_SECONDS")
  # The first frames after a switch may still show the old size.
  until seen=$(logical_pixel $VK_QUESTION_NO_POINT) && vk_colour_near "$seen" "$VK_QUESTION_SELECTED"; do
    vk_before "$end" || vk_fail "$1: the No button is ($seen)"
    sleep 0.05
  done
  seen=$(logical_pixel $GLYPH_INK)
  vk_colour_near "$seen" "$WHITE" || vk_fail "$1: the question's glyph is ($seen), not white"
  seen=$(logical_pixel $GLYPH_GAP)
  vk_colour_near "$seen" "$PANEL" || vk_fail "$1: the glyph's gap is ($seen), not the panel"
  vk_log "$1: the question is drawn with its font"
}

expect_windowed_game() {
  wait_size 640 480
  vk_wait_game_pixel 40 40 "$WHITE" "$VK_START_SECONDS" || vk_fail "the logo scene did not reach white in the window"
  vk_log "the game runs in a 640x480 window"
}

quit_game() {
  vk_press_keys Escape
  vk_wait_exit "$VK_START_SECONDS"
  [ "$VK_GAME_STATUS" -eq 1 ] || vk_fail "exit status $VK_GAME_STATUS after Escape, not 1"
}

vk_setup
case "$mode" in
  key)
    vk_start_xvfb
    vk_start_game "$binary" "$data"
    vk_wait_question
    vk_press_keys Left
    vk_wait_question selected-yes
    vk_press_keys Tab
    vk_wait_question
    vk_press_keys Return
    expect_windowed_game
    quit_game
    ;;
  fullscreen)
    vk_start_xvfb "${SCREEN_WIDTH}x${SCREEN_HEIGHT}x24"
    vk_start_wm
    vk_start_game "$binary" "$data"
    vk_wait_question
    vk_press_keys F11
    wait_size "$SCREEN_WIDTH" "$SCREEN_HEIGHT"
    expect_question_drawn "full screen by F11"
    vk_press_keys alt+Return
    wait_size 640 480
    expect_question_drawn "back in the window by Alt+Enter"
    vk_answer_question yes click
    wait_size "$SCREEN_WIDTH" "$SCREEN_HEIGHT"
    # The logo scene's white fills the picture; the bars beside it stay black.
    shot="$VK_SCRATCH/fullscreen.png"
    end=$(vk_deadline "$VK_START_SECONDS")
    until vk_screenshot "$shot" && vk_colour_near "$(vk_pixel "$shot" $((LEFT_BAR + 40)) 40)" "$WHITE"; do
      vk_before "$end" || vk_fail "the logo scene did not reach white in full screen"
      sleep 0.05
    done
    right=$((LEFT_BAR + SCALE * 320))
    for point in "$LEFT_BAR 0" "$((right - 1)) 0" "$LEFT_BAR $((SCREEN_HEIGHT - 1))" \
                 "$((right - 1)) $((SCREEN_HEIGHT - 1))" "640 100" "640 $((SCREEN_HEIGHT - 100))"; do
      read -r px py <<<"$point"
      seen=$(vk_pixel "$shot" "$px" "$py")
      vk_colour_near "$seen" "$WHITE" || vk_fail "full screen: ($point) is ($seen), not the white picture"
    done
    for point in "0 0" "$((LEFT_BAR - 1)) 360" "$right 360" "$((SCREEN_WIDTH - 1)) $((SCREEN_HEIGHT - 1))"; do
      read -r px py <<<"$point"
      seen=$(vk_pixel "$shot" "$px" "$py")
      vk_colour_near "$seen" "$BLACK" || vk_fail "full screen: ($point) is ($seen), not the black bar"
    done
    vk_log "the picture fills the screen's height at three times its size, aspect kept"
    quit_game
    ;;
  timeout)
    vk_start_xvfb
    vk_start_game "$binary" "$data"
    vk_wait_question
    asked=$(date +%s)
    sleep "$STILL_ASKED_SECONDS"
    vk_question_shown || vk_fail "the question gave up after less than $STILL_ASKED_SECONDS s"
    vk_wait_question_closed
    waited=$(($(date +%s) - asked))
    [ "$waited" -ge $((QUESTION_WAIT_SECONDS - 1)) ] || vk_fail "the question gave up after $waited s"
    vk_log "no answer: the question closed after $waited s"
    expect_windowed_game
    quit_game
    ;;
  close)
    vk_start_xvfb
    vk_start_wm
    vk_start_game "$binary" "$data"
    vk_wait_question
    xdotool windowfocus --sync "$VK_WINDOW" key alt+F4
    vk_wait_exit "$VK_START_SECONDS"
    [ "$VK_GAME_STATUS" -eq 1 ] || vk_fail "exit status $VK_GAME_STATUS after closing the question, not 1"
    [ ! -e "$VK_GAME_DIR/save" ] || vk_fail "a save file was written though the game never started"
    ;;
  wayland)
    # The compositor's output is the screen's top-left 800x600; a Wayland window is not
    # an X window, so the question is found by its highlighted button's colour.
    vk_start_xvfb
    vk_start_weston 800x600
    vk_start_game "$binary" "$data"
    gold_box() {
      vk_screenshot "$VK_SCRATCH/wayland.png"
      convert "$VK_SCRATCH/wayland.png" -crop 800x600+0+0 +repage -fill black \
        +opaque "rgb(${VK_QUESTION_SELECTED// /,})" -trim -format '%w %h %X %Y' info: 2>/dev/null
    }
    end=$(vk_deadline "$VK_START_SECONDS")
    # The No button's fill, 76x28 logical inside its frame, twice its size in the window.
    until read -r bw bh bx by <<<"$(gold_box)" && [ "${bw:-0}" -ge 140 ] && [ "${bw:-0}" -le 160 ]; do
      kill -0 "$VK_GAME_PID" 2>/dev/null || vk_fail "the game ended: $(cat "$VK_SCRATCH/game.log")"
      vk_before "$end" || vk_fail "the question did not appear under Wayland (gold ${bw:-?}x${bh:-?})"
      sleep 0.1
    done
    bx=${bx#+}
    by=${by#+}
    vk_log "the question is shown under Wayland, No at ($bx, $by)"
    # Yes is 112 logical pixels to the left of No.
    xdotool mousemove $((bx + bw / 2 - 224)) $((by + bh / 2)) mousedown 1
    sleep 0.1
    xdotool mouseup 1
    shot="$VK_SCRATCH/wayland-full.png"
    end=$(vk_deadline "$VK_START_SECONDS")
    until vk_screenshot "$shot" && vk_colour_near "$(vk_pixel "$shot" 2 2)" "$WHITE" &&
      vk_colour_near "$(vk_pixel "$shot" 797 597)" "$WHITE"; do
      vk_before "$end" || vk_fail "Yes under Wayland: the logo's white does not fill the output"
      sleep 0.05
    done
    vk_log "Yes under Wayland: the picture fills the output"
    xdotool key --delay 150 alt+Return
    end=$(vk_deadline "$VK_START_SECONDS")
    until vk_screenshot "$shot" && ! vk_colour_near "$(vk_pixel "$shot" 2 2)" "$WHITE" &&
      ! vk_colour_near "$(vk_pixel "$shot" 2 2)" "$BLACK"; do
      vk_before "$end" || vk_fail "Alt+Enter under Wayland: the compositor's desktop did not show again"
      sleep 0.05
    done
    vk_log "Alt+Enter under Wayland: back in a window"
    kill "$VK_GAME_PID"
    wait "$VK_GAME_PID" 2>/dev/null
    VK_GAME_PID=
    ;;
  *) vk_fail "mode is key, fullscreen, timeout, close or wayland, not $mode" ;;
esac
vk_log "PASS ($mode)"
