#!/usr/bin/env bash
# Installs what is missing, builds and runs the whole test suite twice: a normal Release
# build, then a build with AddressSanitizer and UndefinedBehaviorSanitizer (clang).
# VQ_SKIP_SANITIZERS=1 runs the first pass only.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each step's start, with the minutes since the start, so that a slow step shows in the log.
step() { echo "== test.sh, minute $((SECONDS / 60)): $*" >&2; }
step "installing what is missing"
bash scripts/install-deps.sh

jobs=$(nproc)
# Compiled objects are kept outside the clone, so that a repeated run on the same machine compiles
# only what changed (CMake takes the launcher from the environment).
if command -v ccache >/dev/null; then
  export CCACHE_DIR="${CCACHE_DIR:-/var/cache/velquint-ccache}" CCACHE_BASEDIR="$PWD"
  { mkdir -p "$CCACHE_DIR" && [ -w "$CCACHE_DIR" ]; } 2>/dev/null || export CCACHE_DIR="$HOME/.cache/velquint-ccache"
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
fi
export QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY

step "the Release build and its tests"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release
cmake --build build -j"$jobs"
(cd build && ctest --output-on-failure -j"$jobs" --timeout 600)

# The Windows program, cross-built (OpenSSL for it is cached outside the clone) and run under Wine;
# the installer's check drives the installed velquint.exe's windows (tests/win32/wine-windows.sh).
step "the Windows build"
bash scripts/build-windows.sh
step "the core tests under Wine"
bash scripts/test-windows-core.sh build-win
step "whole-program sends under Wine"
bash tests/win32/wine-send.sh build-win/velquintc.exe
step "the installer and the installed program's windows under Wine"
bash scripts/test-windows-package.sh dist

if [ "${VQ_SKIP_SANITIZERS:-0}" != 1 ]; then
  step "the sanitizer build and its tests"
  CC=clang CXX=clang++ cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DVQ_SANITIZE=ON
  cmake --build build-asan -j"$jobs"
  export ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
  export LSAN_OPTIONS=suppressions="$PWD/tests/sanitizer/lsan.supp"
  export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
  # The portability check compiles sources for another system; the first pass ran it already.
  (cd build-asan && ctest --output-on-failure -j"$jobs" --timeout 900 -LE portability)
fi
step "done"
