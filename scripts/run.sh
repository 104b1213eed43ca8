#!/usr/bin/env bash
# Installs what is missing, builds in Release and shows Velquint's main job: a batch call
# sends a prepared mail (UTF-8 subject and body, one attachment) through a local STARTTLS
# server with AUTH, verified against a test CA made on first use. Everything lives in
# ./demo; the user's own Velquint.ini is never touched. With a display, the main window
# opens with the demo account and the request filled in instead.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build -j"$(nproc)" --target velquint velquint-gui > /dev/null
echo "Built build/velquint."

demo=$root/demo
rm -rf "$demo/received"  # the server numbers its messages from 1 at every start
mkdir -p "$demo/config/velquint" "$demo/received"
bash tests/servers/make_test_pki.sh "$demo/pki"

rm -f "$demo/server.port"
/usr/bin/python3 tests/servers/smtp_server.py --port 0 --cert "$demo/pki/server.crt" --key "$demo/pki/server.key" \
  --output "$demo/received" --user demo --password demo-passwort --ready-file "$demo/server.port" \
  > "$demo/server.log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$demo/server.port" ] && break; sleep 0.1; done
port=$(cat "$demo/server.port")
echo "Local SMTP server with STARTTLS and AUTH on 127.0.0.1:$port."

# The demo account; its password is stored scrambled, as the program stores it.
cat > "$demo/config/velquint/Velquint.ini" <<INI
[SETTINGS]
ReadTimeOut=10000
[ACCOUNT-Demo]
SMTPServer=localhost
SMTPPort=$port
SMTPEncryption=2
SMTPAuthentification=satDefault
Username=demo
Password={zrp2o~llhpmk
SenderRealname=Velquint Demo
SenderEmail=demo@velquint.test
INI
printf 'Hallo,\n\ndiese Nachricht kommt von Velquint: Grüße, Umlaute (äöüß) und das Euro-Zeichen €.\n\nViele Grüße\n' > "$demo/mail.txt"
printf 'empfaenger@velquint.test\n' > "$demo/to.txt"
printf 'Anhang der Demo: %s\n' "$(date)" > "$demo/anhang.txt"
printf '%s\n' "$demo/anhang.txt" > "$demo/attachments.txt"

export XDG_CONFIG_HOME=$demo/config SSL_CERT_FILE=$demo/pki/ca.crt
subject="Grüße aus Velquint – Demo"
if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && [ -f build/libvelquint-gui.so ]; then
  echo "Opening the main window with the demo account; send the mail with \"Email senden\"."
  build/velquint "/A:Demo" "/S:$subject" "/M:$demo/mail.txt" /LOG || true
  ls "$demo/received"
  exit 0
fi

log=$demo/config/velquint/Logfile.log
start_line=1
[ -f "$log" ] && start_line=$(( $(wc -l < "$log") + 1 ))
set +e
build/velquint "/A:Demo" "/S:$subject" "/M:$demo/mail.txt" "/T:$demo/to.txt" "/D:$demo/attachments.txt" /LOG
code=$?
set -e
echo "Exit code: $code"
for stored in "$demo"/received/*.eml; do
  [ -f "$stored" ] && echo "The server stored the message in: $stored"
done
echo "Log block ($log):"
tail -n +"$start_line" "$log"
exit "$code"
