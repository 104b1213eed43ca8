#!/usr/bin/env bash
# Checks the Windows installer under Wine in a prefix of its own: a silent per-user
# installation with /PATH puts both programs (velquintc.exe runs), the uninstaller, the Start-menu entries, the
# "Apps & features" entry and the PATH entry in place; the installed velquintc.exe sends a mail
# over STARTTLS to the SMTP test server with its account in %APPDATA%\Velquint\Velquint.ini; the
# installed velquint.exe passes the windows check (tests/win32/wine-windows.sh) with that settings
# file; and the silent uninstallation removes all of ours again while the user's own PATH entries stay.
# Usage: test-windows-package.sh <dist folder with velquint-*-setup.exe>
set -euo pipefail

dist="${1:?usage: test-windows-package.sh <dist folder>}"
setup="$(ls "$dist"/velquint-*-setup.exe | head -n 1)"
root="$(cd "$(dirname "$0")/.." && pwd)"
prefix="$(mktemp -d)"
work="$(mktemp -d)"
source "$root/tests/win32/test-server.sh"
trap 'stop_server; wineserver -k >/dev/null 2>&1 || true; rm -rf "$prefix" "$work"' EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all
faults=0

win() { timeout 300 env -u DISPLAY -u WAYLAND_DISPLAY wine "$@"; }
check() {
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; faults=$((faults + 1)); fi
}
path_value() { win reg query 'HKCU\Environment' /v Path 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_EXPAND_SZ *//p'; }
uninstall_key() { win reg query 'HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velquint' >/dev/null 2>&1; }

win wineboot -i >/dev/null 2>&1
appdata="$(find "$prefix/drive_c/users" -mindepth 2 -maxdepth 2 -name AppData -not -path '*/Public/*' | head -n 1)"
folder="$appdata/Local/Programs/Velquint"
menu="$appdata/Roaming/Microsoft/Windows/Start Menu/Programs/Velquint"
win reg add 'HKCU\Environment' /v Path /t REG_EXPAND_SZ /d 'C:\Werkzeuge' /f >/dev/null

win "$setup" /S /PATH
wineserver -w
for file in velquint.exe velquintc.exe Uninstall.exe README.txt LICENSE.txt; do
  check "installed $file" "[[ -f '$folder/$file' ]]"
done
version="$(basename "$setup" | sed 's/^velquint-\(.*\)-setup\.exe$/\1/')"
check "the installed velquintc.exe runs and names its version" \
  '[[ "$(win "$folder/velquintc.exe" --version | tr -d "\r")" == "velquint $version" ]]'
start_test_pki
start_server "$work/mails"
mkdir -p "$appdata/Roaming/Velquint"
printf '[ACCOUNT-Test]\r\nSMTPServer=localhost\r\nSMTPPort=%s\r\nSMTPEncryption=2\r\nSMTPAuthentification=satDefault\r\nUsername=tester\r\nPassword=%s\r\nSenderRealname=Jörg Müller\r\nSenderEmail=joerg@example.org\r\n' \
  "$port" "$(scrambled S3cret-pass)" >"$appdata/Roaming/Velquint/Velquint.ini"
printf 'Installiert\r\n' >"$work/mail.txt"
printf 'max@example.org\r\n' >"$work/to.txt"
check "the installed velquintc.exe sends a mail" \
  '(cd "$work" && SSL_CERT_FILE="$(windows_path "$work/pki/ca.crt")" win "$folder/velquintc.exe" /A:Test /S:Installiert /M:mail.txt /T:to.txt /SILENT) && grep -qs "^Subject: Installiert" "$work/mails"/*.eml'
stop_server
wineserver -w  # the windows check starts the prefix anew, on its own X display
check "the installed velquint.exe's windows send a mail and manage accounts" \
  'VELQUINT_WINDOWS_PREFIX="$prefix" VELQUINT_WINDOWS_INI="$appdata/Roaming/Velquint/Velquint.ini" timeout 900 bash "$root/tests/win32/wine-windows.sh" "$folder/velquint.exe"'
check "Start-menu entry" "[[ -f '$menu/Velquint.lnk' ]]"
check "Apps & features entry" uninstall_key
check "PATH entry added after the user's own" '[[ "$(path_value)" == "C:\\Werkzeuge;"*"\\Programs\\Velquint" ]]'

win "$folder/Uninstall.exe" /S
wineserver -w  # the uninstaller runs from a copy of itself in the temp folder
check "program folder removed" "[[ ! -e '$folder' ]]"
check "Start-menu folder removed" "[[ ! -e '$menu' ]]"
check "Apps & features entry removed" "! uninstall_key"
check "the user's PATH entries stay, ours is gone" '[[ "$(path_value)" == "C:\\Werkzeuge" ]]'

[[ $faults -eq 0 ]] && echo "the installer passed" || { echo "$faults checks failed"; exit 1; }
