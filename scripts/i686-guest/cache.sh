# shellcheck shell=bash
# Keeping the cache of emulated PCs that build.sh fills: sourced by it, and by
# check-cache.sh, which runs these on a cache of its own.

# Unmounts whatever is mounted at or below FOLDER, deepest first and lazily
# (a process of a killed build may still use it), then removes FOLDER without
# crossing into another file system: mmdebstrap mounts the host's /proc, /sys
# and /dev inside the root filesystem it makes, and a build killed outright
# leaves them there.
remove_build_folder() {
  local folder=$1 target
  findmnt -ln -o TARGET | while read -r target; do
    case $target in "$folder" | "$folder"/*) echo "$target" ;; esac
  done | sort -r | while read -r target; do umount -l "$target"; done
  rm -rf --one-file-system "$folder"
}

# Removes the build folders of earlier builds from CACHE. Only with the
# cache's lock held: then no other build is running, and any build folder
# left is one whose build was killed before it could remove it.
remove_stale_builds() {
  local folder
  for folder in "$1"/.build-*; do
    if [ -d "$folder" ]; then
      echo "i686-guest: removing $folder, left by a build that was stopped" >&2
      remove_build_folder "$folder"
    fi
  done
}

# Keeps the COUNT PCs in CACHE that were used last (build.sh touches a PC's
# folder each time it hands it out) and removes the others. Every folder but
# the build folders is a complete PC: a build renames its folder when done.
keep_recent_guests() {
  local cache=$1 count=$2
  find "$cache" -mindepth 1 -maxdepth 1 -type d ! -name '.build-*' -printf '%T@ %p\n' |
    sort -rn | tail -n +$((count + 1)) | cut -d' ' -f2- |
    while read -r guest; do rm -rf --one-file-system "$guest"; done
}

# Run through sudo, gives the cache back to the user who ran it: CACHE with
# all it holds but build folders, and the folders above it that are root's
# (made by this run or an earlier one) up to the first that is the user's, so
# that their ~/.cache never holds folders of root's. Nothing when no folder
# on the way to the cache is theirs: sudo with root's own HOME puts the cache
# in root's folders. Never into a build folder: one left by a killed build may
# still have the host's /dev mounted in it.
hand_back_cache() {
  [ -n "${SUDO_UID:-}" ] || return 0
  local cache=$1 folder=$1 above=()
  until [ "$(stat -c %u "$folder")" = "$SUDO_UID" ]; do
    [ "$folder" = / ] && return 0
    [ "$folder" = "$cache" ] || above+=("$folder")
    folder=$(dirname "$folder")
  done
  find "$cache" -name '.build-*' -prune -o -exec chown -h "$SUDO_UID:${SUDO_GID:?}" '{}' +
  ((${#above[@]} == 0)) || chown "$SUDO_UID:$SUDO_GID" "${above[@]}"
}
