#!/usr/bin/env bash
# Makes the test PKI into a folder (default ./pki): a test CA, the emitter's certificates as PKCS#12
# files (modern AES and legacy RC2-40, the same key and certificate), an expired one, one whose CNPJ is
# only in the subject alternative name, a PKCS#12 without a private key, and a server certificate for
# 127.0.0.1 / localhost. Everything is made fresh with the openssl command line; nothing is secret.
#
#   ca.crt ca.key                 test CA "AC TESTE RAVENDO RFB v5"
#   empresa.crt empresa.key       "CN=EMPRESA TESTE:11222333000181", SAN otherName 2.16.76.1.3.3,
#                                 serial 0x8A1B2C3D4E5F6071 (shown as 008A1B2C3D4E5F6071)
#   empresa.pfx                   PKCS#12, AES-256 (password in senha.txt)
#   empresa-legacy.pfx            PKCS#12, RC2-40 / 3DES / SHA-1 MAC, as older Windows exports
#   expirada.pfx                  "CN=EMPRESA VENCIDA:11222333000181", valid 2020-01-01 .. 2021-01-01
#   san.pfx                       "CN=EMPRESA SAN" with the CNPJ 99888777000100 only in the SAN
#   semchave.pfx                  the emitter's certificate without its key
#   server.crt server.key         TLS server for 127.0.0.1 and localhost
#   outra-ca.crt outra.crt outra.key   a server certificate from a CA nobody trusts
#   senha.txt                     the password, mode 0600
set -euo pipefail
OUT=${1:-pki}
SENHA="senha-teste-123"
# Made in a fresh folder and moved into place; an old folder is replaced only when this script made it.
if [ -e "$OUT" ] && [ ! -f "$OUT/.pki-ravendo" ]; then
    echo "make-test-pki: $OUT exists and was not made by this script" >&2
    exit 1
fi
NOVO=$(mktemp -d "${OUT%/}.novo.XXXXXX")
trap 'rm -rf "$NOVO"' EXIT
cd "$NOVO"

cat > ext.cnf <<'CNF'
[req]
distinguished_name = dn
[dn]
[empresa]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, nonRepudiation, keyEncipherment
extendedKeyUsage = clientAuth, emailProtection
subjectAltName = otherName:2.16.76.1.3.3;OCTETSTRING:11222333000181, otherName:2.16.76.1.3.4;OCTETSTRING:010119801234567890100000000000000000000000000
[san]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = clientAuth
subjectAltName = otherName:2.16.76.1.3.3;OCTETSTRING:99888777000100
[server]
basicConstraints = CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1, DNS:localhost
[ac]
basicConstraints = critical, CA:TRUE
keyUsage = critical, keyCertSign, cRLSign
subjectKeyIdentifier = hash
CNF

# CA config for the one certificate with dates in the past (openssl x509 takes only a number of days).
mkdir -p ca-db
: > ca-db/index.txt
echo 7001 > ca-db/serial
cat > ca.cnf <<CNF
[ca]
default_ca = teste
[teste]
database = ca-db/index.txt
new_certs_dir = ca-db
serial = ca-db/serial
certificate = ca.crt
private_key = ca.key
default_md = sha256
policy = livre
copy_extensions = none
preserve = yes
unique_subject = no
[livre]
countryName = optional
organizationName = optional
organizationalUnitName = optional
commonName = supplied
CNF

openssl req -x509 -newkey rsa:2048 -nodes -keyout ca.key -out ca.crt -days 3650 -sha256 \
    -subj "/C=BR/O=ICP-Brasil/CN=AC TESTE RAVENDO RFB v5" -extensions ac -config ext.cnf 2>/dev/null

emitir() { # name subject extension serial days
    openssl req -new -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.csr" -subj "$2" -config ext.cnf 2>/dev/null
    openssl x509 -req -in "$1.csr" -CA ca.crt -CAkey ca.key -set_serial "$4" -days "$5" -sha256 \
        -extfile ext.cnf -extensions "$3" -out "$1.crt" 2>/dev/null
}

emitir empresa "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=EMPRESA TESTE:11222333000181" empresa 0x8A1B2C3D4E5F6071 730
emitir san "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=EMPRESA SAN" san 0x1234 730
emitir server "/C=BR/O=Ravendo Teste/CN=127.0.0.1" server 0x5001 730

openssl req -new -newkey rsa:2048 -nodes -keyout expirada.key -out expirada.csr \
    -subj "/C=BR/O=ICP-Brasil/OU=Certificado PJ A1/CN=EMPRESA VENCIDA:11222333000181" -config ext.cnf 2>/dev/null
openssl ca -batch -config ca.cnf -notext -startdate 20200101000000Z -enddate 20210101000000Z \
    -extfile ext.cnf -extensions empresa -in expirada.csr -out expirada.crt 2>/dev/null

# A server certificate from a CA that no test trusts.
openssl req -x509 -newkey rsa:2048 -nodes -keyout outra-ca.key -out outra-ca.crt -days 3650 \
    -subj "/CN=AC DESCONHECIDA" -extensions ac -config ext.cnf 2>/dev/null
openssl req -new -newkey rsa:2048 -nodes -keyout outra.key -out outra.csr -subj "/CN=127.0.0.1" -config ext.cnf 2>/dev/null
openssl x509 -req -in outra.csr -CA outra-ca.crt -CAkey outra-ca.key -set_serial 0x6001 -days 730 \
    -extfile ext.cnf -extensions server -out outra.crt 2>/dev/null

openssl pkcs12 -export -in empresa.crt -inkey empresa.key -certfile ca.crt -name "EMPRESA TESTE" \
    -passout "pass:$SENHA" -out empresa.pfx
openssl pkcs12 -export -legacy -certpbe PBE-SHA1-RC2-40 -keypbe PBE-SHA1-3DES -macalg sha1 \
    -in empresa.crt -inkey empresa.key -certfile ca.crt -passout "pass:$SENHA" -out empresa-legacy.pfx
openssl pkcs12 -export -in expirada.crt -inkey expirada.key -passout "pass:$SENHA" -out expirada.pfx
openssl pkcs12 -export -in san.crt -inkey san.key -passout "pass:$SENHA" -out san.pfx
openssl pkcs12 -export -nokeys -in empresa.crt -passout "pass:$SENHA" -out semchave.pfx

( umask 077; printf '%s\n' "$SENHA" > senha.txt )
chmod 600 senha.txt
rm -f ./*.csr
touch .pki-ravendo
cd - >/dev/null
rm -rf "$OUT"
mv "$NOVO" "$OUT"
trap - EXIT
