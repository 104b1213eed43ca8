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

# bench_workspace NAME: a scratch folder in $work with a test PKI ($ca), the settings, temporary
# and home folders the runs use, and the account's sender and login; removed on exit, after
# stopping the sink and whatever the script started into its `pids` array.
bench_workspace() {
  work=$(mktemp -d "${TMPDIR:-/tmp}/vq_$1.XXXXXX")
  pids=()
  trap bench_cleanup EXIT
  mkdir -p "$work/config/velquint" "$work/tmp" "$work/home"
  bash scripts/test-peers.sh pki "$work" >/dev/null
  pki=$work/pki ca=$work/pki/ca.crt
  from=sender@velquint.test
  user=demo password=demo-passwort
  export XDG_CONFIG_HOME=$work/config SSL_CERT_FILE=$ca TMPDIR=$work/tmp HOME=$work/home
  unset DISPLAY WAYLAND_DISPLAY
}
bench_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  bash scripts/test-peers.sh stop "$work" || true
  wait 2>/dev/null || true
  rm -rf "$work"
}

# bench_start_sink [--pipelining]: starts the sink (pid and port in $work/peer.pid and
# peer.port, as scripts/test-peers.sh keeps them) and points the account at it; sets $port.
bench_start_sink() {
  rm -f "$work/peer.port"
  "$sink" --cert "$pki/server.crt" --key "$pki/server.key" --ready-file "$work/peer.port" "$@" \
    >"$work/peer.log" 2>&1 </dev/null &
  echo $! >"$work/peer.pid"
  for _ in $(seq 300); do [ -s "$work/peer.port" ] && break; sleep 0.1; done
  [ -s "$work/peer.port" ] || { echo "the sink did not start:" >&2; cat "$work/peer.log" >&2; exit 1; }
  port=$(cat "$work/peer.port")
  export port
  bench_account "$port"
}
# bench_stop_sink EXPECTED_MAILS: stops the sink and checks that it got every mail.
bench_stop_sink() {
  bash scripts/test-peers.sh stop "$work"
  local got
  got=$(sed -n 's/^sink: \([0-9]*\) mails.*/\1/p' "$work/peer.log")
  [ "$got" = "$1" ] || { echo "the sink got ${got:-no} mails, $1 were sent:" >&2; cat "$work/peer.log" >&2; exit 1; }
}
# CPU seconds the sink has spent so far.
bench_sink_seconds() { process_seconds "$(cat "$work/peer.pid")"; }

# bench_addresses COUNT: COUNT recipient addresses, one a line.
bench_addresses() { awk -v n="$1" 'BEGIN { for (i = 1; i <= n; ++i) printf "r%07d@velquint.test\n", i }'; }

# ---- figures ------------------------------------------------------------------------------

# process_seconds PID: CPU seconds (user + system) the process has spent so far, threads that
# have ended included (their times stay in /proc/PID/stat, not under /proc/PID/task/).
process_seconds() {
  sed 's/.*) //' /proc/"$1"/stat | awk -v hz="$(getconf CLK_TCK)" '{ printf "%.6f", ($12 + $13) / hz }'
}
# CPU seconds (user + system) of this shell's finished children in a snapshot of the builtin
# `times` (taken in the script's shell itself: a subshell would see only its own children).
children_seconds() { tail -n 1 "$1" | awk '{ split($1 " " $2, t, /[ms ]+/); printf "%.6f", t[1] * 60 + t[2] + t[3] * 60 + t[4] }'; }

# Over blank-separated values: sorted one a line, the median, the highest, and min..max in ms.
sorted() { tr ' ' '\n' <<<"$1" | grep . | sort -g; }
median() { sorted "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
highest() { sorted "$1" | tail -n 1; }
spread() { sorted "$1" | awk 'NR == 1 { lo = $1 } { hi = $1 } END { printf "%.0f..%.0f", lo * 1000, hi * 1000 }'; }
# ms SECONDS [DECIMALS=1]
ms() { awk -v s="$1" -v d="${2:-1}" 'BEGIN { printf "%.*f", d, s * 1000 }'; }
# verdict VALUE OP LIMIT: "met" or "MISSED" for OP one of <=, >=, <.
verdict() {
  awk -v v="$1" -v l="$3" -v op="$2" 'BEGIN { ok = (op == "<=") ? v <= l : (op == ">=") ? v >= l : v < l; print ok ? "met" : "MISSED" }'
}
