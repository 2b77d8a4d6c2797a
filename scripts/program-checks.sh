# The checks both Windows programs' files share, sourced by
# check-program-file.sh and check-console-program.sh once they define fail().
checks_folder=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

# check_imports HEADERS SYSTEM-DLLS: the program imports only the DLLs named
# (those every Windows has, no MinGW runtime beside it) and no entry point
# that Windows 7, the oldest system the programs declare, lacks. Leaves the
# DLLs in `imports` and the entry points in `names`.
check_imports() {
  local headers=$1 system_dlls=$2 dll newer
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z')
  [ -n "$imports" ] || fail "no imports found"
  for dll in $imports; do
    grep -qw -- "$dll" <<<"$system_dlls" || fail "imports $dll, which is not a system DLL"
  done
  # The imported names: the last field of the rows under each "DLL Name:".
  names=$(awk '/DLL Name:/ {listing = 1; next} listing && NF >= 3 && $1 ~ /^[0-9a-f]+$/ {print $NF} /^$/ {listing = 0}' <<<"$headers")
  [ -n "$names" ] || fail "no imported names found"
  while read -r newer; do
    case "$newer" in "" | "#"*) continue ;; esac
    if grep -qx -- "$newer" <<<"$names"; then fail "imports $newer, which Windows 7 lacks"; fi
  done <"$checks_folder/newer-than-windows-7.txt"
}

# check_declared_systems MANIFEST: it declares the systems both programs run on.
check_declared_systems() {
  local declared
  declared=$(grep -o 'supportedOS Id="[^"]*"' "$checks_folder/../cmake/SupportedSystems.manifest.xml")
  [ "$(grep -o 'supportedOS Id="[^"]*"' <<<"$1")" = "$declared" ] || fail "manifest does not declare the supported systems"
}
