#!/usr/bin/env bash
# The core test suite for Windows under Wine: builds the cross-built test programs in the tree
# of scripts/build-windows.sh and runs them with ctest, one Wine process per program, in the
# Wine prefix of their own (VELQUINT_TESTS_WINEPREFIX moves it). What is skipped on Windows, and
# why, is listed first (cmake/WindowsTests.cmake).
# The Linux-side helpers run here: the test certificates are made beforehand, and the Python
# test servers are started by tests/win32/server_starter.py, which the programs reach on
# 127.0.0.1 (VQ_SERVER_STARTER).
#   bash scripts/test-windows-core.sh [build-win]
# VELQUINT_BUILD_JOBS limits the parallel build and run (default 2).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build-win}")"
jobs="${VELQUINT_BUILD_JOBS:-2}"
say() { echo "test-windows-core: $*" >&2; }

if ! command -v wine >/dev/null; then
  say "no Wine here (apt-get install wine64): the Windows test programs cannot run."
  exit 1
fi
if [[ ! -f "$build/windows-skipped-tests.txt" ]]; then
  say "$build is no Windows build with tests (bash scripts/build-windows.sh makes it)."
  exit 1
fi

say "building the test programs"
nice cmake --build "$build" -j"$jobs"

bash "$root/tests/servers/make_test_pki.sh" "$build/test-pki/pki"

work="$(mktemp -d)"
starter=""
trap '[[ -n $starter ]] && kill "$starter" 2>/dev/null; wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
# A prefix of the tests' own: programs they start without settings beside them make the user's
# settings folder in it, which must not meet the whole-program checks in the build's prefix.
export WINEPREFIX="${VELQUINT_TESTS_WINEPREFIX:-$build/wineprefix-tests}" WINEDEBUG=-all
# Wine's time zone follows TZ, which the Windows programs themselves do not read (the tests
# set it on Linux): UTC, and for the message tests Central European time (cmake/WindowsTests.cmake).
export TZ=UTC
/usr/bin/python3 "$root/tests/win32/server_starter.py" --ready-file "$work/starter-port" 2>"$work/starter.log" &
starter=$!
for _ in $(seq 300); do [[ -s $work/starter-port ]] && break; sleep 0.1; done
[[ -s $work/starter-port ]] || { say "the server starter did not start:"; cat "$work/starter.log" >&2; exit 1; }
export VQ_SERVER_STARTER="$(cat "$work/starter-port")"

# The Wine server and Wine's own services start here, outside ctest: started by the first test
# program, they would keep its output pipe open and ctest would wait for them to end. The prefix
# is made first, by a Wine start whose server is then let go: a persistent one needs the prefix.
quietly() { "$@" </dev/null >/dev/null 2>&1; }
[[ -d $WINEPREFIX ]] || { quietly wine cmd /c exit; quietly wineserver -w; }
quietly wineserver -p 10 || true  # one already running serves as well
quietly wine cmd /c exit

say "skipped on Windows:"
sed 's/^/  /' "$build/windows-skipped-tests.txt" >&2
(cd "$build" && env -u DISPLAY -u WAYLAND_DISPLAY ctest -L windows --output-on-failure -j"$jobs")
