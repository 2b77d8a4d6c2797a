# The cases of a table generator's check, sourced by check-*.sh after they
# set cmake, generator, work, header, columns and good (the fields of a good
# row): row builds a row from the good one, rejects runs one malformed row.
# The good row with the changes given as column=value.
row() {
  declare -A fields
  local column change
  for column in "${columns[@]}"; do fields[$column]=${good[$column]}; done
  for change in "$@"; do fields[${change%%=*}]=${change#*=}; done
  local values=()
  for column in "${columns[@]}"; do values+=("${fields[$column]}"); done
  (IFS=$'\t'; echo "${values[*]}")
}

failures=0
cases=0
fail() {
  echo "check-generator: $1" >&2
  failures=$((failures + 1))
}

# Generates from a catalogue of the given lines; the message goes to $work/message.
generate() {
  local name=$1
  shift
  printf '%s\n' "$@" >"$work/$name.tsv"
  "$cmake" -DTSV="$work/$name.tsv" -DOUTPUT="$work/$name.inc" -P "$generator" >"$work/message" 2>&1
}

# A good row on line 2 and `line` on line 3: the generator must fail, saying
# `says` about line 3.
rejects() {
  local says=$1 line=$2
  cases=$((cases + 1))
  local name="case$cases"
  if generate "$name" "$header" "$(row)" "$line"; then
    fail "accepted: $line"
    return
  fi
  local message
  message=$(tr -s '[:space:]' ' ' <"$work/message")
  [[ $message == *"$work/$name.tsv:3: $says"* ]] || fail "for '$line', wanted '$name.tsv:3: $says' in: $message"
  [[ ! -e $work/$name.inc ]] || fail "a table was written for: $line"
}


# Generates a table of the given lines, which must be well formed and give
# `expected`.
accepts() {
  local expected=$1
  shift
  if generate good "$@"; then
    [[ $(cat "$work/good.inc") == "$expected" ]] || fail "the well-formed table gave: $(cat "$work/good.inc")"
  else
    fail "the well-formed table was rejected: $(cat "$work/message")"
  fi
}

# Ends the check: it fails when any case did, else says how many passed.
finish() {
  local check
  check=$(basename "$0" .sh)
  if ((failures > 0)); then
    echo "$check: $failures of $((cases + 1)) cases failed" >&2
    exit 1
  fi
  echo "$check: $((cases + 1)) cases passed"
}
