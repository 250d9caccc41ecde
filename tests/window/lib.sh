# Shared helpers of the window tests, sourced by each test script. Every test gets its
# own Xvfb and runs the game in a scratch working directory: the real binary driven with
# xdotool, pictures read back with xwd (or ImageMagick's import) and convert; or the
# scripted test build, which plays a runner script frame by frame and writes pictures of
# the frames asked for.
#
#   vk_setup                     scratch directory, clean-up on exit
#   vk_start_xvfb [WxHxD]        a private X server; exports DISPLAY
#   vk_start_wm                  openbox on it, for full screen (see the function)
#   vk_start_weston              a Wayland compositor in a window of it; exports
#                                VK_WAYLAND_DISPLAY and VK_WAYLAND_RUNTIME_DIR
#   vk_start_game BIN [DATA]     the game in $VK_GAME_DIR (DATA linked in as data/)
#   vk_wait_game_window          waits for the game's window; sets VK_WINDOW
#   vk_wait_question             waits for the start-up question in it (No highlighted)
#   vk_answer_question no|yes [key|click|wait]   answers it (Y/N, a click on the button,
#                                or no answer, which the game takes as No after a minute);
#                                returns at once, so a test sees the first frames after it
#   vk_wait_question_closed      waits until the question is gone
#   vk_window_geometry WIN       prints "X Y WIDTH HEIGHT"
#   vk_screenshot FILE           the whole screen as PNG
#   vk_window_shot FILE          the game window alone as PNG (quicker)
#   vk_pixel FILE X Y            prints "R G B" of one pixel
#   vk_game_pixel X Y            a fresh shot of the window ($VK_SCRATCH/latest.png), its pixel X, Y
#   vk_wait_game_pixel X Y COLOUR SECONDS   polls until that pixel has the colour
#   vk_press_keys KEY...         focuses the game window and types the keys
#   vk_wait_exit SECONDS         waits for the game to end; sets VK_GAME_STATUS
#   vk_run_scripted BIN DATA SCRIPT [OPTION...]   the scripted build in $VK_GAME_DIR
#                                (DATA linked in unless empty) plays SCRIPT and ends;
#                                sets VK_GAME_STATUS, its state lines in $VK_SCRATCH/state
#   vk_state NAME                a value of those lines (scene, score, frames, ...)
#   vk_script_to_easy            script lines: the logo, the menu, EASY (VK_TO_EASY_FRAMES)
#   vk_fail MESSAGE              ends the test with a failure
#   vk_sheet_colours SHEET GEOMETRY   opaque colours of a rectangle of a palette sheet
#   vk_colours_apart FILE1 FILE2 TOLERANCE   colours of FILE2 not near any of FILE1
#   vk_sheet_png SHEET           a palette sheet as PNG, keyed texels transparent; prints its path
#   vk_logical SHOT OUT          a 640x480 picture as the 320x240 logical screen
#   vk_expect_sprite WHAT PICTURE SHEET U V W H X Y [TINT]   fails unless a sheet's
#                                rectangle shows at logical X Y (vk_expect_no_sprite: if it does)
#   vk_expect_text PICTURE X Y COLOUR TEXT   fails unless TEXT is drawn there, glyph for glyph
#   vk_colour_count PICTURE COLOUR W H X Y   logical pixels of a rectangle near COLOUR
#   vk_check_no_wipe PICTURE     fails while the screen wipe's black shows
# Colours are "R G B"; vk_colour_near compares two of them within VK_TOLERANCE.
# The sheets are read from $VK_DATA and converted with the image tool $VK_IMAGE_TOOL; a
# test that looks at sheets sets both.

set -u

VK_TOLERANCE=${VK_TOLERANCE:-8}
# The game's sound goes to SDL's dummy device; a name SDL has no driver for stands for a
# machine without a sound card.
VK_AUDIO_DRIVER=${VK_AUDIO_DRIVER:-dummy}
# Bounded but generous waits: a loaded machine may start the game slowly.
VK_START_SECONDS=${VK_START_SECONDS:-40}
# The question's buttons in logical pixels (src/shell/question.h): a point of each fill,
# clear of the labels, and the fill colours.
VK_QUESTION_YES_POINT="68 140"
VK_QUESTION_NO_POINT="180 140"
VK_QUESTION_YES_CENTRE="104 152"
VK_QUESTION_NO_CENTRE="216 152"
VK_QUESTION_SELECTED="232 176 56"
VK_QUESTION_OTHER="56 64 96"
VK_SCRATCH=
VK_XVFB_PID=
VK_WM_PID=
VK_WESTON_PID=
VK_WAYLAND_DISPLAY=
VK_WAYLAND_RUNTIME_DIR=
VK_GAME_PID=
VK_GAME_DIR=
VK_WINDOW=
VK_GAME_STATUS=
VK_DATA=
VK_IMAGE_TOOL=

vk_log() { echo "[$(date +%H:%M:%S.%N | cut -c1-12)] $*"; }

vk_fail() {
  echo "FAIL: $*" >&2
  if [ -n "$VK_SCRATCH" ] && [ -s "$VK_SCRATCH/game.log" ]; then
    echo "--- game output ---" >&2
    cat "$VK_SCRATCH/game.log" >&2
  fi
  if [ -n "$VK_SCRATCH" ] && [ -s "$VK_SCRATCH/weston.log" ]; then
    echo "--- weston output (last lines) ---" >&2
    tail -n 5 "$VK_SCRATCH/weston.log" >&2
  fi
  exit 1
}

vk_cleanup() {
  if [ -n "$VK_GAME_PID" ] && kill -0 "$VK_GAME_PID" 2>/dev/null; then
    kill "$VK_GAME_PID" 2>/dev/null
    wait "$VK_GAME_PID" 2>/dev/null
  fi
  if [ -n "$VK_WESTON_PID" ] && kill -0 "$VK_WESTON_PID" 2>/dev/null; then
    kill "$VK_WESTON_PID" 2>/dev/null
    wait "$VK_WESTON_PID" 2>/dev/null
  fi
  if [ -n "$VK_WM_PID" ] && kill -0 "$VK_WM_PID" 2>/dev/null; then
    kill "$VK_WM_PID" 2>/dev/null
    wait "$VK_WM_PID" 2>/dev/null
  fi
  if [ -n "$VK_XVFB_PID" ] && kill -0 "$VK_XVFB_PID" 2>/dev/null; then
    kill "$VK_XVFB_PID" 2>/dev/null
    wait "$VK_XVFB_PID" 2>/dev/null
  fi
  if [ -n "$VK_SCRATCH" ] && [ -z "${VK_KEEP_SCRATCH:-}" ]; then rm -rf "$VK_SCRATCH"; fi
}

vk_setup() {
  local tool
  for tool in Xvfb xdotool convert; do
    command -v "$tool" >/dev/null || vk_fail "$tool is not installed"
  done
  command -v xwd >/dev/null || command -v import >/dev/null || vk_fail "neither xwd nor import is installed"
  VK_SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/vorlank-window.XXXXXX")
  trap vk_cleanup EXIT
}

# Seconds since the epoch with a fraction, for the polling deadlines.
vk_now() { date +%s.%N; }
vk_before() { awk -v now="$(vk_now)" -v end="$1" 'BEGIN { exit !(now < end) }'; }
vk_deadline() { awk -v now="$(vk_now)" -v s="$1" 'BEGIN { printf "%.3f", now + s }'; }

# Tests run in parallel, each with its own server on a display number of its own. The
# number is claimed with a lock that the test's shell holds until it ends (flock: gone
# with the process, never stale), among 100 to 899, away from the numbers servers pick
# for themselves from 0 up. (Servers that pick their own number with -displayfd race when
# one removes a lock left by another that just ended: two then took the same number, and
# a test talked to the other's server until that one ended.) A number whose X lock or
# socket is there is someone else's. Only a server that answers is taken.
vk_start_xvfb() {
  local geometry=${1:-1024x768x24} first n step end
  first=$(( $$ % 800 ))
  for step in $(seq 0 799); do
    n=$(( (first + step) % 800 + 100 ))
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    exec {VK_DISPLAY_LOCK}>"${TMPDIR:-/tmp}/vorlank-display-$n.lock" || continue
    if ! flock -n "$VK_DISPLAY_LOCK"; then
      exec {VK_DISPLAY_LOCK}>&-
      continue
    fi
    export DISPLAY=":$n"
    # -noreset: by default the server resets when its last client leaves (a game that
    # ended, a probe with xdotool), and a client that connects meanwhile is refused: the
    # next game started then found no display.
    Xvfb "$DISPLAY" -screen 0 "$geometry" -nolisten tcp -noreset >"$VK_SCRATCH/xvfb.log" 2>&1 &
    VK_XVFB_PID=$!
    end=$(vk_deadline "$VK_START_SECONDS")
    while kill -0 "$VK_XVFB_PID" 2>/dev/null && ! xdotool getdisplaygeometry >/dev/null 2>&1; do
      vk_before "$end" || break
      sleep 0.05
    done
    if kill -0 "$VK_XVFB_PID" 2>/dev/null && xdotool getdisplaygeometry >/dev/null 2>&1; then
      vk_log "Xvfb on $DISPLAY"
      return 0
    fi
    vk_log "Xvfb on $DISPLAY did not answer: $(cat "$VK_SCRATCH/xvfb.log")"
    kill "$VK_XVFB_PID" 2>/dev/null || true
    wait "$VK_XVFB_PID" 2>/dev/null || true
    VK_XVFB_PID=
    exec {VK_DISPLAY_LOCK}>&-
  done
  vk_fail "no display number was free for Xvfb"
}

# Full screen asks the window manager (_NET_WM_STATE_FULLSCREEN): with none, SDL's
# full-screen window keeps its size on a bare X server. openbox is small, starts in a
# moment and honours it; it also closes windows the ordinary way on Alt+F4.
vk_start_wm() {
  local end
  command -v openbox >/dev/null || vk_fail "openbox is not installed"
  openbox --sm-disable --config-file /etc/xdg/openbox/rc.xml >"$VK_SCRATCH/wm.log" 2>&1 &
  VK_WM_PID=$!
  end=$(vk_deadline "$VK_START_SECONDS")
  # It owns the screen's window-manager selection once it runs.
  until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
    kill -0 "$VK_WM_PID" 2>/dev/null || vk_fail "openbox did not start: $(cat "$VK_SCRATCH/wm.log")"
    vk_before "$end" || vk_fail "openbox did not take the screen"
    sleep 0.05
  done
  vk_log "openbox is managing $DISPLAY"
}

# Weston's X11 back-end draws the compositor's output in a window of the private X
# server, so a Wayland client is seen in its screenshots and driven with xdotool. The
# output fills the top-left WIDTHxHEIGHT of the screen.
vk_start_weston() {
  local size=${1:-800x600} end
  command -v weston >/dev/null || vk_fail "weston is not installed"
  VK_WAYLAND_RUNTIME_DIR="$VK_SCRATCH/wayland"
  mkdir -m 700 "$VK_WAYLAND_RUNTIME_DIR"
  VK_WAYLAND_DISPLAY=vorlank-test
  XDG_RUNTIME_DIR="$VK_WAYLAND_RUNTIME_DIR" weston --backend=x11-backend.so --use-pixman \
    --socket="$VK_WAYLAND_DISPLAY" --width="${size%x*}" --height="${size#*x}" >"$VK_SCRATCH/weston.log" 2>&1 &
  VK_WESTON_PID=$!
  end=$(vk_deadline "$VK_START_SECONDS")
  until [ -S "$VK_WAYLAND_RUNTIME_DIR/$VK_WAYLAND_DISPLAY" ] && grep -q 'weston-desktop-shell' "$VK_SCRATCH/weston.log"; do
    kill -0 "$VK_WESTON_PID" 2>/dev/null || vk_fail "weston did not start: $(cat "$VK_SCRATCH/weston.log")"
    vk_before "$end" || vk_fail "weston did not open its socket"
    sleep 0.05
  done
  # Weston follows the X pointer only from the pointer's first entry into its window: a
  # pointer already inside when the window maps (the screen's centre) stays at 0,0 for
  # it, and a click then lands on the panel's terminal launcher. Out and back in.
  xdotool mousemove "$((${size%x*} + 10))" "$((${size#*x} + 10))"
  sleep 0.2
  xdotool mousemove 1 "$((${size#*x} - 1))"
  vk_log "weston on $DISPLAY serves $VK_WAYLAND_DISPLAY"
}

vk_start_game() {
  local binary=$1 data=${2:-}
  VK_GAME_DIR="$VK_SCRATCH/game"
  VK_WINDOW=  # a new game has a window of its own
  mkdir -p "$VK_GAME_DIR"
  if [ -n "$data" ]; then ln -s "$data" "$VK_GAME_DIR/data"; fi
  if [ -n "$VK_WAYLAND_DISPLAY" ]; then
    # A Wayland client only: no X display to fall back on.
    (cd "$VK_GAME_DIR" && exec env -u DISPLAY WAYLAND_DISPLAY="$VK_WAYLAND_DISPLAY" \
      XDG_RUNTIME_DIR="$VK_WAYLAND_RUNTIME_DIR" SDL_AUDIODRIVER="$VK_AUDIO_DRIVER" XDG_CONFIG_HOME="$VK_SCRATCH/config" \
      "$binary" </dev/null >"$VK_SCRATCH/game.log" 2>&1) &
  else
    (cd "$VK_GAME_DIR" && SDL_AUDIODRIVER="$VK_AUDIO_DRIVER" XDG_CONFIG_HOME="$VK_SCRATCH/config" exec "$binary" </dev/null >"$VK_SCRATCH/game.log" 2>&1) &
  fi
  VK_GAME_PID=$!
  vk_log "game started as $VK_GAME_PID in $VK_GAME_DIR"
}

# Prints the first window matching the xdotool search arguments, waiting up to
# VK_START_SECONDS.
vk_wait_window() {
  local end found
  end=$(vk_deadline "$VK_START_SECONDS")
  while vk_before "$end"; do
    found=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -n 1)
    if [ -n "$found" ]; then
      echo "$found"
      return 0
    fi
    if [ -n "$VK_GAME_PID" ] && ! kill -0 "$VK_GAME_PID" 2>/dev/null; then return 1; fi
    sleep 0.05
  done
  return 1
}

vk_window_geometry() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

vk_wait_game_window() {
  VK_WINDOW=$(vk_wait_window --name '^Vorlank$') || vk_fail "the game window did not appear"
  vk_log "game window $VK_WINDOW at $(vk_window_geometry "$VK_WINDOW")"
}

# Window pixels of a logical point while the window shows the 320 x 240 space doubled.
vk_doubled() { echo $((2 * $1)) $((2 * $2)); }

# True while the question is on screen: both buttons in their fill colours.
vk_question_shown() {
  local shot="$VK_SCRATCH/latest.png" px py seen_yes seen_no
  vk_window_shot "$shot" 2>/dev/null || return 1
  read -r px py <<<"$(vk_doubled $VK_QUESTION_YES_POINT)"
  seen_yes=$(vk_pixel "$shot" "$px" "$py")
  read -r px py <<<"$(vk_doubled $VK_QUESTION_NO_POINT)"
  seen_no=$(vk_pixel "$shot" "$px" "$py")
  if [ "${1:-}" = selected-yes ]; then
    vk_colour_near "$seen_yes" "$VK_QUESTION_SELECTED" && vk_colour_near "$seen_no" "$VK_QUESTION_OTHER"
  else
    vk_colour_near "$seen_yes" "$VK_QUESTION_OTHER" && vk_colour_near "$seen_no" "$VK_QUESTION_SELECTED"
  fi
}

vk_wait_question() {
  local end
  [ -n "$VK_WINDOW" ] || vk_wait_game_window
  end=$(vk_deadline "$VK_START_SECONDS")
  until vk_question_shown "$@"; do
    kill -0 "$VK_GAME_PID" 2>/dev/null || vk_fail "the game ended before the question appeared"
    vk_before "$end" || vk_fail "the start-up question did not appear (No highlighted)"
    sleep 0.05
  done
  vk_log "the question is shown${1:+ ($1)}"
}

vk_answer_question() {
  local answer=$1 how=${2:-key} px py end
  vk_wait_question
  vk_log "answering the question $answer by $how"
  case "$answer:$how" in
    no:key | yes:key)
      # The question reads Y and N from their key events: a press and release in one
      # frame still counts.
      xdotool windowfocus --sync "$VK_WINDOW" key "${answer:0:1}"
      ;;
    no:click | yes:click)
      if [ "$answer" = yes ]; then read -r px py <<<"$(vk_doubled $VK_QUESTION_YES_CENTRE)"; else
        read -r px py <<<"$(vk_doubled $VK_QUESTION_NO_CENTRE)"; fi
      xdotool mousemove --window "$VK_WINDOW" "$px" "$py" mousedown 1
      sleep 0.1
      xdotool mouseup 1
      ;;
    no:wait) ;;
    *) vk_fail "vk_answer_question: no|yes and key|click, or no wait; not $answer $how" ;;
  esac
}

vk_wait_question_closed() {
  local end
  end=$(vk_deadline "$VK_START_SECONDS")
  while kill -0 "$VK_GAME_PID" 2>/dev/null && vk_question_shown; do
    vk_before "$end" || vk_fail "the start-up question did not close"
    sleep 0.05
  done
  vk_log "the question has closed"
}

vk_screenshot() {
  if command -v xwd >/dev/null; then
    xwd -root -silent | convert xwd:- "png:$1"
  else
    import -window root "png:$1"
  fi
}

vk_pixel() {
  local p="p{$2,$3}"
  convert "$1" -format "%[fx:int(255*$p.r+0.5)] %[fx:int(255*$p.g+0.5)] %[fx:int(255*$p.b+0.5)]" info:
}

# One window pixel is what most polls need: the window alone is a fraction of the
# screen to read back, so a loaded machine still samples short phases.
vk_window_shot() {
  xwd -id "$VK_WINDOW" -silent | convert xwd:- "png:$1"
}

vk_game_pixel() {
  local shot="$VK_SCRATCH/latest.png"  # kept for a look after a failure (VK_KEEP_SCRATCH=1)
  vk_window_shot "$shot"
  vk_pixel "$shot" "$1" "$2"
}

vk_colour_near() {
  local r1 g1 b1 r2 g2 b2
  read -r r1 g1 b1 <<<"$1"
  read -r r2 g2 b2 <<<"$2"
  local d
  for d in $((r1 - r2)) $((g1 - g2)) $((b1 - b2)); do
    [ "${d#-}" -le "$VK_TOLERANCE" ] || return 1
  done
}

# "r g b" of every opaque colour of a rectangle of a palette sheet; each sheet is
# converted once per test.
vk_sheet_colours() {
  local sheet=$1 geometry=$2 png
  png=$(vk_sheet_png "$sheet") || exit 1
  convert "$png" -crop "$geometry" +repage -unique-colors -depth 8 txt:- |
    sed -nE 's/^[0-9]+,[0-9]+: *\( *([0-9]+), *([0-9]+), *([0-9]+)(, *([0-9]+))?\).*/\1 \2 \3 \5/p' |
    awk '$4 == "" || $4 > 0 { print $1, $2, $3 }'
}

# The sheet as RGBA PNG, keyed pixels transparent, converted once per test; prints its
# path. A test may put a sheet of its own making there first.
vk_sheet_png() {
  local png="$VK_SCRATCH/$1.png"
  [ -f "$png" ] || "$VK_IMAGE_TOOL" topng "$VK_DATA/$1" "$png" --key >/dev/null || vk_fail "could not convert $VK_DATA/$1"
  echo "$png"
}

# A picture of the 640x480 window as the 320x240 logical screen the checks read.
vk_logical() {
  convert "$1" -sample 320x240! "$2" || vk_fail "could not read the picture $1"
}

# "matched opaque stray" for rectangle U V W H of a sheet shown at logical X Y of a
# picture, drawn in colour TINT: matched counts the opaque texels that show in their
# colour tinted, stray the transparent ones where the picture shows the tinted full-bright
# colour anyway (a glyph's fill where the expected glyph has none).
vk_sprite_score() {
  local picture=$1 sheet=$2 u=$3 v=$4 w=$5 h=$6 x=$7 y=$8 tint=${9:-255 255 255}
  local tr tg tb png
  read -r tr tg tb <<<"$tint"
  png=$(vk_sheet_png "$sheet") || exit 1
  paste -d ' ' \
    <(convert "$png" -crop "${w}x${h}+${u}+${v}" +repage -depth 8 rgba:- | od -An -v -tu1 -w4) \
    <(convert "$picture" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 rgb:- | od -An -v -tu1 -w3) |
    awk -v tol="$VK_TOLERANCE" -v tr="$tr" -v tg="$tg" -v tb="$tb" '
      function near(a, b) { return (a - b <= tol && b - a <= tol) }
      $4 == 255 {
        opaque++
        if (near(int($1 * tr / 255 + 0.5), $5) && near(int($2 * tg / 255 + 0.5), $6) &&
            near(int($3 * tb / 255 + 0.5), $7)) matched++
      }
      $4 == 0 && near(tr, $5) && near(tg, $6) && near(tb, $7) { stray++ }
      END { printf "%d %d %d\n", matched, opaque, stray }'
}

# Share of a sprite's opaque texels that must show on screen in their own colour; the
# rest may be covered by things drawn later (the frame, the wipe's last band).
VK_MIN_MATCH_PERCENT=90
vk_score_passes() {
  local matched=$1 opaque=$2
  [ "$opaque" -gt 0 ] && [ $((100 * matched)) -ge $((VK_MIN_MATCH_PERCENT * opaque)) ]
}

# Fails unless the sprite shows: vk_expect_sprite WHAT PICTURE SHEET U V W H X Y [TINT]
vk_expect_sprite() {
  local what=$1 matched opaque
  shift
  read -r matched opaque _ <<<"$(vk_sprite_score "$@")"
  vk_score_passes "$matched" "$opaque" || vk_fail "$what: $matched of $opaque texels of $2 show at ($7, $8)"
}

# Fails if the sprite shows: the place is expected to hold something else.
vk_expect_no_sprite() {
  local what=$1 matched opaque
  shift
  read -r matched opaque _ <<<"$(vk_sprite_score "$@")"
  [ "$opaque" -gt 0 ] || vk_fail "$what: the sprite has no opaque texel to look for"
  vk_score_passes "$matched" "$opaque" && vk_fail "$what: $matched of $opaque texels of $2 show at ($7, $8)"
  return 0
}

# Fails unless TEXT is drawn at logical X Y in COLOUR. Text is drawn over everything
# else, so each glyph of img_font0 (16x24 cells from the space, 8 to a row) must show
# whole, with none of the fill colour beside it: one wrong digit fails.
vk_expect_text() {
  local picture=$1 x=$2 y=$3 colour=$4 text=$5 i code k matched opaque stray
  for ((i = 0; i < ${#text}; i++)); do
    printf -v code '%d' "'${text:i:1}"
    k=$((code - 32))
    read -r matched opaque stray <<<"$(vk_sprite_score "$picture" img_font0 $((16 * (k % 8))) $((24 * (k / 8))) 16 24 \
      $((x + 16 * i)) "$y" "$colour")"
    if [ "$matched" -ne "$opaque" ] || [ "$stray" -ne 0 ]; then
      vk_fail "\"$text\" in ($colour) at ($x, $y): character $((i + 1)) shows $matched of $opaque texels and $stray stray pixels"
    fi
  done
}

# Logical pixels of a rectangle W H X Y of a picture near COLOUR.
vk_colour_count() {
  local picture=$1 colour=$2 w=$3 h=$4 x=$5 y=$6 r g b
  read -r r g b <<<"$colour"
  convert "$picture" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 rgb:- | od -An -v -tu1 -w3 |
    awk -v tol="$VK_TOLERANCE" -v r="$r" -v g="$g" -v b="$b" '
      function near(a, c) { return (a - c <= tol && c - a <= tol) }
      near($1, r) && near($2, g) && near($3, b) { n++ }
      END { print n + 0 }'
}

# The screen wipe is drawn in black, which no picture of the game's scenes uses.
vk_check_no_wipe() {
  local dark
  dark=$(vk_colour_count "$1" "0 0 0" 320 240 0 0)
  [ "$dark" -eq 0 ] || vk_fail "$dark pixels of the screen wipe still show"
}

# Lines of file $2 (colours) not within tolerance $3 of any colour of file $1.
vk_colours_apart() {
  awk -v tol="$3" '
    function near(a, b) { return (a - b <= tol && b - a <= tol) }
    NR == FNR { r[NR] = $1; g[NR] = $2; b[NR] = $3; k = NR; next }
    { for (i = 1; i <= k; i++) if (near($1, r[i]) && near($2, g[i]) && near($3, b[i])) next; print }
  ' "$1" "$2"
}

vk_wait_game_pixel() {
  local px=$1 py=$2 colour=$3 end seen
  end=$(vk_deadline "$4")
  while vk_before "$end"; do
    seen=$(vk_game_pixel "$px" "$py")
    if vk_colour_near "$seen" "$colour"; then return 0; fi
    sleep 0.02
  done
  vk_log "pixel ($px,$py) is ($seen), not ($colour)"
  return 1
}

# The game samples the keyboard once a frame: a press and release between two samples
# is never seen. Each key stays down for VK_KEY_HOLD_SECONDS, several frames even on a
# loaded machine (holding is harmless: the game acts on the press).
VK_KEY_HOLD_SECONDS=${VK_KEY_HOLD_SECONDS:-0.15}
vk_press_keys() {
  local key
  xdotool windowfocus --sync "$VK_WINDOW"
  for key in "$@"; do
    xdotool keydown "$key"
    sleep "$VK_KEY_HOLD_SECONDS"
    xdotool keyup "$key"
    sleep 0.05
  done
}

# A bound for a scripted run that hangs, below the tests' own: a run takes seconds.
VK_SCRIPTED_SECONDS=${VK_SCRIPTED_SECONDS:-120}
vk_run_scripted() {
  local binary data=$2 script
  binary=$(readlink -f "$1")
  script=$(readlink -f "$3")
  shift 3
  VK_GAME_DIR="$VK_SCRATCH/game"
  mkdir -p "$VK_GAME_DIR"
  rm -f "$VK_GAME_DIR/data"
  if [ -n "$data" ]; then ln -s "$data" "$VK_GAME_DIR/data"; fi
  vk_log "scripted run of $(grep -cE '^[0-9]' "$script") script lines"
  (cd "$VK_GAME_DIR" && SDL_AUDIODRIVER="$VK_AUDIO_DRIVER" XDG_CONFIG_HOME="$VK_SCRATCH/config" \
    exec timeout --kill-after=10 "$VK_SCRIPTED_SECONDS" "$binary" "$@" "$script" \
    </dev/null >"$VK_SCRATCH/state" 2>"$VK_SCRATCH/game.log")
  VK_GAME_STATUS=$?
  [ "$VK_GAME_STATUS" -ne 124 ] || vk_fail "the scripted run did not end within $VK_SCRIPTED_SECONDS s"
  vk_log "scripted run ended with status $VK_GAME_STATUS: $(tr '\n' ' ' <"$VK_SCRATCH/state")"
}

vk_state() { awk -v name="$1" '$1 == name { print $2 }' "$VK_SCRATCH/state"; }

# The logo takes 140 frames; the menu opens on a press of Z on the title and EASY is its
# first row.
VK_TO_EASY_FRAMES=172
vk_script_to_easy() {
  printf '%s\n' "145 -  # the logo" "1 J    # the menu" "25 -" "1 J    # EASY"
}

vk_wait_exit() {
  local end
  end=$(vk_deadline "$1")
  while kill -0 "$VK_GAME_PID" 2>/dev/null; do
    vk_before "$end" || vk_fail "the game did not end within $1 s"
    sleep 0.05
  done
  wait "$VK_GAME_PID"
  VK_GAME_STATUS=$?
  VK_GAME_PID=
  vk_log "game ended with status $VK_GAME_STATUS"
}
