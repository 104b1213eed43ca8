#!/usr/bin/env bash
# Runs the local test peers outside the C++ tests: for the demonstration run and the
# benchmarks. Everything listens on 127.0.0.1 only and lives in the directory DIR.
#
#   test-peers.sh pki DIR
#       test certificates in DIR/pki (made once); clients trust DIR/pki/ca.crt
#       through SSL_CERT_FILE
#   test-peers.sh start-smtp DIR [smtp_server.py options]
#       the aiosmtpd server (STARTTLS and AUTH required; default account
#       tester / S3cret-pass); mail goes to DIR/mail; prints the port
#   test-peers.sh start-sink DIR SINK_PROGRAM
#       the fast discard sink (e.g. build/bench/sink/vq_sink); prints the port
#   test-peers.sh stop DIR
#       stops what start-* started in DIR (a sink prints its counts into DIR/peer.log)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
usage() { sed -n '2,16p' "$0" >&2; exit 2; }
[ $# -ge 2 ] || usage
command=$1 dir=$2
shift 2

wait_for_port() { # pid
  for _ in $(seq 300); do
    if [ -s "$dir/peer.port" ]; then cat "$dir/peer.port"; return 0; fi
    kill -0 "$1" 2>/dev/null || break
    sleep 0.1
  done
  echo "test-peers: the server did not start:" >&2
  cat "$dir/peer.log" >&2
  kill "$1" 2>/dev/null || true
  exit 1
}

start() { # program arguments...
  [ ! -s "$dir/peer.pid" ] || { echo "test-peers: already running in $dir (stop it first)" >&2; exit 1; }
  rm -f "$dir/peer.port"
  "$@" >"$dir/peer.log" 2>&1 </dev/null &
  echo $! >"$dir/peer.pid"
  wait_for_port $!
}

case $command in
  pki)
    bash "$here/tests/servers/make_test_pki.sh" "$dir/pki"
    ;;
  start-smtp)
    bash "$here/tests/servers/make_test_pki.sh" "$dir/pki"
    start /usr/bin/python3 "$here/tests/servers/smtp_server.py" \
      --cert "$dir/pki/server.crt" --key "$dir/pki/server.key" --output "$dir/mail" \
      --user tester --password S3cret-pass --ready-file "$dir/peer.port" "$@"
    ;;
  start-sink)
    [ $# -eq 1 ] || usage
    bash "$here/tests/servers/make_test_pki.sh" "$dir/pki"
    start "$1" --cert "$dir/pki/server.crt" --key "$dir/pki/server.key" --ready-file "$dir/peer.port"
    ;;
  stop)
    if [ -s "$dir/peer.pid" ]; then
      pid=$(cat "$dir/peer.pid")
      kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null || true
      rm -f "$dir/peer.pid" "$dir/peer.port"
    fi
    ;;
  *)
    usage
    ;;
esac
