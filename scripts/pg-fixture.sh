#!/usr/bin/env bash
# Starts or stops a throw-away PostgreSQL server on 127.0.0.1 for the tests.
#   pg-fixture.sh start STATEDIR   writes STATEDIR/port and STATEDIR/pgdir
#   pg-fixture.sh stop  STATEDIR   stops that server and removes its files
# The cluster lives under /tmp (the postgres user cannot enter /root) and trusts local logins;
# it listens on loopback only.
set -euo pipefail
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
BIN=/usr/lib/postgresql/15/bin
cmd=${1:-}
state=${2:-}
if [[ -z "$cmd" || -z "$state" ]]; then
  echo "uso: $0 start|stop PASTA" >&2
  exit 2
fi

as_postgres() {
  if [[ $(id -u) -eq 0 ]]; then runuser -u postgres -- "$@"; else "$@"; fi
}

stop_server() {
  local pg
  [[ -f "$state/pgdir" ]] || return 0
  pg=$(cat "$state/pgdir")
  if [[ -d "$pg/data" ]]; then
    as_postgres "$BIN/pg_ctl" -D "$pg/data" -m fast -w -t 30 stop >/dev/null 2>&1 || true
  fi
  case "$pg" in /tmp/pg.*) rm -rf "$pg" ;; esac
  rm -f "$state/pgdir" "$state/port"
}

case "$cmd" in
start)
  mkdir -p "$state"
  stop_server   # a server left by an interrupted run
  pg=$(mktemp -d /tmp/pg.XXXXXX)
  echo "$pg" >"$state/pgdir"
  if [[ $(id -u) -eq 0 ]]; then chown postgres: "$pg"; fi
  as_postgres "$BIN/initdb" -D "$pg/data" -A trust -U postgres -E UTF8 --locale=C.UTF-8 \
    --no-sync --no-instructions >"$pg/initdb.log" 2>&1
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 20000))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      if as_postgres "$BIN/pg_ctl" -D "$pg/data" -l "$pg/server.log" -w -t 30 start \
           -o "-p $port -k $pg -c listen_addresses=127.0.0.1 -c fsync=off -c full_page_writes=off -c synchronous_commit=off" \
           >/dev/null 2>&1; then
        "$BIN/createdb" -h 127.0.0.1 -p "$port" -U postgres demo
        echo "$port" >"$state/port"
        echo "PostgreSQL em 127.0.0.1:$port ($pg)"
        exit 0
      fi
    fi
  done
  echo "não foi possível iniciar o PostgreSQL; veja $pg/server.log" >&2
  exit 1
  ;;
stop)
  stop_server
  ;;
*)
  echo "uso: $0 start|stop PASTA" >&2
  exit 2
  ;;
esac
