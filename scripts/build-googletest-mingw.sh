#!/usr/bin/env bash
# Cross-builds GoogleTest and GoogleMock for 64-bit Windows (MinGW-w64) from the sources of
# Debian's googletest package (/usr/src/googletest) and keeps them in a cache outside the clone,
# one folder per package version, beside the OpenSSL build.
#
#   bash scripts/build-googletest-mingw.sh       prints the folder holding include/ and lib/
#
# VELQUINT_MINGW_CACHE overrides the cache folder (default /var/cache/velquint-mingw).
# VELQUINT_BUILD_JOBS limits the parallel build (default 2: the machine is shared).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
cache_root="${VELQUINT_MINGW_CACHE:-/var/cache/velquint-mingw}"
jobs="${VELQUINT_BUILD_JOBS:-2}"
sources=/usr/src/googletest
# Raised whenever the way of building changes, so that no older build is reused.
recipe=r1

say() { echo "build-googletest-mingw: $*" >&2; }

version="$(dpkg-query -W -f='${Version}' googletest 2>/dev/null || true)"
if [[ -z "$version" || ! -f "$sources/CMakeLists.txt" ]]; then
  say "Debian's googletest package is missing (apt-get install googletest)."
  exit 1
fi
prefix="$cache_root/googletest-$version-$recipe"

mkdir -p "$cache_root"
exec 9>"$cache_root/.googletest.lock"
flock 9 # one build at a time; a second caller waits and then finds the cache filled

if [[ -f "$prefix/.complete" ]]; then
  echo "$prefix"
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
say "building googletest $version for mingw64 (jobs: $jobs)"
cmake -S "$sources" -B "$work/build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" >/dev/null
nice cmake --build "$work/build" -j"$jobs" >/dev/null
DESTDIR="$work/stage" cmake --install "$work/build" >/dev/null
echo "$version" >"$work/stage$prefix/.complete"
rm -rf "$prefix"
mv "$work/stage$prefix" "$prefix"
say "installed googletest $version in $prefix"
echo "$prefix"
