#!/bin/sh
# Test PKI for the transport tests, made at test time into $1: a CA, a client certificate, a good server
# certificate for 127.0.0.1, and server certificates with one fault each (other CA, expired, wrong name,
# client-only usage).
set -eu
DIR=$1
rm -rf "$DIR"
mkdir -p "$DIR"
cd "$DIR"

openssl_q() { openssl "$@" 2>/dev/null; }

mkca() { # name subject
    openssl_q req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.crt" -days 3650 -subj "$2" \
        -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign"
}

# leaf name ca subject extensions
leaf() {
    openssl_q req -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$3"
    printf '%s\n' "$4" > "$1.ext"
    openssl_q x509 -req -in "$1.csr" -CA "$2.crt" -CAkey "$2.key" -CAcreateserial -days 825 -sha256 \
        -extfile "$1.ext" -out "$1.crt"
}

mkca ca "/C=BR/O=Ravendo Teste/CN=Ravendo Teste CA"
mkca outra-ca "/C=BR/O=Outra/CN=Outra CA"

SERVER_EXT="basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=IP:127.0.0.1,DNS:localhost"
leaf server ca "/C=BR/O=Ravendo Teste/CN=127.0.0.1" "$SERVER_EXT"
leaf server-outra-ca outra-ca "/C=BR/O=Outra/CN=127.0.0.1" "$SERVER_EXT"
leaf server-nome ca "/C=BR/O=Ravendo Teste/CN=outro.exemplo" "basicConstraints=CA:FALSE
extendedKeyUsage=serverAuth
subjectAltName=DNS:outro.exemplo"
leaf server-uso ca "/C=BR/O=Ravendo Teste/CN=127.0.0.1" "basicConstraints=CA:FALSE
extendedKeyUsage=clientAuth
subjectAltName=IP:127.0.0.1"
leaf client ca "/C=BR/O=EMPRESA TESTE/CN=EMPRESA TESTE:11222333000181" "basicConstraints=CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=clientAuth"

# An expired server certificate needs fixed dates: openssl ca takes them.
mkdir -p ca-db
: > ca-db/index.txt
echo 1000 > ca-db/serial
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
openssl_q req -newkey rsa:2048 -nodes -keyout server-expirado.key -out server-expirado.csr -subj "/CN=127.0.0.1"
openssl_q ca -batch -config ca-db/ca.cnf -cert ca.crt -keyfile ca.key -in server-expirado.csr \
    -out server-expirado.crt -startdate 20200101000000Z -enddate 20210101000000Z -notext

openssl_q pkcs12 -export -inkey client.key -in client.crt -certfile ca.crt -out client.pfx -passout pass:1234

rm -f ./*.csr ./*.ext
echo ok > pronto
