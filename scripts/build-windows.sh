#!/usr/bin/env bash
# The Windows build, cross-compiled on Debian 12 with MinGW-w64 into build-win/:
#   1. installs the cross compiler and NSIS when missing (as root),
#   2. OpenSSL for Windows from Debian's source package, cached outside the clone
#      (scripts/build-openssl-mingw.sh; VELQUINT_MINGW_CACHE moves the cache),
#   3. GoogleTest for Windows from Debian's googletest sources, cached the same way
#      (scripts/build-googletest-mingw.sh),
#   4. the test of the Windows OS layer, run under Wine when Wine is there,
#   5. configures (the test programs included, built and run by scripts/test-windows-core.sh)
#      and builds velquint.exe (windowed) and velquintc.exe (console),
#   6. packs them into dist/: the portable zip and the installer (scripts/package-windows.sh).
# VELQUINT_BUILD_JOBS limits the parallel build (default 2).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-win"
toolchain="$root/cmake/toolchain-mingw64.cmake"
jobs="${VELQUINT_BUILD_JOBS:-2}"

say() { echo "build-windows: $*" >&2; }

install_missing() {
  local missing=()
  command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
  command -v x86_64-w64-mingw32-windres >/dev/null || missing+=(binutils-mingw-w64-x86-64)
  command -v makensis >/dev/null || missing+=(nsis)
  command -v dpkg-source >/dev/null || missing+=(dpkg-dev)
  command -v cmake >/dev/null || missing+=(cmake)
  command -v make >/dev/null || missing+=(make)
  command -v perl >/dev/null || missing+=(perl)
  [[ -f /usr/share/cmake/nlohmann_json/nlohmann_jsonConfig.cmake ]] || missing+=(nlohmann-json3-dev)
  [[ -f /usr/src/googletest/CMakeLists.txt ]] || missing+=(googletest)
  [[ ${#missing[@]} -eq 0 ]] && return 0
  if [[ $(id -u) -ne 0 ]]; then
    say "missing: ${missing[*]} (install them as root: apt-get install ${missing[*]})"
    exit 1
  fi
  say "installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
}

install_missing

openssl="$(nice bash "$root/scripts/build-openssl-mingw.sh")"
say "OpenSSL for Windows: $openssl"
googletest="$(nice bash "$root/scripts/build-googletest-mingw.sh")"
say "GoogleTest for Windows: $googletest"

say "the test of the Windows OS layer"
cmake -S "$root/tests/win32" -B "$build/platform-test" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
nice cmake --build "$build/platform-test" -j"$jobs"
wine=()
if command -v wine >/dev/null; then
  wine=(-DCMAKE_CROSSCOMPILING_EMULATOR=wine)
  # A prefix of our own, made on first use, so that the user's Wine settings play no part.
  export WINEPREFIX="${VELQUINT_WINEPREFIX:-$build/wineprefix}" WINEDEBUG=-all
  env -u DISPLAY -u WAYLAND_DISPLAY wine "$build/platform-test/test_win32_platform.exe"
else
  say "no Wine here: the OS layer test is built, not run (apt-get install wine64 runs it)"
fi

# nlohmann_json is header-only, so the build machine's package serves Windows too: through a
# prefix holding it alone, never all of /usr/include with the build machine's C headers.
headers="$build/header-only"
mkdir -p "$headers/include" "$headers/share/cmake"
ln -sfn /usr/include/nlohmann "$headers/include/nlohmann"
ln -sfn /usr/share/cmake/nlohmann_json "$headers/share/cmake/nlohmann_json"

say "configuring velquint for Windows in $build"
# dpkg-buildflags hardens ELF programs (RELRO, BIND_NOW, fortify with glibc); a PE program
# gets ASLR, high-entropy ASLR and DEP from MinGW's linker defaults instead.
# The test programs are configured here and built only by scripts/test-windows-core.sh, which
# runs them through Wine, the emulator ctest puts in front of each.
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DVQ_MINGW_PREFIXES="$openssl;$headers;$googletest" -DOPENSSL_USE_STATIC_LIBS=ON \
  -DVQ_BUILD_TESTS=ON -DVQ_BUILD_GUI=OFF -DVQ_HARDENING=OFF "${wine[@]}"
nice cmake --build "$build" -j"$jobs" --target velquint velquintc
say "built $build/velquint.exe and $build/velquintc.exe"
bash "$root/scripts/package-windows.sh" "$build"
