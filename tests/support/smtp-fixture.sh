#!/bin/sh
# The test SMTP server (servidor_smtp.py, on aiosmtpd) as a CTest fixture:
#   smtp-fixture.sh start DIR PKI   starts it with PKI's server.crt/key (and outra.crt/key), waits for
#                                   DIR/ready.txt "READY plain=P starttls=S smtps=T outra=U"
#   smtp-fixture.sh stop DIR        ends it (SIGTERM, then SIGKILL after 5 s)
# The system Python is used on purpose: Debian's aiosmtpd is not importable from another Python.
set -u
ACAO=${1:-}
DIR=${2:-}
[ -n "$ACAO" ] && [ -n "$DIR" ] || { echo "uso: $0 start|stop DIR [PKI]" >&2; exit 2; }
AQUI=$(cd "$(dirname "$0")" && pwd)

parar() {
    [ -f "$DIR/pid" ] || return 0
    PID=$(cat "$DIR/pid")
    rm -f "$DIR/pid"
    case "$PID" in ''|*[!0-9]*) return 0 ;; esac
    kill -TERM "$PID" 2>/dev/null || return 0
    i=0
    while [ $i -lt 50 ]; do
        grep -q '^STOPPED' "$DIR/ready.txt" 2>/dev/null && return 0
        sleep 0.1
        i=$((i + 1))
    done
    kill -KILL "$PID" 2>/dev/null
    return 0
}

case "$ACAO" in
start)
    PKI=${3:-}
    [ -f "$PKI/server.crt" ] || { echo "smtp-fixture: sem PKI em '$PKI'" >&2; exit 1; }
    [ -x /usr/bin/python3 ] || { echo "smtp-fixture: /usr/bin/python3 ausente" >&2; exit 1; }
    parar
    rm -rf "$DIR"
    mkdir -p "$DIR"
    setsid /usr/bin/python3 "$AQUI/servidor_smtp.py" --dir "$DIR" \
        --cert "$PKI/server.crt" --key "$PKI/server.key" \
        --outra-cert "$PKI/outra.crt" --outra-key "$PKI/outra.key" --max-seconds 1800 \
        > "$DIR/ready.txt" 2> "$DIR/server.err" < /dev/null &
    echo $! > "$DIR/pid"
    i=0
    while [ $i -lt 100 ]; do
        if grep -q '^READY' "$DIR/ready.txt" 2>/dev/null; then
            cat "$DIR/ready.txt"
            exit 0
        fi
        sleep 0.1
        i=$((i + 1))
    done
    echo "smtp-fixture: o servidor não ficou pronto" >&2
    cat "$DIR/server.err" >&2
    parar
    exit 1
    ;;
stop)
    parar
    ;;
*)
    echo "uso: $0 start|stop DIR [PKI]" >&2
    exit 2
    ;;
esac
