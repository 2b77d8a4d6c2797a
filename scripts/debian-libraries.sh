# shellcheck shell=bash
# The steps that building static libraries from Debian's source packages
# takes for any target, sourced by scripts/windows-libraries.sh and
# scripts/web-libraries.sh, each of which names its libraries, its tools and
# its build steps:
#   label       the script's name, that its messages start with
#   arch        the target, named in the cache folder and the messages
#   cache       the folder of the script's cache
#   sources     SOURCE-PACKAGE -> the binary package whose candidate version names it
#   tools       the commands the build needs
#   find_only   true when the script only looks for the folder
#   build()     the build steps, into $staging (include/, lib/)
#   prefix      the cache folder of the result, set before find_or_build

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo

# Fills `versions` with each source package's version, the one apt would
# install of its binary package.
declare -A versions=()
debian_versions() {
  local policy source version
  # Without a cache file: apt keeps the cache it builds in memory and writes
  # none under /var/cache/apt.
  policy=$(apt-cache -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache= policy "${sources[@]}")
  for source in "${!sources[@]}"; do
    # A binary-only rebuild (+bN) has the source of the version without it.
    version=$(awk -v package="${sources[$source]}:" '$1 == package { found = 1 } found && $1 == "Candidate:" { print $2; exit }' <<<"$policy" |
      sed 's/+b[0-9]*$//')
    case "$version" in
      "" | "(none)") echo "$label: apt knows no version of ${sources[$source]}" >&2; exit 1 ;;
    esac
    versions[$source]=$version
  done
}

configure() { # (with $toolchain) SOURCE-FOLDER BUILD-FOLDER CMAKE-OPTION...: a static release build into the staging prefix
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$staging" -DBUILD_SHARED_LIBS=OFF -DCMAKE_POSITION_INDEPENDENT_CODE=OFF "$@"
}
unpack() { # SOURCE: unpacks the source package with Debian's patches, prints its folder
  dpkg-source --no-check -x "$downloads/${1}_${versions[$1]#*:}.dsc" "$work/$1" >&2
  echo "$work/$1"
}

# Debian's source packages: from the machine's own Debian archives. When apt
# knows no source package yet, a list of our own adds a source entry beside
# each Debian entry, in its format and with its options (its key), the
# security archive included, so that the sources carry the same fixes as the
# Linux package.
source_list=/etc/apt/sources.list.d/quenlow-debian-sources
debian_entries() {
  local uris
  uris=$(apt-cache policy | awk '$NF == "Packages" && NF == 5 { uri = $2; next }
    uri != "" && /^ *release / { if ($0 ~ /[ ,]o=Debian(,|$)/) print uri; uri = "" }' | sed 's,/*$,,' | sort -u | tr '\n' ' ')
  # One-line entries: "deb [options] URI suite component...".
  { cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true; } |
    awk -v uris=" $uris" '$1 == "deb" { uri = ($2 ~ /^\[/) ? $0 : $2
      if ($2 ~ /^\[/) { sub(/^[^]]*\][ \t]*/, "", uri); split(uri, after, /[ \t]+/); uri = after[1] }
      sub(/\/*$/, "", uri); if (index(uris, " " uri " ")) { sub(/^deb[ \t]+/, "deb-src "); print } }' >"$1.list"
  # deb822 stanzas whose types include deb: copied with types deb-src.
  { cat /etc/apt/sources.list.d/*.sources 2>/dev/null || true; } |
    awk -v uris=" $uris" 'BEGIN { RS = ""; FS = "\n" }
      { keep = 0; types = 0; text = ""
        for (i = 1; i <= NF; i++) {
          if ($i ~ /^#/) continue
          if ($i ~ /^Types:/) { types = ($i ~ /[: ]deb( |$)/); text = text "Types: deb-src\n"; continue }
          if ($i ~ /^Enabled:[ \t]*no/) { types = 0 }
          if ($i ~ /^URIs:/) { n = split(substr($i, 6), list, /[ \t]+/)
            for (j = 1; j <= n; j++) { u = list[j]; sub(/\/*$/, "", u); if (u != "" && index(uris, " " u " ")) keep = 1 } }
          text = text $i "\n" }
        if (keep && types) print text }' >"$1.sources"
}

# Prints $prefix and ends the script when it is there; otherwise, unless
# only finding, builds it: the folder appears only once complete, and
# replaces the older ones of its target.
find_or_build() {
  if [ -d "$prefix" ]; then
    echo "$prefix"
    exit 0
  fi
  if $find_only; then
    echo "$prefix"
    exit 1
  fi

  mkdir -p "$cache"
  # One build at a time: several presets may be configured at once.
  exec 9>"$cache/.lock"
  flock 9
  if [ -d "$prefix" ]; then
    echo "$prefix"
    exit 0
  fi
  # What a killed build left.
  rm -rf "$cache"/.build-*
  local tool
  for tool in "${tools[@]}"; do
    command -v "$tool" >/dev/null || { echo "$label: $tool is missing: run scripts/install-deps.sh" >&2; exit 1; }
  done

  local entries
  if ! apt-cache showsrc libarchive 2>/dev/null | grep -q '^Version:'; then
    if [ ! -f "$source_list.list" ] && [ ! -f "$source_list.sources" ]; then
      entries=$(mktemp -d)
      debian_entries "$entries/quenlow-debian-sources"
      [ -s "$entries/quenlow-debian-sources.list" ] || [ -s "$entries/quenlow-debian-sources.sources" ] ||
        { echo "$label: apt has no Debian archive to take source packages from" >&2; exit 1; }
      echo "$label: adding Debian's source packages to apt ($source_list.*)" >&2
      for format in list sources; do
        if [ -s "$entries/quenlow-debian-sources.$format" ]; then
          $sudo cp "$entries/quenlow-debian-sources.$format" "$source_list.$format"
        fi
      done
      rm -rf "$entries"
    fi
    $sudo apt-get update -qq
  fi

  # The source packages' files, downloaded once for every target.
  downloads=$cache/sources
  mkdir -p "$downloads"
  local source dsc status
  for source in "${!versions[@]}"; do
    dsc=$downloads/${source}_${versions[$source]#*:}.dsc
    [ -f "$dsc" ] && continue
    (cd "$downloads" && apt-get -o APT::Sandbox::User=root source -qq --download-only "$source=${versions[$source]}" >&2)
  done

  work=$(mktemp -d "$cache/.build-$arch-XXXXXX")
  trap 'rm -rf "$work"' EXIT
  staging=$work/prefix
  mkdir -p "$staging/include" "$staging/lib"
  started=$SECONDS
  local log=$work/build.log
  # Outside any condition, where errexit would not stop the build's steps,
  # and with errexit set again inside, so that the first failing step stops
  # the build.
  set +e
  (set -e; build 3>&2 >"$log" 2>&1)
  status=$?
  set -e
  if [ "$status" != 0 ]; then
    tail -n 40 "$log" >&2
    echo "$label: the build for $arch failed; its log is above" >&2
    exit 1
  fi

  # The versions the libraries were built from.
  for source in "${!versions[@]}"; do echo "$source ${versions[$source]}"; done | sort >"$staging/versions.txt"
  echo "$label: built for $arch in $((SECONDS - started)) s" >&2
  find "$cache" -mindepth 1 -maxdepth 1 -type d -name "$arch-*" -exec rm -rf {} +
  mv "$staging" "$prefix"
  echo "$prefix"
}
