#!/usr/bin/env bash
# Makes the certificates of the local test peers in DIR (created if missing):
#   ca.crt/ca.key                 test CA; ca.crt is the bundle for SSL_CERT_FILE
#   server.crt/server.key         for DNS "localhost" and IP 127.0.0.1, signed by the CA
#   selfsigned.crt/selfsigned.key same names, signed by itself
#   expired.crt/expired.key       same names, signed by the CA, valid only in 2020
#   othername.crt/othername.key   for "other.invalid" only, signed by the CA
#   commonname.crt/commonname.key common name "localhost" without subjectAltName, signed by the CA
# Nothing is made again when DIR already holds a complete set.
# Usage: make_test_pki.sh DIR
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 DIR" >&2; exit 2; }
dir=$1
mkdir -p "$dir"
cd "$dir"
all=(ca server selfsigned expired othername commonname)
complete=1
for name in "${all[@]}"; do
  [ -s "$name.crt" ] && [ -s "$name.key" ] || complete=0
done
[ $complete = 1 ] && exit 0

umask 077
work=$(mktemp -d "$PWD/.pki.XXXXXX")
trap 'rm -rf "$work"' EXIT

# P-256 keys: generated in milliseconds and understood by every TLS stack we test against.
new_request() { # name common-name
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes \
    -keyout "$work/$1.key" -out "$work/$1.csr" -subj "/CN=$2" 2>>"$work/log"
}

cat >"$work/ca.cnf" <<CNF
[ca]
default_ca = test_ca
[test_ca]
database = $work/index.txt
new_certs_dir = $work
serial = $work/serial
default_md = sha256
policy = any_name
unique_subject = no
copy_extensions = none
[any_name]
commonName = supplied
[local_server]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost,IP:127.0.0.1
[other_server]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:other.invalid
[name_only_server]
basicConstraints = critical,CA:FALSE
keyUsage = critical,digitalSignature,keyEncipherment
extendedKeyUsage = serverAuth
CNF
: >"$work/index.txt"
openssl rand -hex 8 >"$work/serial"

sign() { # name extensions-section validity-options...
  local name=$1 section=$2
  shift 2
  openssl ca -batch -notext -config "$work/ca.cnf" -cert "$work/ca.crt" -keyfile "$work/ca.key" \
    -in "$work/$name.csr" -out "$work/$name.crt" -extensions "$section" "$@" 2>>"$work/log"
}

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
  -keyout "$work/ca.key" -out "$work/ca.crt" -subj "/CN=Velquint Test CA" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>>"$work/log"

new_request server localhost
sign server local_server -days 3650

new_request expired localhost
sign expired local_server -startdate 20200101000000Z -enddate 20210101000000Z

new_request othername other.invalid
sign othername other_server -days 3650

new_request commonname localhost
sign commonname name_only_server -days 3650

openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 3650 \
  -keyout "$work/selfsigned.key" -out "$work/selfsigned.crt" -subj "/CN=localhost" \
  -addext "basicConstraints=critical,CA:FALSE" -addext "subjectAltName=DNS:localhost,IP:127.0.0.1" 2>>"$work/log"

chmod 644 "$work"/*.crt
for name in "${all[@]}"; do
  files+=("$work/$name.key" "$work/$name.crt")
done
mv -f "${files[@]}" .
