#!/usr/bin/env bash
# The demo forum behind Debian's nginx: HTTPS with a certificate of a test
# authority made now, HTTP/2 and gzip, on 127.0.0.1. Arguments go to the demo
# forum (its far link too). Ctrl+C stops both and removes the folder.
#   scripts/demo-tls.sh [--tls-port N] [qfb-demo-forum options]
set -euo pipefail
cd "$(dirname "$0")/.."
DEMO=build/bin/qfb-demo-forum
[ -x "$DEMO" ] || { echo "build first: scripts/build.sh" >&2; exit 1; }
NGINX=$(command -v nginx || echo /usr/sbin/nginx)
[ -x "$NGINX" ] || { echo "nginx is missing: scripts/install-deps.sh installs nginx-light" >&2; exit 1; }

TLS_PORT=""
PREFIX=/forum/
args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --tls-port) TLS_PORT=$2; shift 2 ;;
    --prefix) PREFIX=$2; args+=("$1" "$2"); shift 2 ;;
    *) args+=("$1"); shift ;;
  esac
done

DIR=$(mktemp -d /tmp/qfb-tls-XXXXXX)
DEMO_PID=""
NGINX_PID=""
stop() {
  [ -n "$NGINX_PID" ] && kill "$NGINX_PID" 2>/dev/null && wait "$NGINX_PID" 2>/dev/null || true
  [ -n "$DEMO_PID" ] && kill "$DEMO_PID" 2>/dev/null && wait "$DEMO_PID" 2>/dev/null || true
  rm -rf "$DIR"
}
trap stop EXIT
trap 'exit 0' INT TERM

cat >"$DIR/openssl.cnf" <<'CNF'
[req]
distinguished_name = dn
prompt = no
[dn]
CN = QFB demo
[ca]
basicConstraints = critical,CA:true
keyUsage = critical,keyCertSign,cRLSign
subjectKeyIdentifier = hash
[server]
basicConstraints = CA:false
keyUsage = critical,digitalSignature
extendedKeyUsage = serverAuth
subjectAltName = IP:127.0.0.1,DNS:localhost
CNF
ssl() { openssl "$@" -config "$DIR/openssl.cnf" >>"$DIR/openssl.log" 2>&1; }
ssl req -x509 -extensions ca -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
  -keyout "$DIR/ca.key" -out "$DIR/ca.pem" -days 30 -subj "/CN=QFB demo authority"
ssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
  -keyout "$DIR/server.key" -out "$DIR/server.csr" -subj /CN=127.0.0.1
openssl x509 -req -in "$DIR/server.csr" -CA "$DIR/ca.pem" -CAkey "$DIR/ca.key" -set_serial 2 \
  -days 30 -extfile "$DIR/openssl.cnf" -extensions server -out "$DIR/server.pem" \
  >>"$DIR/openssl.log" 2>&1

if [ -z "$TLS_PORT" ]; then
  for _ in $(seq 50); do
    p=$((20000 + RANDOM % 40000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$p") 2>/dev/null; then TLS_PORT=$p; break; fi
  done
fi
[ -n "$TLS_PORT" ] || { echo "no free port found for nginx" >&2; exit 1; }

# The pages give nginx's address, the one the reader asks: links and
# pictures go through it too.
"$DEMO" --port-file "$DIR/port" --public-url "https://127.0.0.1:$TLS_PORT$PREFIX" "${args[@]}" \
  2>"$DIR/demo-forum.log" >/dev/null &
DEMO_PID=$!
for _ in $(seq 100); do [ -s "$DIR/port" ] && break; sleep 0.1; done
[ -s "$DIR/port" ] || { echo "the demo forum did not start:" >&2; cat "$DIR/demo-forum.log" >&2; exit 1; }
UP=$(cat "$DIR/port")

USER_LINE=""
[ "$(id -u)" -eq 0 ] && USER_LINE="user nobody nogroup;"
cat >"$DIR/nginx.conf" <<CONF
daemon off;
worker_processes 1;
$USER_LINE
pid $DIR/nginx.pid;
error_log $DIR/error.log warn;
events { worker_connections 1024; }
http {
  access_log $DIR/access.log;
  client_body_temp_path $DIR/client_body;
  proxy_temp_path $DIR/proxy;
  fastcgi_temp_path $DIR/fastcgi;
  uwsgi_temp_path $DIR/uwsgi;
  scgi_temp_path $DIR/scgi;
  proxy_max_temp_file_size 0;
  proxy_http_version 1.1;
  proxy_set_header X-Client-Connection \$connection;
  gzip on;
  gzip_types text/plain;
  ssl_protocols TLSv1.2 TLSv1.3;
  ssl_session_cache shared:qfbdemo:1m;
  server {
    listen 127.0.0.1:$TLS_PORT ssl http2;
    ssl_certificate $DIR/server.pem;
    ssl_certificate_key $DIR/server.key;
    location / { proxy_pass http://127.0.0.1:$UP; }
  }
}
CONF
"$NGINX" -p "$DIR/" -c "$DIR/nginx.conf" -e "$DIR/error.log" &
NGINX_PID=$!
sleep 0.5
kill -0 "$NGINX_PID" 2>/dev/null || { echo "nginx did not start:" >&2; cat "$DIR/error.log" >&2; exit 1; }

cat <<TXT
demo forum on http://127.0.0.1:$UP$PREFIX, behind nginx on:
  https://127.0.0.1:$TLS_PORT$PREFIX
its test authority: $DIR/ca.pem
  QFB.ini:  [URL] cPrefURL=https://127.0.0.1:$TLS_PORT$PREFIX  and  cCAFile=$DIR/ca.pem
  qfbtool fetch board 4 --prefix https://127.0.0.1:$TLS_PORT$PREFIX --cache /tmp/c --ca-file $DIR/ca.pem
Ctrl+C stops both.
TXT
wait "$NGINX_PID"
