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

# bench_keep_message TARGET COMMAND...: runs a Velquint batch run with /LOG and moves the
# message it kept, Velquint's own composition, to TARGET as the other senders' message.
bench_keep_message() {
  local target=$1 log=$work/config/velquint/Logfile.log kept
  shift
  rm -f "$log"
  "$@" /LOG
  kept=$(sed -n 's/.*EmailMessage als temp. Datei gespeichert in:"\(.*\)"$/\1/p' "$log" | tail -n 1)
  [ -n "$kept" ] && [ -s "$kept" ] || { echo "no kept message in $log" >&2; exit 1; }
  mv "$kept" "$target"
  rm -f "$log"
}
