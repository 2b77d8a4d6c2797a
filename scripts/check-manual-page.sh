#!/usr/bin/env bash
# Checks that quenlow-cli's manual page describes every option its --help
# texts print: the report's options in the page's REPORT section, each
# command's in the subsection named after it (.SS split), so that an option
# added to the program and not to the page fails the tests. The commands are
# those the program's own --help names.
#   scripts/check-manual-page.sh PROGRAM PAGE    (PAGE: troff, gzipped or not)
set -euo pipefail
program=$1
page=$2
failures=0
fail() { echo "check-manual-page: $*" >&2; failures=$((failures + 1)); }

# The page's source as the words a reader sees: \- as -, no font changes.
text=$(zcat -f "$page" | sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' -e 's/\\&//g')

# The options a text names: -x and --word after a space, a bracket or a bar,
# so that hyphenated words (byte-swapped, IMAGE-HI.bin) are not taken.
options_in() { grep -oE '(^|[][ (|,])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[^-]*//' | sort -u || true; }

# The lines under one heading (macro .SH or .SS, and its title), up to the
# next heading of its level or above.
section() {
  awk -v macro="$1" -v title="$2" '
    /^\.S[HS]( |$)/ {
      level = $1; $1 = ""; sub(/^ +/, ""); gsub(/"/, "")
      if (inside && (level == ".SH" || macro == ".SS")) exit
      if (level == macro && $0 == title) { inside = 1; found = 1; next }
    }
    inside { print }
    END { exit !found }' <<<"$text"
}

# Checks that the section `macro title` names every option of `help`.
check() {
  local what=$1 macro=$2 title=$3 help=$4 body options option
  body=$(section "$macro" "$title") || { fail "$page has no section '$macro $title' for $what"; return; }
  options=$(options_in <<<"$help")
  [ -n "$options" ] || { fail "found no options in the --help of $what"; return; }
  for option in $options; do
    grep -qE -- "(^|[^A-Za-z0-9-])$option([^A-Za-z0-9-]|$)" <<<"$body" ||
      fail "$page, section '$macro $title', does not describe $option, which the --help of $what prints"
  done
}

help=$("$program" --help) || fail "$program --help failed"
check "the report" .SH REPORT "$help"

# "quenlow-cli split|join|repair|fix-crc|compare ... (each with --help)"
commands=$(grep -oE 'quenlow-cli [a-z][a-z-]*(\|[a-z][a-z-]*)+' <<<"$help" | head -n 1 | cut -d ' ' -f 2 | tr '|' ' ' || true)
[ -n "$commands" ] || fail "found no commands in $program --help"
for command in $commands; do
  command_help=$("$program" "$command" --help) || fail "$program $command --help failed"
  check "$command" .SS "$command" "$command_help"
done

if ((failures)); then
  echo "check-manual-page: $failures check(s) failed" >&2
  exit 1
fi
echo "check-manual-page: $page describes every option of the report and of $(wc -w <<<"$commands") commands"
