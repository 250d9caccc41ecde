#!/usr/bin/env bash
# The Debian package: its control data, its files, and its launcher run from a
# scratch root with a player directory of its own; then an install under a prefix of the
# player's own, its desktop entry and its uninstall.
set -euo pipefail
build=$(cd "$1" && pwd)
scratch=$(mktemp -d)
fail() { echo "FAIL: $*" >&2; exit 1; }

# The player's own record of an install, build/install_manifest.txt, is never written
# here: every install below is of the one component there is, whose manifest has a name
# of its own and is removed again.
manifest="$build/install_manifest.txt"
manifest_before=$(stat -c '%Y %s' "$manifest" 2>/dev/null || echo absent)
component_manifest="$build/install_manifest_Unspecified.txt"
[ -e "$component_manifest" ] && component_kept=1 || component_kept=
finish() {
  [ -n "$component_kept" ] || rm -f "$component_manifest"
  rm -rf "$scratch"
}
trap finish EXIT

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/out" \
  -D "CPACK_INSTALL_CMAKE_PROJECTS=$build;vorlank;Unspecified;/" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; fail "cpack did not build the package"; }
deb=$(ls "$scratch"/out/vorlank_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || fail "no vorlank_*.deb was written"

# The libraries the game links (found by dpkg-shlibdeps) and those it loads at run time.
depends=$(dpkg-deb -f "$deb" Depends)
for need in 'libsdl1.2-compat-shim (>= 1.2.60)' libsdl-mixer1.2 libgl1 libopengl0 libc6 libstdc++6; do
  case ", $depends" in *", $need"*) ;; *) fail "Depends lacks $need: $depends" ;; esac
done

root="$scratch/root"
dpkg-deb -x "$deb" "$root"
chmod 755 "$scratch"  # the unprivileged player below reads the unpacked package
doc=usr/share/doc/vorlank
for file in usr/games/vorlank usr/libexec/vorlank/vorlank usr/share/applications/vorlank.desktop \
            usr/share/games/vorlank/data/stg_00 usr/share/games/vorlank/data/img_chara0 \
            usr/share/games/vorlank/data/0.wav usr/share/games/vorlank/data/bgm4.ogg \
            $doc/copyright $doc/changelog.gz $doc/README.md \
            usr/share/man/man6/vorlank.6.gz usr/share/metainfo/org.vorlank.Vorlank.metainfo.xml; do
  [ -e "$root/$file" ] || fail "package lacks /$file"
done
[ -x "$root/usr/games/vorlank" ] || fail "the launcher is not executable"
[ ! -e "$root/usr/libexec/vorlank/installed-files" ] || fail "the package carries an uninstall list: apt removes it"
ls "$scratch"/out/vorlank-dbgsym_*.ddeb >/dev/null 2>&1 || fail "no debug symbol package was written"
# Every icon size, each the pixel art enlarged by a whole factor: its pixels come in
# square blocks of that factor (a smooth or off-size scaling breaks them up).
for size in 16 32 48 64 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/vorlank.png"
  [ -e "$icon" ] || fail "package lacks the ${size}x$size icon"
  [ "$(identify -format '%wx%h' "$icon")" = "${size}x$size" ] || fail "the ${size}x$size icon is $(identify -format '%wx%h' "$icon")"
  case $size in 16 | 32) factor=1 ;; 48) factor=3 ;; *) factor=$((size / 32)) ;; esac
  if [ "$factor" -gt 1 ]; then
    small=$((size / factor))
    convert "$icon" -sample "${small}x$small" -sample "${size}x$size" "$scratch/blocks.png"
    [ "$(compare -metric AE "$icon" "$scratch/blocks.png" null: 2>&1)" = 0 ] \
      || fail "the ${size}x$size icon is not the ${small}-pixel art enlarged $factor times"
  fi
done
[ "$(compare -metric AE "$root/usr/share/icons/hicolor/32x32/apps/vorlank.png" "$build/data/icon.bmp" null: 2>&1)" = 0 ] \
  || fail "the 32x32 icon is not the window icon"
# The manual page points at what the package ships.
zcat "$root/usr/share/man/man6/vorlank.6.gz" | sed -n '/^\.SH SEE ALSO/,$p' >"$scratch/see_also"
grep -q "/$doc/README.md" "$scratch/see_also" || fail "the manual page's SEE ALSO does not name /$doc/README.md"
while read -r shipped; do
  [ -e "$root$shipped" ] || fail "the manual page's SEE ALSO names $shipped, which the package lacks"
done < <(grep -o '/usr/[^ ]*' "$scratch/see_also" | sed 's/[.,]$//')

# What Debian's own checkers say. Every tag of warning level or above fails the test;
# the informational ones are printed for the record.
if command -v lintian >/dev/null 2>&1; then
  lintian --display-info "$deb" >"$scratch/lintian.log" 2>&1 || true
  grep -E '^[IN]: ' "$scratch/lintian.log" || true
  if grep -E '^[EWX]: ' "$scratch/lintian.log"; then fail "lintian reports the tags above"; fi
else
  echo "lintian is not installed: the package's Debian checks were skipped"
fi
if command -v appstreamcli >/dev/null 2>&1; then
  appstreamcli validate --no-net "$root/usr/share/metainfo/org.vorlank.Vorlank.metainfo.xml" \
    >"$scratch/appstream.log" 2>&1 || { cat "$scratch/appstream.log"; fail "the AppStream metainfo does not validate"; }
fi
grep -q '^Exec=vorlank$' "$root/usr/share/applications/vorlank.desktop" || fail "desktop entry does not start vorlank"

# The launcher's options answer without starting the game (which, with no display
# named, would say so and end with status 1).
launch() {
  local status=0
  env -u DISPLAY -u WAYLAND_DISPLAY HOME="$scratch/nohome" "$@" >"$scratch/out.log" 2>"$scratch/err.log" || status=$?
  echo "$status"
}
[ "$(launch "$root/usr/games/vorlank" --help)" = 0 ] && grep -q '^Usage: vorlank' "$scratch/out.log" \
  || fail "--help did not print the usage: $(cat "$scratch/out.log" "$scratch/err.log")"
[ "$(launch "$root/usr/games/vorlank" --version)" = 0 ] && grep -qx 'vorlank [0-9.]*' "$scratch/out.log" \
  || fail "--version did not print the version: $(cat "$scratch/out.log" "$scratch/err.log")"
for wrong in --fullscreen -x "--help --version"; do
  # shellcheck disable=SC2086 # the last case is two words on purpose
  [ "$(launch "$root/usr/games/vorlank" $wrong)" = 2 ] && grep -q 'see vorlank --help' "$scratch/err.log" \
    && ! grep -q 'display' "$scratch/err.log" || fail "'vorlank $wrong' did not end with a usage error"
done
[ "$(launch "$root/usr/games/vorlank" --uninstall)" = 1 ] && grep -q 'apt-get remove vorlank' "$scratch/err.log" \
  || fail "--uninstall of the package did not point at apt"
[ ! -e "$scratch/nohome" ] || fail "an option made the player's directory"

# Runs a launcher as an unprivileged player (root writes anywhere, so a read-only player
# directory is only read-only to someone else) under a private X server, answers the
# start-up question No as a player would, and lets the game play for a few seconds.
# Prints the status: 124 means the game was still playing when the time was up.
cat >"$scratch/play.sh" <<'PLAY'
# Inside the private X server: the game in the background as the player, No answered
# once its window shows, then a few seconds of play.
as_player() {
  if [ "$(id -u)" = 0 ]; then
    chown -R nobody:nogroup "$scratch/home" "$scratch/xdg" 2>/dev/null || true
    exec setpriv --reuid=nobody --regid=nogroup --clear-groups "$@"
  else
    exec "$@"
  fi
}
as_player "$@" </dev/null >"$GAME_LOG" 2>&1 &
game=$!
window=$(timeout 20 xdotool search --sync --name '^Vorlank$' 2>/dev/null | head -n 1)
if [ -n "$window" ]; then
  sleep 1
  xdotool key --window "$window" n
fi
for _ in $(seq 40); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$game" 2>/dev/null; then
  kill "$game"
  wait "$game" 2>/dev/null
  echo 124
else
  wait "$game"
  echo $?
fi
PLAY
run_game() {
  scratch="$scratch" GAME_LOG="$scratch/game.log" xvfb-run -a -s "-ac -screen 0 640x480x24" \
    bash "$scratch/play.sh" env -u WAYLAND_DISPLAY -u XAUTHORITY HOME="$1" XDG_DATA_HOME="${3:-}" \
    SDL_AUDIODRIVER=dummy "$2"
}
mkdir -p "$scratch/home" "$scratch/xdg"
home="$scratch/home"
launcher="$root/usr/games/vorlank"
installed="$root/usr/share/games/vorlank/data"
player_dir="$home/.local/share/vorlank"

status=$(run_game "$home" "$launcher")
[ "$status" = 124 ] || { cat "$scratch/game.log"; fail "the game did not play (status $status)"; }
[ -L "$player_dir/data" ] || fail "data/ was not linked into $player_dir"
[ "$(readlink -f "$player_dir/data")" = "$(readlink -f "$installed")" ] || fail "data/ does not point at the installed data"
[ "$(stat -c %s "$player_dir/save" 2>/dev/null)" = 1072 ] || { cat "$scratch/game.log"; fail "no 1072-byte save in $player_dir"; }
[ ! -s "$scratch/game.log" ] || { cat "$scratch/game.log"; fail "a complete install printed the lines above"; }

# A read-only player directory whose link is right: the game just plays.
chmod a-w "$player_dir"
status=$(run_game "$home" "$launcher")
[ "$status" = 124 ] && [ ! -s "$scratch/game.log" ] \
  || { cat "$scratch/game.log"; fail "a read-only player directory kept the game from playing (status $status)"; }
# The same directory with an old link (an earlier layout's, or a removed install's):
# one line says why, and the game plays with the installed data; the game's own line
# says that its save could not be written there.
chmod u+w "$player_dir"
ln -sfn /usr/share/vorlank/data "$player_dir/data"
chmod a-w "$player_dir"
status=$(run_game "$home" "$launcher")
[ "$status" = 124 ] || { cat "$scratch/game.log"; fail "a link that could not be renewed stopped the game (status $status)"; }
[ "$(wc -l <"$scratch/game.log")" = 2 ] && head -n 1 "$scratch/game.log" | grep -q "^vorlank: ln: .*Permission denied; playing with the installed data" \
  && sed -n 2p "$scratch/game.log" | grep -q "^save: not written: Permission denied; " \
  || { cat "$scratch/game.log"; fail "the fallback to the installed data was not said in one line"; }
chmod u+w "$player_dir"
status=$(run_game "$home" "$launcher")
[ "$(readlink "$player_dir/data")" = "$installed" ] || fail "a link pointing elsewhere was not renewed"
# An empty data/ (an uninstall leaves one) is no mod: the link takes its place.
rm "$player_dir/data" && mkdir "$player_dir/data"
status=$(run_game "$home" "$launcher")
[ -L "$player_dir/data" ] && [ ! -s "$scratch/game.log" ] \
  || { cat "$scratch/game.log"; fail "an empty data/ was not replaced by the link"; }

# With HOME empty and a relative XDG_DATA_HOME there is no player directory at all.
status=$(run_game "" "$launcher" relative/share)
[ "$status" = 124 ] && grep -q '^vorlank: neither HOME nor XDG_DATA_HOME names a directory; playing with the installed data' \
  "$scratch/game.log" || { cat "$scratch/game.log"; fail "without a player directory the game did not play (status $status)"; }

# A player's own data directory is kept, and XDG_DATA_HOME is honoured.
xdg="$scratch/xdg"
mkdir -p "$xdg/vorlank/data"
cp "$installed/"* "$xdg/vorlank/data/"
status=$(run_game "$home" "$launcher" "$xdg")
[ -d "$xdg/vorlank/data" ] && [ ! -L "$xdg/vorlank/data" ] || fail "the player's own data/ was replaced"
[ "$(stat -c %s "$xdg/vorlank/save" 2>/dev/null)" = 1072 ] || fail "XDG_DATA_HOME was not used for the save"

# Installed under a prefix of the player's own (one with characters a desktop entry must
# quote), the launcher goes into bin/ and the desktop entry names it in full.
local_prefix="$scratch/home/.local/my \$games \"here\""
cmake --install "$build" --prefix "$local_prefix" --component Unspecified >"$scratch/install.log" 2>&1 \
  || { cat "$scratch/install.log"; fail "cmake --install into a private prefix failed"; }
[ -x "$local_prefix/bin/vorlank" ] || fail "a private install has no bin/vorlank"
[ -e "$local_prefix/games" ] && fail "a private install made a games/ directory"
grep -qxF 'Exec="'"${scratch//\\/\\\\}"'/home/.local/my \\$games \\"here\\"/bin/vorlank"' \
  "$local_prefix/share/applications/vorlank.desktop" \
  || { grep Exec "$local_prefix/share/applications/vorlank.desktop"; fail "the private desktop entry does not name its launcher in full"; }
if command -v desktop-file-validate >/dev/null 2>&1; then
  for entry in "$root/usr/share/applications/vorlank.desktop" "$local_prefix/share/applications/vorlank.desktop"; do
    desktop-file-validate "$entry" || fail "$entry is not a valid desktop entry"
  done
else
  echo "desktop-file-validate is not installed: the desktop entries were not validated"
fi
# Its data stays apart from the player's directory, even with XDG_DATA_HOME at the
# prefix's own share/.
status=$(run_game "$home" "$local_prefix/bin/vorlank" "$local_prefix/share")
[ "$(readlink -f "$local_prefix/share/vorlank/data")" = "$(readlink -f "$local_prefix/share/games/vorlank/data")" ] \
  || fail "the private install's player directory does not link its data"
[ -f "$local_prefix/share/vorlank/save" ] || fail "the private install's game kept no save"
# Its uninstall removes every file it wrote, and the game's empty directories with them,
# and keeps the player's.
chmod -R u+w "$home"
installed_files=$(wc -l <"$local_prefix/libexec/vorlank/installed-files")
"$local_prefix/bin/vorlank" --uninstall >"$scratch/uninstall.log" 2>&1 || { cat "$scratch/uninstall.log"; fail "--uninstall failed"; }
grep -q "removed $installed_files files" "$scratch/uninstall.log" || { cat "$scratch/uninstall.log"; fail "--uninstall did not count what it removed"; }
left=$(cd "$local_prefix" && find . ! -type d | sort)
[ "$left" = "$(printf './share/vorlank/data\n./share/vorlank/save')" ] || fail "the uninstall left or removed the wrong files: $left"
[ -z "$(cd "$local_prefix" && find . -type d -path '*/vorlank*' ! -path './share/vorlank')" ] \
  || fail "the uninstall left the game's directories: $(cd "$local_prefix" && find . -type d -path '*vorlank*')"

after=$(stat -c '%Y %s' "$manifest" 2>/dev/null || echo absent)
[ "$after" = "$manifest_before" ] || fail "the test touched $manifest"
echo "package test passed"
