#!/bin/sh
# Server certificates with one fault each, for the transport tests, signed by the test CA of the shared
# test PKI ($1, made by scripts/make-test-pki.sh) into $2: expired, issued for another name, and meant
# for TLS clients only.
set -eu
PKI=$(cd "$1" && pwd)
DIR=$2
rm -rf "$DIR"
mkdir -p "$DIR"
cd "$DIR"

# name subject extensions
emitir() {
    openssl req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" 2>/dev/null
    printf '%s\n' "$3" > "$1.ext"
    openssl x509 -req -in "$1.csr" -CA "$PKI/ca.crt" -CAkey "$PKI/ca.key" -set_serial "$4" -days 825 -sha256 \
        -extfile "$1.ext" -out "$1.crt" 2>/dev/null
}

emitir server-nome "/C=BR/O=Ravendo Teste/CN=outro.exemplo" "basicConstraints=CA:FALSE
extendedKeyUsage=serverAuth
subjectAltName=DNS:outro.exemplo" 0x8001
emitir server-uso "/C=BR/O=Ravendo Teste/CN=127.0.0.1" "basicConstraints=CA:FALSE
extendedKeyUsage=clientAuth
subjectAltName=IP:127.0.0.1" 0x8002

# An expired certificate needs fixed dates, which openssl ca takes.
mkdir -p ca-db
: > ca-db/index.txt
echo 8003 > ca-db/serial
cat > ca-db/ca.cnf <<CNF
[ ca ]
default_ca = teste
[ teste ]
database = ca-db/index.txt
serial = ca-db/serial
new_certs_dir = ca-db
default_md = sha256
policy = livre
copy_extensions = none
x509_extensions = servidor
[ livre ]
commonName = supplied
[ servidor ]
basicConstraints = CA:FALSE
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1
CNF
openssl req -newkey rsa:2048 -nodes -keyout server-expirado.key -out server-expirado.csr -subj "/CN=127.0.0.1" 2>/dev/null
openssl ca -batch -config ca-db/ca.cnf -cert "$PKI/ca.crt" -keyfile "$PKI/ca.key" -in server-expirado.csr \
    -out server-expirado.crt -startdate 20200101000000Z -enddate 20210101000000Z -notext 2>/dev/null

rm -f ./*.csr ./*.ext
