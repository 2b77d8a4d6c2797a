#!/usr/bin/env bash
# Runs the i686 build's whole test suite in the emulated PC RUNS times and
# counts the boots whose kernel faulted, to choose the PC's setting. Set
# QUENLOW_PC_CPU / QUENLOW_PC_CPUS to try another processor model or count.
# Each run's output stays in OUT-FOLDER/run-N.log; the last line sums up.
#   scripts/i686-guest/fault-rate.sh BUILD-FOLDER RUNS OUT-FOLDER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1 runs=$2 out=$3
mkdir -p "$out"
setting="-cpu ${QUENLOW_PC_CPU:-max,-smap} -smp ${QUENLOW_PC_CPUS:-2}"
faults=0 failed=0 seconds=0
for ((run = 1; run <= runs; run++)); do
  started=$SECONDS
  status=0
  "$here/run-tests.sh" "$build" >"$out/run-$run.log" 2>&1 || status=$?
  took=$((SECONDS - started))
  seconds=$((seconds + took))
  seen=$(grep -c "kernel faulted" "$out/run-$run.log")
  faults=$((faults + seen))
  ((status == 0)) || failed=$((failed + 1))
  echo "run $run ($setting): exit $status, $seen kernel faults, $took s, $(grep -E '^[0-9]+% tests passed' "$out/run-$run.log" | tail -n 1)"
done
echo "$setting: $runs runs, $faults kernel faults, $failed runs failed, $((seconds / runs)) s a run on average"
