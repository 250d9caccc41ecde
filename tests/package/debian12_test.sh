#!/usr/bin/env bash
# The package where users install it: a minimal Debian 12 made with debootstrap (kept
# under the build tree between runs), the .deb installed there with apt, and the
# installed game played by an unprivileged user on an X server of its own: the question
# shows, N gives the title, Escape ends it with status 1, and the save is in that user's
# XDG data directory. Then the same with Debian's classic SDL 1.2 in place of
# sdl12-compat, as the game runs when built where that library is installed; and the
# save still there once the package is removed.
#   debian12_test.sh BUILD_DIR
# Skipped (status 77) only where debootstrap cannot run: not root, no debootstrap, no
# mount namespace, or no Debian mirror to fetch from.
set -uo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
build=$(cd "$1" && pwd)
SKIP=77
MIRROR=http://deb.debian.org/debian
SUITE=bookworm
SKY="159 207 255"  # the title's sky at window pixel (320, 60)
SKY_POINT="320 60"

skip() {
  echo "SKIPPED: $*"
  exit "$SKIP"
}
[ "$(id -u)" = 0 ] || skip "debootstrap and chroot need root"
command -v debootstrap >/dev/null 2>&1 || skip "debootstrap is not installed (tools/setup.sh test installs it)"

# Every mount below belongs to a mount namespace of this test's own, so none outlives it.
if [ -z "${VORLANK_DEBIAN12_NAMESPACE:-}" ]; then
  unshare --mount --propagation private true 2>/dev/null || skip "no mount namespace can be made here (unshare --mount)"
  VORLANK_DEBIAN12_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
fi

# shellcheck source=../window/lib.sh
source "$here/../window/lib.sh"
cache="$build/debian12"
mkdir -p "$cache/archives/partial" "$cache/lists/partial"
base="$cache/minbase-$SUITE.tar"
root=
mounts=()

unmount_all() {
  local m
  for ((m = ${#mounts[@]} - 1; m >= 0; m--)); do umount -l "${mounts[m]}" 2>/dev/null; done
  mounts=()
}
finish() {
  vk_cleanup
  unmount_all
  [ -z "$root" ] || rm -rf --one-file-system "$root"
}
vk_setup
trap finish EXIT

# The system itself, made once and kept as a tar file: a fresh copy of it for every run.
if [ ! -s "$base" ]; then
  vk_log "debootstrap --variant=minbase $SUITE (kept in $base)"
  fresh="$cache/new-root"
  rm -rf --one-file-system "$fresh"
  if ! debootstrap --variant=minbase --cache-dir="$cache/archives" "$SUITE" "$fresh" "$MIRROR" \
    >"$cache/debootstrap.log" 2>&1; then
    tail -n 5 "$cache/debootstrap.log"
    rm -rf --one-file-system "$fresh"
    skip "debootstrap could not make a Debian 12 system from $MIRROR (its log: $cache/debootstrap.log)"
  fi
  tar -C "$fresh" -cf "$base.part" . && mv "$base.part" "$base" || vk_fail "could not keep the system in $base"
  rm -rf --one-file-system "$fresh"
fi
root=$(mktemp -d "${TMPDIR:-/tmp}/vorlank-debian12.XXXXXX")
tar -C "$root" -xf "$base" || vk_fail "could not unpack $base"
cp /etc/resolv.conf "$root/etc/resolv.conf" 2>/dev/null || true

bind() {  # bind SOURCE TARGET_IN_ROOT
  mkdir -p "$root$2"
  mount --bind "$1" "$root$2" || vk_fail "could not mount $1 on $root$2"
  mounts+=("$root$2")
}
mount -t proc proc "$root/proc" || vk_fail "could not mount /proc in the system"
mounts+=("$root/proc")
mount -t tmpfs tmpfs "$root/dev/shm" && mounts+=("$root/dev/shm")
# apt's downloads and lists outlive the run, so a later one fetches only what changed.
bind "$cache/archives" /var/cache/apt/archives
bind "$cache/lists" /var/lib/apt/lists
# The X server's socket (a client also finds it by its abstract name).
mkdir -p /tmp/.X11-unix
bind /tmp/.X11-unix /tmp/.X11-unix
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive LANG=C.UTF-8 "$@"; }

# The package, built as a user would build it (as the one component there is, so that
# the player's build/install_manifest.txt is left alone).
[ -e "$build/install_manifest_Unspecified.txt" ] && component_manifest_kept=1 || component_manifest_kept=
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$VK_SCRATCH/out" \
  -D "CPACK_INSTALL_CMAKE_PROJECTS=$build;vorlank;Unspecified;/" >"$VK_SCRATCH/cpack.log" 2>&1 \
  || { cat "$VK_SCRATCH/cpack.log"; vk_fail "cpack did not build the package"; }
[ -n "$component_manifest_kept" ] || rm -f "$build/install_manifest_Unspecified.txt"
deb=$(ls "$VK_SCRATCH"/out/vorlank_*.deb 2>/dev/null | head -n 1)
[ -n "$deb" ] || vk_fail "no vorlank_*.deb was written"
cp "$deb" "$root/tmp/"
deb_in_root="/tmp/$(basename "$deb")"

vk_log "apt-get update in the system"
if ! in_root apt-get update -qq >"$VK_SCRATCH/apt.log" 2>&1; then
  cat "$VK_SCRATCH/apt.log"
  ls "$cache/lists/"*_Packages >/dev/null 2>&1 || skip "no package lists could be fetched from $MIRROR"
  vk_log "apt-get update failed: the lists of an earlier run stand in"
fi
before=$(in_root dpkg-query -W -f '${Package}\n' | wc -l)
vk_log "apt-get install $deb_in_root"
in_root apt-get install -y -q "$deb_in_root" >"$VK_SCRATCH/apt.log" 2>&1 \
  || { tail -n 30 "$VK_SCRATCH/apt.log"; vk_fail "apt-get could not install the package"; }
after=$(in_root dpkg-query -W -f '${Package}\n' | wc -l)
vk_log "apt installed $((after - before)) packages on the $before of the minimal system"
in_root dpkg-query -W -f '${Status}' vorlank | grep -q 'install ok installed' || vk_fail "vorlank is not installed"
missing=$(in_root ldd /usr/libexec/vorlank/vorlank | grep 'not found')
[ -z "$missing" ] || vk_fail "the installed game lacks libraries: $missing"
in_root useradd --create-home --shell /bin/sh player || vk_fail "could not add a user"
player_uid=$(in_root id -u player)

# The installed launcher as the player starts it from a desktop session: a clean
# environment with the display, nothing of the test's.
play_installed() {  # play_installed LABEL [ENV=VALUE...]
  local label=$1
  shift
  VK_WINDOW=
  chroot "$root" setpriv --reuid=player --regid=player --init-groups \
    env -i HOME=/home/player USER=player LOGNAME=player SHELL=/bin/sh LANG=C.UTF-8 \
    PATH=/usr/local/bin:/usr/bin:/bin:/usr/games DISPLAY="$DISPLAY" "$@" \
    vorlank </dev/null >"$VK_SCRATCH/game.log" 2>&1 &
  VK_GAME_PID=$!
  vk_log "$label: the installed game started as $VK_GAME_PID"
  vk_answer_question no key
  vk_wait_game_pixel $SKY_POINT "$SKY" "$VK_START_SECONDS" || vk_fail "$label: N did not lead to the title"
  vk_log "$label: the title is shown"
  vk_press_keys Escape
  vk_wait_exit 20
  [ "$VK_GAME_STATUS" = 1 ] || vk_fail "$label: Escape ended the game with status $VK_GAME_STATUS, not 1"
  if [ -s "$VK_SCRATCH/game.log" ]; then
    vk_log "$label: the game printed:"
    cat "$VK_SCRATCH/game.log"
  fi
}

vk_start_xvfb 1024x768x24

play_installed "sdl12-compat"
save="$root/home/player/.local/share/vorlank/save"
[ "$(stat -c %s "$save" 2>/dev/null)" = 1072 ] || vk_fail "no 1072-byte save in the player's XDG data directory"
[ "$(stat -c %u "$save")" = "$player_uid" ] || vk_fail "the save does not belong to the player"
[ "$(readlink "$root/home/player/.local/share/vorlank/data")" = /usr/share/games/vorlank/data ] \
  || vk_fail "the player's data/ does not link the installed data"

# Debian's classic SDL 1.2 conflicts with sdl12-compat's shim, so it comes unpacked
# beside it with the libraries it needs, and the game finds it first.
vk_log "the classic SDL 1.2"
in_root sh -c 'cd /tmp && apt-get download -q libsdl1.2debian' >"$VK_SCRATCH/apt.log" 2>&1 \
  || { cat "$VK_SCRATCH/apt.log"; vk_fail "could not fetch libsdl1.2debian"; }
classic_deps=$(in_root sh -c 'dpkg-deb -f /tmp/libsdl1.2debian_*.deb Depends' | sed 's/([^)]*)//g; s/,/ /g')
# shellcheck disable=SC2086 # a list of package names
in_root apt-get install -y -q --no-install-recommends $classic_deps >"$VK_SCRATCH/apt.log" 2>&1 \
  || { tail -n 20 "$VK_SCRATCH/apt.log"; vk_fail "could not install what the classic SDL 1.2 needs: $classic_deps"; }
in_root sh -c 'dpkg-deb -x /tmp/libsdl1.2debian_*.deb /opt/classic-sdl' || vk_fail "could not unpack the classic SDL 1.2"
classic_lib=/opt/classic-sdl/usr/lib/x86_64-linux-gnu
[ -e "$root$classic_lib/libSDL-1.2.so.0" ] || vk_fail "the classic SDL 1.2 has no $classic_lib/libSDL-1.2.so.0"
in_root env LD_LIBRARY_PATH="$classic_lib" ldd /usr/libexec/vorlank/vorlank | grep -q "$classic_lib/libSDL-1.2.so.0" \
  || vk_fail "the game does not load the classic SDL 1.2"
rm -f "$save"
play_installed "classic SDL 1.2" LD_LIBRARY_PATH="$classic_lib"
[ "$(stat -c %s "$save" 2>/dev/null)" = 1072 ] || vk_fail "the classic SDL 1.2 game kept no save"

# Removing the package leaves the player's scores alone.
in_root apt-get remove -y -q vorlank >"$VK_SCRATCH/apt.log" 2>&1 || { cat "$VK_SCRATCH/apt.log"; vk_fail "apt-get remove failed"; }
[ ! -e "$root/usr/games/vorlank" ] && [ ! -e "$root/usr/share/games/vorlank" ] || vk_fail "apt-get remove left the game behind"
[ "$(stat -c %s "$save" 2>/dev/null)" = 1072 ] || vk_fail "removing the package took the player's save"

echo "debian12 test passed"
