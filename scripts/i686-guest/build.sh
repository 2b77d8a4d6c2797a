#!/usr/bin/env bash
# Builds the emulated 32-bit PC that runs the i686 program's tests, from
# Debian's i386 packages only, and prints its folder as the last line of its
# output: the 686 kernel, a small busybox start-up image with the disk
# drivers, and an ext4 disk holding a root filesystem with 32-bit Wine, Xvfb
# and the X tools and a prepared Wine prefix, with the list of the packages
# installed (packages.txt) and the Debian release they come from (suite). The
# PC is kept in the user's cache, under a key made of the release, the package
# list and the scripts that shape it, so a later run on this machine reuses
# it; the two PCs used last are kept. It is built in a temporary folder and
# renamed at the end, so an interrupted build never leaves a half PC that
# looks complete; the next build removes what such a build left.
#
# Building needs root: unless this machine runs 32-bit x86 code itself, the
# packages' install scripts run under qemu-user through a binfmt handler that
# is registered for the build and removed again at its end, whatever happens.
# The host's dpkg never gets the i386 architecture. Run through sudo, the
# cache stays the user's.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

rootfs_packages=(
  busybox-static wine wine32 fonts-wine fonts-liberation
  libxcomposite1 libxcursor1 libxfixes3 libxi6 libxinerama1 libxrandr2 libxrender1 libxxf86vm1 libgnutls30
  xvfb x11-utils x11-apps xdotool procps
  # CTest runs the tests there as it runs the x86-64 build's tests here.
  cmake
)
kernel_packages=(linux-image-686 busybox-static)
# The drivers the start-up image loads to reach the root filesystem.
boot_modules=(virtio_pci virtio_blk ext4 crc32c_generic)
# The scripts that go into the PC; build.sh itself holds the package lists.
shaping=(build.sh initramfs-init.sh guest-init.sh prepare-prefix.sh)

suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
key=$(cd "$here" && { echo "$suite"; cat "${shaping[@]}"; } | sha256sum | cut -c1-16)
cache=${XDG_CACHE_HOME:-$HOME/.cache}/quenlow/i686-guest
guest=$cache/$key
# Hands out the PC; its folder's time tells when it was used last.
hand_out() {
  touch "$guest"
  echo "$guest"
}
if [ -f "$guest/ready" ]; then
  hand_out
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  # The cache's folders are made as the user, so that ~/.cache never becomes
  # root's. Should an earlier run have left a folder of root's on the way,
  # this fails, and the hand-back at the end of the build mends it.
  mkdir -p "$cache" 2>/dev/null || true
  exec sudo --preserve-env=HOME,XDG_CACHE_HOME "$0" "$@"
fi
. "$here/cache.sh"
"$here/host-packages.sh" >&2

sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources=/etc/apt/sources.list
binfmt=/proc/sys/fs/binfmt_misc
handler=quenlow-i386
mounted_binfmt=""
work=""
kernel_pid=""

clean_up() {
  [ -n "$kernel_pid" ] && kill "$kernel_pid" 2>/dev/null
  [ -e "$binfmt/$handler" ] && echo -1 >"$binfmt/$handler"
  [ -n "$mounted_binfmt" ] && umount "$binfmt"
  [ -n "$work" ] && remove_build_folder "$work"
  hand_back_cache "$cache"
}

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
trap clean_up EXIT
trap 'exit 130' INT TERM
# Another run may have built it while this one waited.
if [ -f "$guest/ready" ]; then
  hand_out
  exit 0
fi
remove_stale_builds "$cache"
work=$(mktemp -d "$cache/.build-XXXXXX")

stage() { echo "i686-guest: $* ($((SECONDS - started)) s)" >&2; }
started=$SECONDS

# A handler of this name now is one that a killed build left.
[ -e "$binfmt/$handler" ] && echo -1 >"$binfmt/$handler"
# The packages' install scripts are 32-bit x86 programs. Unless this machine
# runs them itself, they run under qemu-user; F: the interpreter is opened
# now, so it works inside the new root too.
if ! arch-test i386 >/dev/null 2>&1; then
  if [ ! -e "$binfmt/register" ]; then
    mount -t binfmt_misc binfmt_misc "$binfmt"
    mounted_binfmt=yes
  fi
  printf '%s' ":$handler:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F" \
    >"$binfmt/register"
fi

# The kernel, unpacked only: installing it would run its slow start-up
# image hook under qemu-user. Alongside the root filesystem.
mmdebstrap --quiet --arch=i386 --variant=extract --include="$(IFS=,; echo "${kernel_packages[*]}")" \
  "$suite" "$work/kernel-root" "$sources" >"$work/kernel.log" 2>&1 &
kernel_pid=$!

stage "root filesystem from Debian's i386 packages"
mmdebstrap --quiet --arch=i386 --variant=essential --include="$(IFS=,; echo "${rootfs_packages[*]}")" \
  --aptopt='APT::Install-Recommends "false"' \
  --dpkgopt='path-exclude=/usr/share/man/*' --dpkgopt='path-exclude=/usr/share/doc/*' \
  --dpkgopt='path-exclude=/usr/share/locale/*' --dpkgopt='path-exclude=/usr/share/info/*' \
  "$suite" "$work/rootfs" "$sources" >&2

stage "kernel"
wait "$kernel_pid" || { cat "$work/kernel.log" >&2; exit 1; }
kernel_pid=""
kernel_version=$(ls "$work/kernel-root/lib/modules")
cp "$work/kernel-root/boot/vmlinuz-$kernel_version" "$work/vmlinuz"

stage "start-up image"
initramfs=$work/initramfs
mkdir -p "$initramfs"/{bin,dev,proc,sys,root,modules}
cp "$work/kernel-root/bin/busybox" "$initramfs/bin/busybox"
install -m 755 "$here/initramfs-init.sh" "$initramfs/init"
depmod -b "$work/kernel-root" "$kernel_version"
modprobe -a -d "$work/kernel-root" -S "$kernel_version" --show-depends "${boot_modules[@]}" |
  awk '$1 == "insmod" && !seen[$2]++ { print $2 }' |
  while read -r module; do
    name=$(basename "$module")
    cp "$module" "$initramfs/modules/$name"
    case "$name" in *.xz) xz -d "$initramfs/modules/$name"; name=${name%.xz} ;; esac
    echo "$name" >>"$initramfs/modules/order"
  done
(cd "$initramfs" && find . | cpio --quiet -o -H newc | gzip -1) >"$work/initrd.gz"

stage "disk"
install -m 755 "$here/guest-init.sh" "$work/rootfs/sbin/quenlow-guest-init"
# What the PC holds, read from its package database (no i386 code runs).
dpkg-query --admindir="$work/rootfs/var/lib/dpkg" -W -f='${Package}\t${Version}\t${Architecture}\n' >"$work/packages.txt"
echo "$suite" >"$work/suite"
mke2fs -q -t ext4 -d "$work/rootfs" "$work/disk.ext4" 4G >&2
rm -rf --one-file-system "$work/rootfs" "$work/kernel-root" "$initramfs"

stage "first boot: Wine's prefix"
mkdir -p "$work/prepare"
cp "$here/prepare-prefix.sh" "$work/prepare/job.sh"
"$here/boot.sh" "$work" "$work/prepare" "$work/prepared" 900 --write
if [ ! -f "$work/prepared/prefix-ready" ]; then
  echo "i686-guest: the Wine prefix was not prepared; the PC's console ended with:" >&2
  tail -n 40 "$work/prepared/console.log" >&2
  exit 1
fi
rm -rf "$work/prepare" "$work/prepared" "$work/kernel.log"

touch "$work/ready"
mv "$work" "$guest"
work=""
touch "$guest"
# PCs of other releases, package lists or scripts: the two used last stay, for
# going back and forth between two checkouts.
keep_recent_guests "$cache" 2
stage "ready"
echo "$guest"
