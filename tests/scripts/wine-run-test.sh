#!/usr/bin/env bash
# Checks the wrappers that CTest starts the Windows tests through
# (cmake/wine-run.sh, cmake/wine-run-i686.sh) with the shell standing in for
# Wine and small scripts for the programs: only a start that Wine failed
# (nothing written, exit status 66) is tried once more; a program that fails,
# whatever it wrote, fails at once with its output and status, so a test that
# fails every second run fails every second run of the suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
wrapper=$root/cmake/wine-run.sh
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failures=0
fail() {
  echo "wine-run-test: $1" >&2
  failures=$((failures + 1))
}

# The programs. Each counts its starts in a file beside it.
# shellcheck disable=SC2016 # the programs' own expressions, expanded when they run
program() { # NAME BODY
  printf 'counter="%s/${0##*/}.count"\ncount=$(($(cat "$counter" 2>/dev/null || echo 0) + 1))\necho "$count" >"$counter"\n%s\n' \
    "$tmp" "$2" >"$tmp/$1"
}
cd "$tmp"
# shellcheck disable=SC2016
program flaky 'if [ $((count % 2)) = 0 ]; then echo "run $count failed"; exit 1; fi; echo "run $count passed"'
# shellcheck disable=SC2016
program not-started-once '[ "$count" = 1 ] && exit 66; echo started'
program never-started 'exit 66'
program fails-66-writing 'echo "half done"; exit 66'
program fails-66-writing-errors 'echo "cannot go on" >&2; exit 66'
program fails-silently 'exit 1'
program both-streams 'echo out; echo err >&2; exit 3'
program arguments 'printf "[%s]" "$@"'

# program | arguments | runs of the wrapper | exit statuses | starts | stdout | stderr (a part of it)
cases=(
  "flaky                  |           | 2 | 0 1   | 2 | run 1 passed; run 2 failed |"
  "not-started-once       |           | 1 | 0     | 2 | started                   | starting it once more"
  "never-started          |           | 1 | 66    | 2 |                           | once more*wrote nothing and ended with exit status 66"
  "fails-66-writing       |           | 1 | 66    | 1 | half done                 |"
  "fails-66-writing-errors|           | 1 | 66    | 1 |                           | cannot go on"
  "fails-silently         |           | 1 | 1     | 1 |                           | wrote nothing and ended with exit status 1"
  "both-streams           |           | 1 | 3     | 1 | out                       | err"
  "arguments              | a 'b c' d | 1 | 0     | 1 | [a][b c][d]               |"
)
for case in "${cases[@]}"; do
  IFS='|' read -r name arguments runs wanted_statuses wanted_starts wanted_out wanted_err <<<"$case"
  name=$(xargs <<<"$name")
  eval "arguments=($arguments)"
  read -r runs <<<"$runs"
  read -r wanted_starts <<<"$wanted_starts"
  wanted_statuses=$(xargs <<<"$wanted_statuses")
  wanted_out=$(sed 's/^ *//; s/ *$//' <<<"$wanted_out")
  wanted_err=$(sed 's/^ *//; s/ *$//' <<<"$wanted_err")
  rm -f "$name.count"
  statuses=() out="" err=""
  for _ in $(seq "$runs"); do
    status=0
    QUENLOW_WINE="sh" "$wrapper" "$name" "${arguments[@]}" >"$tmp/out" 2>"$tmp/err" || status=$?
    statuses+=("$status")
    out+=${out:+; }$(cat "$tmp/out")
    err+=$(cat "$tmp/err")
  done
  [ "${statuses[*]}" = "$wanted_statuses" ] || fail "$name: exit statuses ${statuses[*]}, wanted $wanted_statuses"
  [ "$(cat "$name.count")" = "$wanted_starts" ] || fail "$name: started $(cat "$name.count") times, wanted $wanted_starts"
  [ "$out" = "$wanted_out" ] || fail "$name: wrote '$out', wanted '$wanted_out'"
  if [ -n "$wanted_err" ]; then
    # shellcheck disable=SC2053 # a pattern: parts in their order
    [[ $err == *$wanted_err* ]] || fail "$name: wrote '$err' as errors, wanted '$wanted_err'"
  else
    [[ $err != *"once more"* ]] || fail "$name: was started once more: $err"
  fi
done

# The i686 wrapper runs the PC's own Wine, "wine" on its PATH, through the
# same retry.
mkdir "$tmp/bin"
ln -s "$(command -v sh)" "$tmp/bin/wine"
rm -f not-started-once.count
out=$(PATH=$tmp/bin:$PATH "$root/cmake/wine-run-i686.sh" not-started-once 2>/dev/null) || fail "i686: not started once: failed"
[ "$out" = started ] || fail "i686: not started once: wrote '$out'"
[ "$(cat not-started-once.count)" = 2 ] || fail "i686: not started once: started $(cat not-started-once.count) times"

# A test that fails every second run fails every second CTest run.
cat >CTestTestfile.cmake <<EOF
add_test(Flaky "$wrapper" "$tmp/flaky")
set_tests_properties(Flaky PROPERTIES ENVIRONMENT QUENLOW_WINE=sh)
EOF
rm -f flaky.count
ctest_statuses=()
for _ in 1 2 3 4; do
  status=0
  ctest --test-dir "$tmp" >/dev/null 2>&1 || status=$?
  ctest_statuses+=("$status")
done
[ "${ctest_statuses[*]}" = "0 8 0 8" ] || fail "a flaky test: CTest ended with ${ctest_statuses[*]}, wanted 0 8 0 8"

((failures == 0)) || exit 1
echo "wine-run-test: passed"
