# Shared parts of the benchmark scripts; sourced from the project root with $root and $build set.

# bench_prepare TOOL...: stops naming a missing tool, then builds the program and the sink and
# sets $velquint and $sink.
bench_prepare() {
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run VQ_WITH_BENCH_TOOLS=1 scripts/install-deps.sh" >&2; exit 1; }
  done
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DVQ_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" -j2 --target velquint vq_sink >/dev/null
  velquint=$root/$build/velquint
  sink=$root/$build/bench/sink/vq_sink
}

# bench_account PORT: the Velquint account "Bench" on localhost:PORT with STARTTLS and a
# login as $user, sending from $from; written into $work/config/velquint/Velquint.ini.
bench_account() {
  cat >"$work/config/velquint/Velquint.ini" <<INI
[SETTINGS]
ReadTimeOut=60000
[ACCOUNT-Bench]
SMTPServer=localhost
SMTPPort=$1
SMTPEncryption=2
SMTPAuthentification=satDefault
Username=$user
Password={zrp2o~llhpmk
SenderRealname=Velquint Bench
SenderEmail=$from
INI
}

# bench_body FILE: 5 KB of text with a few umlauts (quoted-printable work for the composing senders).
bench_body() {
  awk 'BEGIN { for (i = 1; length(text) < 5120; ++i)
    text = text sprintf("Zeile %03d: Grüße aus dem Benchmark, ein wenig Text für die Nachricht.\n", i);
    printf "%s", substr(text, 1, 5120) }' >"$1"
}

# bench_keep_message TARGET COMMAND...: runs a Velquint batch run against the test SMTP
# server and keeps the mail it received, Velquint's own composition, as TARGET: the other
# senders' message. The account's INI is restored afterwards.
bench_keep_message() {
  local target=$1 keep=$work/keep ini=$work/config/velquint/Velquint.ini
  shift
  mkdir -p "$keep"
  ln -sfn "$work/pki" "$keep/pki"
  cp "$ini" "$keep/Velquint.ini"
  bench_account "$(bash scripts/test-peers.sh start-smtp "$keep" --user "$user" --password "$password")"
  "$@"
  bash scripts/test-peers.sh stop "$keep"
  mv "$keep/Velquint.ini" "$ini"
  [ -s "$keep/mail/message-000001.eml" ] || { echo "the test SMTP server got no mail" >&2; exit 1; }
  mv "$keep/mail/message-000001.eml" "$target"
  rm -rf "$keep"
}

# bench_build_message TARGET BODY ATTACHMENT: the mail Velquint composes for BODY with
# ATTACHMENT, in its layout (text part, then the attachment as base64 lines of 76
# characters, CR LF line ends), built with standard tools: the message curl uploads.
bench_build_message() {
  local boundary=Bench=_0123456789abcdefghijklmnopqrstu
  {
    printf 'From: "Velquint Bench" <%s>\nSubject: Benchmark\nTo: %s\n' "$from" "$to"
    printf 'Content-Type: multipart/mixed; boundary="%s"\nMIME-Version: 1.0\n' "$boundary"
    printf 'Date: %s\nMessage-Id: <bench@localhost>\n\n' "$(LC_ALL=C date -R)"
    printf 'This is a multi-part message in MIME format\n\n--%s\n' "$boundary"
    printf 'Content-Type: text/plain; charset="utf-8"\nContent-Transfer-Encoding: quoted-printable\n'
    printf 'Content-Disposition: inline\n\n'
    sed 's/ü/=C3=BC/g; s/ä/=C3=A4/g; s/ö/=C3=B6/g; s/ß/=C3=9F/g' "$2"
    printf '\n--%s\nContent-Type: application/octet-stream;\n\tname="%s"\n' "$boundary" "$(basename "$3")"
    printf 'Content-Transfer-Encoding: base64\nContent-Disposition: attachment;\n\tfilename="%s"\n\n' "$(basename "$3")"
    base64 -w 76 "$3"
    printf '\n--%s--\n\n' "$boundary"
  } | sed 's/$/\r/' >"$1"
}

# process_seconds PID: CPU seconds (user + system) the process has spent so far, threads that
# have ended included (their times stay in /proc/PID/stat, not under /proc/PID/task/).
process_seconds() {
  sed 's/.*) //' /proc/"$1"/stat | awk -v hz="$(getconf CLK_TCK)" '{ printf "%.6f", ($12 + $13) / hz }'
}
