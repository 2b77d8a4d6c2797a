#!/usr/bin/env bash
# Checks what the emulated PC's scripts do on this machine, on a cache of
# their own in a temporary folder, without building or booting a PC: a build
# folder that a killed build left, with folders mounted in it, is unmounted
# and removed while the mounted folders' files stay; of the complete PCs, the
# two used last stay; run through sudo, the cache's folders end up the
# user's; run-tests.sh takes the PC from the last line build.sh prints and
# names the tests that did not finish, and when the PC's kernel faults, names
# the fault on one line and runs only the tests that had not ended in a fresh
# PC, once. Needs root, to mount and to act as another user; without, it is
# skipped (exit code 77).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/cache.sh"

skip() {
  echo "check-cache: skipped: $1"
  exit 77
}
[ "$(id -u)" -eq 0 ] || skip "needs root"
tmp=$(mktemp -d)
# Unmounts what is left mounted below the temporary folder by itself: the
# functions checked here may be the ones at fault.
clean_up() {
  findmnt -ln -o TARGET | { grep -F "$tmp/" || true; } | sort -r | while read -r target; do umount -l "$target"; done
  rm -rf --one-file-system "$tmp"
}
trap clean_up EXIT
# The user build.sh runs as reaches it through the temporary folder.
chmod 755 "$tmp"
user=$(id -u nobody) group=$(id -g nobody)

failures=0
fail() {
  echo "check-cache: $1" >&2
  failures=$((failures + 1))
}

# A build folder left with the host's /proc bound in its root filesystem, and
# a folder bound deeper inside that one.
cache=$tmp/stale/cache
host=$tmp/stale/host
mkdir -p "$cache/.build-killed/rootfs/proc" "$cache/0123456789abcdef" "$host/proc/sys" "$host/sys"
touch "$cache/0123456789abcdef/ready" "$host/proc/cpuinfo" "$host/sys/kernel"
mount --bind "$host/proc" "$cache/.build-killed/rootfs/proc" 2>/dev/null || skip "mount --bind is not permitted here"
mount --bind "$host/sys" "$cache/.build-killed/rootfs/proc/sys"
remove_stale_builds "$cache" 2>/dev/null || fail "removing the stale build folder failed"
[ ! -e "$cache/.build-killed" ] || fail "the stale build folder is still there"
mounted=$(findmnt -ln -o TARGET | grep -F "$cache/" || true)
[ -z "$mounted" ] || fail "still mounted in the cache: $mounted"
for file in "$host/proc/cpuinfo" "$host/sys/kernel"; do
  [ -f "$file" ] || fail "$file, in a folder mounted in the build folder, was removed"
done
[ -f "$cache/0123456789abcdef/ready" ] || fail "a complete PC was removed with the stale build folder"

# Three complete PCs: the one built first was used last, so it stays with
# the newest; the one used longest ago goes.
cache=$tmp/recent/cache
for pc in built-2020-used-2023 built-2021-used-2021 built-2022-used-2022; do
  mkdir -p "$cache/$pc"
  touch -d "${pc:6:4}-01-01" "$cache/$pc/ready"
  touch -d "${pc:16:4}-01-01" "$cache/$pc"
done
keep_recent_guests "$cache" 2
kept=$(cd "$cache" && echo *)
[ "$kept" = "built-2020-used-2023 built-2022-used-2022" ] || fail "of three PCs, kept: $kept"

# build.sh run by a user up to where it starts itself again through sudo (a
# stand-in that only says it was called), then the part root runs, as far as
# the cache goes, and the hand-back at its end. The user runs a copy of the
# scripts, as the checkout may be in a folder only root reaches.
cp -r "$here" "$tmp/guest-scripts"
mkdir -p "$tmp/bin"
printf '#!/bin/sh\necho "sudo $*"\n' >"$tmp/bin/sudo"
chmod -R a+rX "$tmp/guest-scripts" "$tmp/bin"
chmod 755 "$tmp/bin/sudo"
# whose home | folders of root's in it beforehand | whose the cache is before sudo | whose its folders end up
ownership_cases=(
  "nobody -      nobody nobody" # the usual run through sudo
  "nobody .cache -      nobody" # an older run left ~/.cache root's: mended
  "root   -      -      root"   # sudo with root's own HOME: the cache is root's
)
n=0
for case in "${ownership_cases[@]}"; do
  read -r home_owner made before wanted <<<"$case"
  n=$((n + 1))
  home=$tmp/owners$n/home
  cache=$home/.cache/quenlow/i686-guest
  mkdir -p "$home" "$tmp/owners$n/host-dev"
  chown "$home_owner" "$home"
  [ "$made" = - ] || mkdir -p "$home/$made"
  said=$(runuser -u nobody -- env -i PATH="$tmp/bin:$PATH" HOME="$home" "$tmp/guest-scripts/build.sh" 2>&1) ||
    fail "case $n: build.sh as the user failed: $said"
  [[ $said == "sudo "*"/guest-scripts/build.sh" ]] || fail "case $n: build.sh did not go on through sudo: $said"
  owner=$(stat -c %U "$cache" 2>/dev/null || echo -)
  [ "$owner" = "$before" ] || fail "case $n ($case): before sudo, the cache is ${owner/#-/missing}"
  mkdir -p "$cache/0123456789abcdef" "$cache/.build-killed/rootfs/dev"
  touch "$cache/.lock" "$cache/0123456789abcdef/ready" "$tmp/owners$n/host-dev/null"
  mount --bind "$tmp/owners$n/host-dev" "$cache/.build-killed/rootfs/dev"
  SUDO_UID=$user SUDO_GID=$group hand_back_cache "$cache"
  for path in "$home/.cache" "$home/.cache/quenlow" "$cache" "$cache/.lock" "$cache/0123456789abcdef/ready"; do
    owner=$(stat -c %U:%G "$path")
    [ "$owner" = "$wanted:$(id -gn "$wanted")" ] || fail "case $n ($case): ${path#"$home"/} is $owner"
  done
  [ "$(stat -c %U "$tmp/owners$n/host-dev/null")" = root ] || fail "case $n: the hand-back went into a build folder"
  umount "$cache/.build-killed/rootfs/dev"
done

# run-tests.sh with build.sh and boot.sh stand-ins: build.sh prints a stray
# line before the PC's folder, as a package installation does; boot.sh takes
# only that folder and gives back the results of the case.
scripts=$tmp/scripts pc=$tmp/pc build=$tmp/build given=$tmp/given
mkdir -p "$scripts" "$pc" "$build" "$tmp/toolchain" "$given"
cp "$here/run-tests.sh" "$here/tests-job.sh" "$scripts/"
cat >"$scripts/build.sh" <<EOF
#!/bin/sh
echo "Installing: qemu-system-x86"
echo "$pc"
EOF
# Its Nth boot gives back what boots/N holds, if that folder is there (exit
# status 3, a kernel fault, with a kernel-fault file), and keeps the list of
# tests handed to it in handed/N.
boots=$tmp/boots
cat >"$scripts/boot.sh" <<EOF
#!/bin/sh
[ "\$1" = "$pc" ] || { echo "boot.sh was given '\$1'" >&2; exit 1; }
n=\$(ls "$tmp/handed" | wc -l)
n=\$((n + 1))
touch "$tmp/handed/\$n"
[ ! -f "\$2/only-tests" ] || cp "\$2/only-tests" "$tmp/handed/\$n"
from="$given"
[ ! -d "$boots/\$n" ] || from="$boots/\$n"
mkdir -p "\$3" && cp "\$from"/* "\$3/"
[ ! -f "\$3/kernel-fault" ] || exit 3
EOF
chmod 755 "$scripts"/*.sh
echo bookworm >"$pc/suite"
touch "$tmp/toolchain/wine-run-i686.sh" "$tmp/toolchain/wine-run.sh"
echo "CMAKE_TOOLCHAIN_FILE:FILEPATH=$tmp/toolchain/mingw-i686.cmake" >"$build/CMakeCache.txt"
echo wine-8.0 >"$given/wine-version"
echo 6.1.0-28-686 >"$given/kernel"
# tests listed | how CTest ended those it ran | CTest's status | tests that did not finish
run_cases=(
  "A.One B.Two       | A.One=Passed B.Two=Passed  | 0 | "
  "A.One B.Two C.Six | A.One=Passed B.Two=Timeout | 8 | B.Two C.Six"
  "A.One B.Two       | A.One=Passed               | 0 | B.Two"
  "A.One B.Two       | A.One=Passed B.Two=Failed  | 8 | "
)
for case in "${run_cases[@]}"; do
  IFS='|' read -r listed ran status wanted <<<"$case"
  read -ra listed <<<"$listed"
  read -ra ran <<<"$ran"
  read -r status <<<"$status"
  wanted=$(xargs <<<"$wanted")
  rm -rf "$tmp/handed" && mkdir "$tmp/handed"
  printf '%s\n' "${listed[@]}" >"$given/tests-listed"
  : >"$given/job.log"
  for i in "${!ran[@]}"; do
    result=${ran[i]#*=}
    if [ "$result" = Passed ]; then result="   Passed"; else result="***$result"; fi
    printf '%d/%d Test #%d: %s ..........%s    1.25 sec\n' $((i + 1)) "${#listed[@]}" $((i + 1)) "${ran[i]%=*}" "$result" >>"$given/job.log"
  done
  echo "$status" >"$given/ctest-status"
  output=$("$scripts/run-tests.sh" "$build" 2>&1) && ended=0 || ended=$?
  unfinished=$(awk '/did not finish/ { on = 1; next } on && /^  / { print $1; next } { on = 0 }' <<<"$output" | xargs)
  [ "$unfinished" = "$wanted" ] || fail "run-tests ($case): did not finish '$unfinished', wanted '$wanted': $output"
  if [ "$status" = 0 ] && [ -z "$wanted" ]; then
    [ "$ended" = 0 ] || fail "run-tests ($case) failed: $output"
  else
    [ "$ended" != 0 ] || fail "run-tests ($case) passed"
  fi
  [[ $output == *"ran on wine-8.0, Linux 6.1.0-28-686, Debian bookworm"* ]] ||
    fail "run-tests ($case) did not name the Wine, kernel and release: $output"
done

# The PC's kernel faults during the run: what its console showed (the tests
# listed, CTest's lines of those that ended), what a fresh PC then ran, and
# what comes of it.
ctest_line() { # NUMBER NAME=RESULT
  local result=${2#*=}
  if [ "$result" = Passed ]; then result="   Passed"; else result="***$result"; fi
  printf '%d/4 Test #%d: %s ..........%s    1.25 sec\r\n' "$1" "$1" "${2%=*}" "$result"
}
# tests listed before the fault | CTest's lines before it | tests handed to a fresh PC ("-": no fresh
# PC, "*": all of them) | how it ends them ("fault": it faults too) | exit status | what run-tests says
fault_cases=(
  "A.One B.Two C.Six D.Ten | A.One=Passed B.Two=Failed | C.Six D.Ten       | C.Six=Passed D.Ten=Passed | 1 | running the 2 tests that had not finished in a fresh PC"
  "A.One B.Two C.Six D.Ten | A.One=Passed B.Two=Passed | C.Six D.Ten       | C.Six=Passed D.Ten=Passed | 0 | running the 2 tests that had not finished in a fresh PC"
  "A.One B.Two C.Six D.Ten | A.One=Passed              | B.Two C.Six D.Ten | fault                     | 1 | faulted again: Kernel panic - not syncing: Fatal exception; the i686 tests fail"
  "                        |                           | *                 | A.One=Passed B.Two=Passed | 0 | running all the tests in a fresh PC"
  "A.One B.Two             | A.One=Passed B.Two=Failed | -                 |                           | 1 | every test had ended"
)
for case in "${fault_cases[@]}"; do
  IFS='|' read -r listed ended wanted_handed fresh wanted_exit wanted_message <<<"$case"
  read -ra listed <<<"$listed"
  read -ra ended <<<"$ended"
  read -ra fresh <<<"$fresh"
  wanted_handed=$(xargs <<<"$wanted_handed")
  read -r wanted_exit <<<"$wanted_exit"
  wanted_message=$(sed 's/^ *//; s/ *$//' <<<"$wanted_message")
  rm -rf "$tmp/handed" "$boots" && mkdir -p "$tmp/handed" "$boots/1" "$boots/2"
  {
    printf 'tests-job: listed %s\r\n' "${listed[@]}"
    for i in "${!ended[@]}"; do ctest_line $((i + 1)) "${ended[i]}"; done
    printf '[  101.250000] BUG: kernel NULL pointer dereference, address: 00000004\r\n'
    printf '[  101.260000] Kernel panic - not syncing: Fatal exception\r\n'
  } | sed '/listed \r$/d' >"$boots/1/console.log"
  echo "BUG: kernel NULL pointer dereference, address: 00000004" >"$boots/1/kernel-fault"
  cp "$given/wine-version" "$given/kernel" "$boots/2/"
  if [ "${fresh[*]}" = fault ]; then
    echo "Kernel panic - not syncing: Fatal exception" >"$boots/2/kernel-fault"
  else
    : >"$boots/2/job.log"
    for i in "${!fresh[@]}"; do ctest_line $((i + 1)) "${fresh[i]}" | tr -d '\r' >>"$boots/2/job.log"; done
    printf '%s\n' "${fresh[@]%=*}" >"$boots/2/tests-listed"
    echo 0 >"$boots/2/ctest-status"
  fi
  output=$("$scripts/run-tests.sh" "$build" 2>&1) && ended_with=0 || ended_with=$?
  [ "$ended_with" = "$wanted_exit" ] || fail "run-tests (fault: $case) ended with $ended_with: $output"
  # One line for each fault.
  wanted_lines=1
  [ "${fresh[*]}" != fault ] || wanted_lines=2
  [ "$(grep -c "kernel faulted" <<<"$output")" = "$wanted_lines" ] ||
    fail "run-tests (fault: $case) did not name each fault on one line: $output"
  [[ $output == *"i686-guest: the emulated PC's kernel faulted"*"$wanted_message"* ]] ||
    fail "run-tests (fault: $case) did not say '$wanted_message': $output"
  boots_made=$(find "$tmp/handed" -type f | wc -l)
  handed=$(xargs 2>/dev/null <"$tmp/handed/2" || true)
  wanted_boots=2
  [ "$wanted_handed" != - ] || wanted_boots=1
  # "*": every test again, so no list.
  [ "$wanted_handed" != "*" ] && [ "$wanted_handed" != - ] || wanted_handed=""
  [ "$boots_made" = "$wanted_boots" ] || fail "run-tests (fault: $case) booted $boots_made PCs"
  [ "$handed" = "$wanted_handed" ] || fail "run-tests (fault: $case) handed '$handed' to the fresh PC"
  [[ $output != *"did not finish"* ]] || fail "run-tests (fault: $case) found tests that did not finish: $output"
done

((failures == 0)) || exit 1
echo "check-cache: passed"
