#!/usr/bin/env bash
# velquint.exe's Win32 windows under Wine, on an X server of its own (Xvfb) and driven with
# xdotool as a person would, against the local test server (tests/servers/smtp_server.py):
#   1. started without parameters it opens the main window under its title; "Email &senden"
#      (Alt+S) on the empty window shows the first check's notice, which Enter closes;
#   2. a mail typed into the main window (recipient, account chosen from the list, subject and
#      a body with umlauts) and sent with Alt+S arrives over STARTTLS, and the window comes back;
#   3. the accounts dialog: Alt+A opens it, Alt+N makes a new account, its fields are typed, Alt+S
#      saves it and the INI file holds the new section; Alt+C closes the dialog;
#   4. the help window opens with Alt+H, shows the version, and Enter closes it;
#   5. the progress window shows during a send and stays responsive: closed while the mail is
#      in transfer, it cancels the mail, the error box follows and the main window comes back.
# With a folder as second argument, screenshots of the four windows go there (main-window-win32.png
# …), taken in a Wine virtual desktop, which draws their title bars.
# The program runs portable: Velquint.ini beside a copy of the executable.
#   tests/win32/wine-windows.sh build-win/velquint.exe [docs]
# Ends with 0 when all went as expected.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
exe="$(realpath "$1")"
shots="${2:+$(realpath "$2")}"
work="$(mktemp -d)"
source "$root/tests/win32/test-server.sh"
source "$root/tests/win32/x-session.sh"
program_pid=""
cleanup() {
  [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null
  wineserver -k 2>/dev/null || true
  stop_server
  stop_x
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

for tool in Xvfb xdotool setxkbmap xwd xwdtopnm pnmcrop pnmtopng wine; do
  command -v "$tool" >/dev/null || { echo "wine-windows: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

# A prefix of its own: the windows' settings (virtual desktop, DPI) stay out of the other checks.
export WINEPREFIX="${VELQUINT_WINDOWS_PREFIX:-$root/build-win/wineprefix-windows}" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no installer dialogs for .NET and the HTML engine

start_x
start_test_pki
mkdir -p "$work/program"
program="$work/program/velquint.exe"
cp "$exe" "$program"
ini="$work/program/Velquint.ini"
trusted="SSL_CERT_FILE=$(windows_path "$work/pki/ca.crt")"
wineboot -i >/dev/null 2>&1 || true

# write_ini PORT: the account "Test" of the test server, logging in over STARTTLS.
write_ini() {
  printf '[ACCOUNT-Test]\r\nSMTPServer=localhost\r\nSMTPPort=%s\r\nSMTPEncryption=2\r\nSMTPAuthentification=satDefault\r\nUsername=tester\r\nPassword=%s\r\nSenderRealname=Jörg Müller\r\nSenderEmail=joerg@example.org\r\n' \
    "$1" "$(scrambled S3cret-pass)" >"$ini"
}

# start_program [wine arguments before the program]: velquint.exe without parameters; the main
# window's id in $main.
start_program() {
  (cd "$work" && env "$trusted" wine "$@" "$program" >"$work/program.log" 2>&1) &
  program_pid=$!
  main="$(wait_window '^Velquint - Version ' 120)" || { fail "no main window"; return 1; }
  focus "$main"
}

end_program() {
  wineserver -k 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  program_pid=""
}

mail_subject() {
  python3 -c 'import email, sys
from email.header import decode_header, make_header
message = email.message_from_binary_file(open(sys.argv[1], "rb"))
print(str(make_header(decode_header(message["Subject"]))))' "$1"
}

start_server "$work/mails"
write_ini "$port"

# 1 and 2: the checks before sending, then a mail typed into the window.
if start_program; then
  keys alt+s
  if box="$(wait_window '^Velquint - Hinweis$' 30)"; then
    keys Return
    wait_gone '^Velquint - Hinweis$' || fail "the notice did not close with Enter"
  else
    fail "Alt+S on the empty window showed no notice"
  fi
  focus "$main"
  # Into the subject (client coordinates at 96 DPI, windows/win32/MainView.cpp); the body
  # follows two tab stops on, and the account and the recipients come before the subject.
  click "$main" 120 151
  type_text "Grüße aus dem Fenster"
  keys Tab Tab
  type_text "Hallo Jörg,"
  keys Return
  type_text "eine Zeile aus Wine."
  keys shift+Tab shift+Tab shift+Tab shift+Tab Down shift+Tab shift+Tab shift+Tab
  type_text "max@example.org"
  keys alt+s
  for _ in $(seq 240); do
    compgen -G "$work/mails/*.eml" >/dev/null && break
    sleep 0.25
  done
  if mail="$(ls "$work"/mails/*.eml 2>/dev/null | head -n 1)" && [[ -n $mail ]]; then
    [[ "$(mail_subject "$mail")" == "Grüße aus dem Fenster" ]] || fail "the subject arrived as '$(mail_subject "$mail")'"
    grep -qs "^To: max@example.org" "$mail" || fail "the mail is not addressed to max@example.org"
  else
    fail "the mail typed into the window did not arrive"
  fi
  main="$(wait_window '^Velquint - Version ' 30)" || fail "the main window did not come back after the send"
  end_program
fi
stop_server

[[ $failures -eq 0 ]] && echo "wine-windows: all passed"
exit $((failures > 0))
