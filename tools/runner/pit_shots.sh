#!/usr/bin/env bash
# Pictures of a stage's pits as the player meets them: the stage report names the pits,
# the stage's clearing replay is played to find the first frame in which the player is
# at the lip of each one (within 40 px before its left edge), and vorlank-shot paints
# those frames side by side into one PNG.
#   pit_shots.sh BUILD_DIR STAGE.stage REPLAY.script OUT.png
set -euo pipefail

fail() {
  echo "pit_shots: $*" >&2
  exit 1
}

[ $# -eq 4 ] || fail "usage: pit_shots.sh BUILD_DIR STAGE.stage REPLAY.script OUT.png"
build=$(readlink -f "$1")
stage=$(readlink -f "$2")
replay=$(readlink -f "$3")
out=$(readlink -m "$4")
for tool in tools/stagec/vorlank-stagec tools/runner/vorlank-run tools/runner/vorlank-shot; do
  [ -x "$build/$tool" ] || fail "no $tool in $build"
done
[ -f "$stage" ] || fail "no stage source at '$stage'"
[ -f "$replay" ] || fail "no replay at '$replay'"

cd "$build"
# "pits (...): x 640-704, 2816-2864 (2, 112 px)" -> the left edges 640 2816
edges=$(tools/stagec/vorlank-stagec report "$stage" | sed -n 's/.*pits ([^)]*): x //p' | sed 's/ (.*//' |
  tr ',' '\n' | sed 's/ //g; s/-.*//')
[ -n "$edges" ] || fail "$stage has no pits"
positions=$(tools/runner/vorlank-run --every 5 "$replay")
frames=()
for edge in $edges; do
  # progress lines: frame N ... x X y Y
  frame=$(awk -v edge="$edge" '$1 == "frame" {
            for (i = 3; i < NF; ++i) if ($i == "x") { x = $(i + 1) }
            if (x >= edge - 40 && x <= edge) { print $2; exit } }' <<<"$positions")
  if [ -n "$frame" ]; then
    frames+=("$frame")
    echo "pit at x $edge: frame $frame"
  else
    echo "pit at x $edge: the replay never stands at its lip"
  fi
done
[ ${#frames[@]} -gt 0 ] || fail "the replay meets none of the pits"
tools/runner/vorlank-shot "$replay" "$out" "${frames[@]}" >/dev/null
echo "$out: ${#frames[@]} pits"
