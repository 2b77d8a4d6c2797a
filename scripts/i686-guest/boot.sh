#!/usr/bin/env bash
# Boots the emulated 32-bit PC once with a job and takes back its results:
# the files of JOB-FOLDER go in as a tar on the second disk (job.sh among
# them is run), what the job leaves in the guest's /results comes back into
# RESULTS-FOLDER, with the serial console as console.log. The PC's disk is
# used copy-on-write, so every boot starts from the same prepared state; with
# --write it is written through (the first boot that prepares it). A guest
# that has not switched itself off after TIMEOUT seconds is stopped and the
# boot fails. A guest whose kernel faults stops within seconds; the boot then
# fails with exit status 3 and leaves the console's line naming the fault in
# RESULTS-FOLDER/kernel-fault (the job left no results).
#   boot.sh GUEST-FOLDER JOB-FOLDER RESULTS-FOLDER TIMEOUT [--write]
set -euo pipefail
guest=$1 job=$2 results=$3 timeout=$4 write=${5:-}

mkdir -p "$results"
work=$(mktemp -d)
qemu_pid=""
stop() {
  [ -n "$qemu_pid" ] && kill "$qemu_pid" 2>/dev/null && wait "$qemu_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT
trap 'exit 130' INT TERM

tar -cf "$work/job.tar" -C "$job" .
truncate -s 256M "$work/results.tar"
snapshot=on
[ "$write" = --write ] && snapshot=off

# The kernel can fault (a NULL pointer dereference in its memory maps was
# seen once in two whole test runs) and would then go on half-dead until the
# time-out: oops=panic makes any fault a panic, panic=1 restarts at once, and
# -no-reboot turns the restart into QEMU's exit.
# -cpu max without SMAP: with SMAP, QEMU's emulation faults Wine's return to
# user mode and every 32-bit Wine process crashes at once. QUENLOW_PC_CPU and
# QUENLOW_PC_CPUS set another model or number of processors, to measure how
# often each setting faults (fault-rate.sh).
qemu-system-i386 -machine pc -accel tcg,tb-size=256 -cpu "${QUENLOW_PC_CPU:-max,-smap}" -smp "${QUENLOW_PC_CPUS:-2}" -m 1024 \
  -kernel "$guest/vmlinuz" -initrd "$guest/initrd.gz" -append "console=ttyS0 quiet oops=panic panic=1" \
  -drive "file=$guest/disk.ext4,format=raw,if=virtio,snapshot=$snapshot" \
  -drive "file=$work/job.tar,format=raw,if=virtio,readonly=on" \
  -drive "file=$work/results.tar,format=raw,if=virtio" \
  -display none -serial "file:$results/console.log" -monitor none -nic none -no-reboot &
qemu_pid=$!

started=$SECONDS
while kill -0 "$qemu_pid" 2>/dev/null; do
  if ((SECONDS - started >= timeout)); then
    echo "boot: the guest did not finish within $timeout s; stopped. Its console ended with:" >&2
    tail -n 30 "$results/console.log" >&2 || true
    exit 1
  fi
  sleep 1
done
qemu_status=0
wait "$qemu_pid" || qemu_status=$?
qemu_pid=""
# The kernel's first line about the fault: "BUG: kernel NULL pointer
# dereference, address: ...", "Oops: ...", or the panic's own line.
fault=$(grep -a -o -m 1 -E '(BUG: |Oops: |Kernel panic - not syncing).*' "$results/console.log" | tr -d '\r') || true
if [ -n "$fault" ]; then
  echo "$fault" >"$results/kernel-fault"
  exit 3
fi
((qemu_status == 0)) || { echo "boot: qemu failed" >&2; tail -n 30 "$results/console.log" >&2; exit 1; }
tar -xf "$work/results.tar" -C "$results"
