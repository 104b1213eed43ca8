#!/usr/bin/env bash
# velquint.exe's Win32 windows under Wine, on an X server of its own (Xvfb) and driven with
# xdotool as a person would, against the local test server (tests/servers/smtp_server.py):
#   1. started without parameters it opens the main window under its title; "Email &senden"
#      (Alt+S) on the empty window shows the first check's notice, which Enter closes;
#   2. a mail typed into the main window (recipient, account chosen from the list, subject and
#      body) and sent with Alt+S arrives over STARTTLS, and the window comes back. (The text is
#      ASCII: letters beyond the keyboard map, which xdotool maps onto a key for a moment, reach
#      Wine only now and then, also when added to the map beforehand.)
#   3. the accounts dialog: Alt+A opens it, Alt+N makes a new account, its fields are typed, Alt+S
#      saves it and the INI file holds the new section; Alt+C closes the dialog;
#   4. the help window opens with Alt+H and Enter closes it;
#   5. a file attached through the file-open dialog (Alt+D), and the progress window of its send
#      stays responsive: closed while the mail is in transfer, it cancels the mail, the error
#      boxes follow and the main window comes back; no mail arrives.
# With a folder as second argument, screenshots of the four windows go there (main-window-win32.png
# …), taken in a Wine virtual desktop, which draws their title bars.
# The program runs portable: Velquint.ini beside a copy of the executable. With
# VELQUINT_WINDOWS_INI set to the settings file an installed program reads (its
# %APPDATA%\Velquint\Velquint.ini in the prefix VELQUINT_WINDOWS_PREFIX), the program runs where
# it is installed, with that file (scripts/test-windows-package.sh).
# A failed step names itself and leaves the windows on the screen and a screenshot in the log.
#   tests/win32/wine-windows.sh build-win/velquint.exe [docs]
# Ends with 0 when all went as expected.
set -euo pipefail

root="$(cd "$(dirname "$0")/../.." && pwd)"
exe="$(realpath "$1")"
shots="${2:+$(realpath "$2")}"
work="$(mktemp -d)"
source "$root/tests/win32/test-server.sh"
source "$root/tests/win32/x-session.sh"
cleanup() {
  wineserver -k 2>/dev/null || true
  [[ -n ${server_pid:-} ]] && kill -CONT "$server_pid" 2>/dev/null
  stop_server
  stop_x
  rm -rf "$work"
}
trap cleanup EXIT
trap "exit 1" TERM INT  # a time limit ends the run through its clean-up too
failures=0
step=""
fail() {
  echo "FAILED ($step): $*"
  x_dump "$step: $*"
  failures=$((failures + 1))
}

for tool in Xvfb xdotool xwd xwdtopnm pnmcrop pnmtopng ss wine; do
  command -v "$tool" >/dev/null || { echo "wine-windows: $tool is missing (scripts/install-deps.sh installs it)"; exit 1; }
done

# A prefix of its own: the windows' settings stay out of the other checks.
export WINEPREFIX="${VELQUINT_WINDOWS_PREFIX:-$root/build-win/wineprefix-windows}" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="  # no installer dialogs for .NET and the HTML engine

start_x
start_test_pki
if [[ -n ${VELQUINT_WINDOWS_INI:-} ]]; then
  program="$exe"
  ini="$VELQUINT_WINDOWS_INI"
  mkdir -p "$(dirname "$ini")"
else
  mkdir -p "$work/program"
  program="$work/program/velquint.exe"
  cp "$exe" "$program"
  ini="$work/program/Velquint.ini"
fi
trusted="SSL_CERT_FILE=$(windows_path "$work/pki/ca.crt")"
start_server "$work/mails"
printf '[ACCOUNT-Test]\r\nSMTPServer=localhost\r\nSMTPPort=%s\r\nSMTPEncryption=2\r\nSMTPAuthentification=satDefault\r\nUsername=tester\r\nPassword=%s\r\nSenderRealname=Jörg Müller\r\nSenderEmail=joerg@example.org\r\n' \
  "$port" "$(scrambled S3cret-pass)" >"$ini"

# The windows by their titles.
main_window='^Velquint - Version '
notice='^Velquint - Hinweis$'
accounts_dialog='^Velquint - Accountbearbeitung$'
help_window='^Velquint - Hilfe & Info$'
progress_window='^Velquint - Übertragungsfortschritt$'
file_dialog='^(Open|Öffnen)$'

# Client coordinates at 96 DPI of the fields clicked (the layouts in windows/win32/MainView.cpp
# and AccountsView.cpp): the subject, and the account fields by their row.
subject_x=120 subject_y=151
main_client_width=679 main_client_height=496
account_field_x=534
account_row_y() { echo $((38 + 24 * $1)); }

# start_program [wine arguments before the program]: velquint.exe without parameters, until its
# main window stays.
start_program() {
  local WIDTH HEIGHT
  # The server stays until end_program: Wine's programs never start while it ends by itself.
  wineserver -p 2>/dev/null || true
  wineboot -i >/dev/null 2>&1 || true
  (cd "$work" && env "$trusted" wine "$@" "$program" >>"$work/program.log" 2>&1) &
  if ! wait_window "$main_window" 180 >/dev/null; then
    fail "no main window; the program wrote: $(tail -n 5 "$work/program.log")"
    ps -eo pid,etime,args | grep -iE 'wineserver|\.exe' | grep -v grep
    return 1
  fi
  eval "$(window_size "$main_window")" || { fail "the main window has no size"; return 1; }
  # In a virtual desktop the X window holds the frame too: the client area starts inside it.
  main_dx=$(((WIDTH - main_client_width) / 2))
  main_dy=$((HEIGHT - main_client_height - main_dx))
}

end_program() {
  wineserver -k 2>/dev/null || true
  wait_gone "$main_window" 30 || true
}

# close_notices [TITLE-REGEX]: confirms every "Velquint - Hinweis" box with Enter, one after the
# other, until the window of that title is back; without a title until no further box follows
# within three seconds. Their number in $notices.
close_notices() {
  local box end=$((SECONDS + 120)) settled=""
  notices=0
  while ((SECONDS < end)); do
    if box="$(find_window "$notice")"; then
      confirm "$box" || { fail "a notice did not close with Enter"; return 1; }
      notices=$((notices + 1))
      settled=$((SECONDS + 3))
    elif [[ -n ${1:-} ]]; then
      ((notices > 0)) && find_window "$1" >/dev/null && return 0
    elif [[ -n $settled ]] && ((SECONDS >= settled)); then
      return 0
    fi
    sleep 0.25
  done
}

mails() { find "$work/mails" -name '*.eml' | wc -l; }

mail_subject() {
  python3 -c 'import email, sys
from email.header import decode_header, make_header
message = email.message_from_binary_file(open(sys.argv[1], "rb"))
print(str(make_header(decode_header(message["Subject"]))))' "$1"
}

# fill_request SUBJECT BODY-LINE RECIPIENT: typed into the main window from the subject on; the
# body follows two tab stops on, and the account (the first of the list, chosen with the arrow
# key) and the recipients come before the subject in the tab order.
fill_request() {
  click "$main_window" $((subject_x + main_dx)) $((subject_y + main_dy)) || return 1
  type_text "$1"
  keys Tab Tab
  type_text "Hallo Frau Berger,"
  keys Return
  type_text "$2"
  keys shift+Tab shift+Tab shift+Tab shift+Tab Down shift+Tab shift+Tab shift+Tab
  type_text "$3"
}

# attach PATH: through the file-open dialog of "&Datei(en) anhängen", the path typed as its name.
attach() {
  local dialog
  keys_to "$main_window" alt+d || { fail "the main window took no keys"; return 1; }
  dialog="$(wait_window "$file_dialog" 60)" || { fail "Alt+D opened no file dialog"; return 1; }
  focus_id "$dialog" 15 || { fail "the file dialog took no keys"; return 1; }
  type_text "$(windows_path "$1")"
  keys Return
  wait_closed "$dialog" 30 || fail "the file dialog did not take the typed name"
}

# The bytes the test server has received on its connections so far.
received() {
  ss -tniH state established "( sport = :$port )" 2>/dev/null | grep -o 'bytes_received:[0-9]*' | cut -d: -f2 |
    sort -n | tail -n 1
}

# send_paused: Alt+S, and once the transfer is under way the server is stopped, so that the
# progress window stays on one position.
send_paused() {
  local end
  keys_to "$main_window" alt+s || { fail "the main window took no keys"; return 1; }
  wait_window "$progress_window" 60 >/dev/null || { fail "no progress window"; return 1; }
  end=$((SECONDS + 60))
  while ((SECONDS < end)) && [[ $(received) -le 3000000 ]]; do sleep 0.05; done
  kill -STOP "$server_pid"
}

# 1 and 2: the checks before sending, then a mail typed into the window.
step="1: start, Alt+S on the empty main window"
if start_program; then
  keys_to "$main_window" alt+s || fail "the main window took no keys"
  close_notices
  [[ $notices -eq 1 ]] || fail "Alt+S on the empty window showed $notices notices, not 1"

  step="2: a mail typed into the main window"
  fill_request "Gruss aus dem Fenster" "eine Zeile aus Wine." "max@example.org" || fail "the request was not typed"
  keys_to "$main_window" alt+s || fail "the main window took no keys"
  end=$((SECONDS + 120))
  while ((SECONDS < end)) && [[ $(mails) -eq 0 ]]; do sleep 0.25; done
  if mail="$(find "$work/mails" -name '*.eml' | head -n 1)" && [[ -n $mail ]]; then
    [[ "$(mail_subject "$mail")" == "Gruss aus dem Fenster" ]] || fail "the subject arrived as '$(mail_subject "$mail")'"
    grep -qs "^To: max@example.org" "$mail" || fail "the mail is not addressed to max@example.org"
    grep -qs "eine Zeile aus Wine." "$mail" || fail "the body did not arrive"
  else
    fail "the mail typed into the window did not arrive"
  fi
  wait_window "$main_window" 60 >/dev/null || fail "the main window did not come back after the send"

  # 3: a new account through the dialog.
  step="3: a new account in the accounts dialog"
  keys_to "$main_window" alt+a || fail "the main window took no keys"
  if dialog="$(wait_window "$accounts_dialog" 60)"; then
    field() {
      click "$accounts_dialog" "$account_field_x" "$(account_row_y "$1")" && keys End shift+Home && type_text "$2"
    }
    {
      keys_to "$accounts_dialog" alt+n &&
        field 0 "Wine-Konto" && field 1 "smtp.example.org" && field 2 "587" &&
        click "$accounts_dialog" 480 "$(account_row_y 4)" && keys Down && # satDefault
        field 5 "wine" && field 6 "Geh3im-pass" && field 7 "Geh3im-pass" &&
        field 9 "Wine Tester" && field 10 "wine@example.org" &&
        keys_to "$accounts_dialog" alt+s
    } || fail "the new account was not typed into the dialog"
    end=$((SECONDS + 30))
    until grep -qsi '^\[ACCOUNT-Wine-Konto\]' "$ini" || ((SECONDS >= end)); do sleep 0.25; done
    grep -qsi '^\[ACCOUNT-Wine-Konto\]' "$ini" || fail "the new account is not in the INI file"
    python3 - "$ini" <<'PY' || fail "the new account's values are not in the INI file"
import configparser, sys
ini = configparser.ConfigParser(interpolation=None)
ini.optionxform = str
ini.read(sys.argv[1], encoding="utf-8")
section = next(s for s in ini.sections() if s.lower() == "account-wine-konto")
values = ini[section]
assert values["SMTPServer"] == "smtp.example.org", values["SMTPServer"]
assert values["SMTPPort"] == "587", values["SMTPPort"]
assert values["SMTPAuthentification"] == "satDefault"
assert values["Username"] == "wine" and values["SenderEmail"] == "wine@example.org"
PY
    keys_to "$accounts_dialog" alt+c || fail "the dialog took no keys"
    wait_closed "$dialog" 30 || fail "S&chliessen did not close the dialog"
  else
    fail "Alt+A opened no accounts dialog"
  fi

  # 4: the help window.
  step="4: the help window"
  keys_to "$main_window" alt+h || fail "the main window took no keys"
  if help="$(wait_window "$help_window" 60)"; then
    confirm "$help" || fail "Enter did not close the help window"
  else
    fail "Alt+H opened no help window"
  fi

  # 5: a large attachment; the progress window closed during its transfer cancels it.
  step="5: a send cancelled from its progress window"
  head -c 20000000 /dev/urandom >"$work/gross.bin"
  fill_request "Gross" "mit Anhang" "erika@example.org" || fail "the request was not typed"
  before=$(mails)
  if attach "$work/gross.bin" && send_paused; then
    progress="$(find_window "$progress_window")"
    keys_to "$progress_window" alt+F4 || fail "the progress window took no keys"
    wait_closed "$progress" 30 || fail "Alt+F4 did not close the progress window"
    kill -CONT "$server_pid"
    close_notices "$main_window"
    [[ $notices -ge 1 ]] || fail "closing the progress window during the transfer showed no error"
    wait_window "$main_window" 60 >/dev/null || fail "the main window did not come back after the cancel"
    sleep 2  # time for a mail that should not come
    [[ $(mails) -eq $before ]] || fail "the cancelled mail arrived"
  fi
  end_program
fi

# 6: screenshots in a Wine virtual desktop, which draws the title bars.
if [[ -n $shots ]]; then
  step="6: screenshots"
  if start_program explorer /desktop=Velquint,1100x820; then
    printf '%%PDF-1.4\n' >"$work/Angebot-4711.pdf"
    fill_request "Angebot Nr. 4711" "anbei das Angebot, wie besprochen." "max@example.org; erika@example.org" &&
      attach "$work/Angebot-4711.pdf" && shot "$shots/main-window-win32.png" "$(find_window "$main_window")"
    keys_to "$main_window" alt+a && dialog="$(wait_window "$accounts_dialog" 60)" &&
      shot "$shots/accounts-dialog-win32.png" "$dialog" && keys_to "$accounts_dialog" alt+c &&
      wait_closed "$dialog" 30
    keys_to "$main_window" alt+h && help="$(wait_window "$help_window" 60)" &&
      shot "$shots/help-window-win32.png" "$help" && confirm "$help"
    # The accounts dialog's close reloaded the accounts: the account is chosen anew.
    if click "$main_window" $((subject_x + main_dx)) $((subject_y + main_dy)) && keys shift+Tab shift+Tab Down &&
      attach "$work/gross.bin" && send_paused; then
      shot "$shots/progress-window-win32.png" "$(find_window "$progress_window")"
      kill -CONT "$server_pid"
    fi
    wait_window "$main_window" 60 >/dev/null || true
    end_program
  fi
  for window in main-window accounts-dialog help-window progress-window; do
    [[ -s $shots/$window-win32.png ]] || fail "no screenshot of the $window"
  done
fi

[[ $failures -eq 0 ]] && echo "wine-windows: all passed"
exit $((failures > 0))
