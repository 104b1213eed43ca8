#!/usr/bin/env bash
# Packs the Windows build into dist/:
#   dist/velquint-<version>-win64.zip    the portable folder (runs from anywhere; portable once
#                                        a Velquint.ini is beside velquint.exe)
#   dist/velquint-<version>-setup.exe    the NSIS installer (scripts in installer/)
# Usage: package-windows.sh <build folder with velquint.exe and velquintc.exe>
# VELQUINT_DIST moves dist/ (default: dist/ in the source tree).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:?usage: package-windows.sh <build folder>}"
dist="${VELQUINT_DIST:-$root/dist}"

say() { echo "package-windows: $*" >&2; }

# The one version source: the project() line of the top-level CMakeLists.txt.
version="$(sed -n 's/^project(Velquint VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
[[ -n $version ]] || { say "no version in $root/CMakeLists.txt"; exit 1; }

program_file() {
  local name="$1" candidate
  for candidate in "$build/$name" "$build/app/$name"; do
    [[ -f $candidate ]] && { echo "$candidate"; return 0; }
  done
  say "$name is missing in $build (build it first: bash scripts/build-windows.sh)"
  exit 1
}

# Text files for Windows users: CRLF line ends, the .txt extension Notepad opens.
windows_text() { sed 's/$/\r/' "$1" >"$2"; }

command -v x86_64-w64-mingw32-strip >/dev/null || { say "the MinGW binutils are missing (apt-get install binutils-mingw-w64-x86-64)"; exit 1; }
command -v zip >/dev/null || { say "zip is missing (apt-get install zip)"; exit 1; }
command -v makensis >/dev/null || { say "makensis is missing (apt-get install nsis)"; exit 1; }

name="velquint-$version-win64"
stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
mkdir -p "$stage/$name" "$dist"
cp "$(program_file velquint.exe)" "$(program_file velquintc.exe)" "$stage/$name/"
# As the Debian packages: without symbols (a third of the size).
x86_64-w64-mingw32-strip --strip-unneeded "$stage/$name"/*.exe
windows_text "$root/README.md" "$stage/$name/README.txt"
windows_text "$root/LICENSE" "$stage/$name/LICENSE.txt"
# The time of the last commit on every file, so a rebuild of one commit packs the same.
touch -d "@${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || date +%s)}" "$stage/$name" "$stage/$name"/*

zipfile="$dist/$name.zip"
rm -f "$zipfile"
(cd "$stage" && zip -q -X -r "$zipfile" "$name")
say "built $zipfile"

setup="$dist/velquint-$version-setup.exe"
makensis -V2 -DVERSION="$version" -DSOURCE="$stage/$name" -DOUTFILE="$setup" "$root/installer/velquint.nsi" >&2
say "built $setup"
