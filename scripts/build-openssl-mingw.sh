#!/usr/bin/env bash
# Cross-builds OpenSSL's static libraries for 64-bit Windows (MinGW-w64) from Debian's own
# source package and keeps them in a cache outside the clone, one folder per version, so a
# second run (and every CI run after the first) reuses them.
#
#   bash scripts/build-openssl-mingw.sh          prints the folder holding include/ and lib/
#
# VELQUINT_MINGW_CACHE overrides the cache folder (default /var/cache/velquint-mingw).
# VELQUINT_OPENSSL_VERSION picks a Debian version (e.g. 3.0.17-1~deb12u2) instead of the newest.
# VELQUINT_BUILD_JOBS limits the parallel build (default 2: the machine is shared).
set -euo pipefail

cache_root="${VELQUINT_MINGW_CACHE:-/var/cache/velquint-mingw}"
jobs="${VELQUINT_BUILD_JOBS:-2}"
cross_prefix=x86_64-w64-mingw32-
# Raised whenever the way of building changes, so that no older build is reused.
recipe=r2

say() { echo "build-openssl-mingw: $*" >&2; }

# A prefix is usable only once its marker is written, after a complete install.
usable_prefix() { [[ -f "$1/.complete" && -f "$1/lib/libssl.a" && -f "$1/lib/libcrypto.a" ]]; }

newest_cached() {
  local dir
  for dir in $(ls -d "$cache_root"/openssl-*-"$recipe" 2>/dev/null | sort -rV); do
    if usable_prefix "$dir"; then
      echo "$dir"
      return 0
    fi
  done
  return 1
}

mkdir -p "$cache_root"
exec 9>"$cache_root/.openssl.lock"
flock 9 # one build at a time; a second caller waits and then finds the cache filled

if [[ -n "${VELQUINT_OPENSSL_VERSION:-}" ]]; then
  prefix="$cache_root/openssl-$VELQUINT_OPENSSL_VERSION-$recipe"
  if usable_prefix "$prefix"; then
    echo "$prefix"
    exit 0
  fi
fi

for tool in "${cross_prefix}gcc" dpkg-source perl make; do
  if ! command -v "$tool" >/dev/null; then
    say "$tool is missing (apt-get install gcc-mingw-w64-x86-64-posix dpkg-dev perl make)."
    exit 1
  fi
done

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A private apt state with deb-src entries for the archives this machine already uses, so the
# system's sources and package lists stay as they are.
apt_opts=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/none"
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=root")
mkdir -p "$work/none" "$work/lists/partial" "$work/cache/archives/partial"
apt-get indextargets --format '$(REPO_URI) $(RELEASE) $(COMPONENT)' 'Created-By: Packages' |
  sort -u | sed 's/^/deb-src /' >"$work/sources.list"
if [[ ! -s "$work/sources.list" ]]; then
  say "no Debian archive configured in apt's sources; cannot fetch OpenSSL's source package."
  exit 1
fi
say "reading the source indexes of: $(awk '{print $2, $3}' "$work/sources.list" | paste -sd, -)"
apt-get "${apt_opts[@]}" -qq update >&2

if [[ -n "${VELQUINT_OPENSSL_VERSION:-}" ]]; then
  versions="$VELQUINT_OPENSSL_VERSION"
else
  # Debian 12's own builds, newest first; an archive may list a version whose files are gone.
  versions="$(apt-cache "${apt_opts[@]}" showsrc openssl | awk '/^Version:/ {print $2}' |
    grep '~deb12u' | sort -ruV)"
fi

for version in $versions; do
  prefix="$cache_root/openssl-$version-$recipe"
  if usable_prefix "$prefix"; then
    say "using the cached build of $version"
    echo "$prefix"
    exit 0
  fi
  say "fetching the source of openssl $version"
  if (cd "$work" && apt-get "${apt_opts[@]}" -qq source "openssl=$version" >"$work/fetch.log" 2>&1); then
    break
  fi
  say "the source of $version cannot be fetched; trying an earlier one"
  prefix=""
done

if [[ -z "${prefix:-}" ]]; then
  if prefix="$(newest_cached)"; then
    say "no source package could be fetched; using the cached build $prefix"
    echo "$prefix"
    exit 0
  fi
  say "no Debian 12 source package of OpenSSL could be fetched."
  exit 1
fi

src="$(find "$work" -maxdepth 1 -type d -name 'openssl-*' | head -n1)"
say "building $version for mingw64 in $src (jobs: $jobs)"
# The folders compiled in are read on the user's machine: each must be one that only an
# administrator can write to. Configure, running on Linux, does not take "C:/..." for an
# absolute path and would put the build machine's prefix in front ("/var/..." on Windows is a
# folder in the drive's root that any user may create), so make is given them directly.
windows_ssl="C:/Program Files/Common Files/SSL"
(
  cd "$src"
  # Static libraries only: no shared libraries, no loadable provider modules, no tests.
  nice ./Configure mingw64 --cross-compile-prefix="$cross_prefix" --prefix="$prefix" --libdir=lib \
    no-shared no-module no-tests no-engine no-dso >&2
  nice make -j"$jobs" OPENSSLDIR="$windows_ssl" ENGINESDIR="$windows_ssl/engines-3" \
    MODULESDIR="$windows_ssl/ossl-modules" build_libs >&2
  nice make install_dev DESTDIR="$work/stage" >&2
)
if strings "$src/libcrypto.a" | grep -q "$cache_root"; then
  say "the libraries name a folder of this machine; not cached."
  exit 1
fi
echo "$version" >"$work/stage$prefix/.complete"
rm -rf "$prefix"
mv "$work/stage$prefix" "$prefix"
say "installed $version in $prefix"
echo "$prefix"
