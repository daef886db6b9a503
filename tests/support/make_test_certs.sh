#!/usr/bin/env bash
# Makes the certificates of the local HTTPS test server in DIR:
#   ca.pem                      a test certificate authority
#   server.pem, server.key      for "localhost", issued by that authority
#   self.pem, self.key          for "localhost", signed by itself (to be refused)
# Valid for two days; made fresh for every run.
# RSA, not ECDSA: Wine's crypt32 rejects an ECDSA signature whose r or s
# encodes in fewer than 32 bytes (about one certificate in a hundred), which
# made the Schannel test fail at random. Windows itself accepts those.
set -euo pipefail
dir=$1
cd "$dir"
key=(-newkey rsa:2048 -nodes)
openssl req -x509 "${key[@]}" -keyout ca.key -out ca.pem -days 2 -subj "/CN=Tarv Test CA" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" \
    2>/dev/null
openssl req "${key[@]}" -keyout server.key -out server.csr -subj "/CN=localhost" 2>/dev/null
printf 'subjectAltName=DNS:localhost\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n' >server.ext
openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out server.pem -days 2 \
    -extfile server.ext 2>/dev/null
openssl req -x509 "${key[@]}" -keyout self.key -out self.pem -days 2 -subj "/CN=localhost" \
    -addext "subjectAltName=DNS:localhost" 2>/dev/null
