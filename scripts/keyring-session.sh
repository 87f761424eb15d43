#!/usr/bin/env bash
# Runs a command in a private D-Bus session with a GNOME Keyring of its own, unlocked for the run:
#   keyring-session.sh COMMAND [ARGS...]
# HOME and the XDG folders point at a temporary folder (the keyring file lives there), so the user's
# own keyring and session are never touched. RAVENDO_TESTE_CHAVEIRO=1 tells the command that the
# keyring is there. Everything the session started ends with it; the command's exit status is returned.
set -euo pipefail
[[ $# -gt 0 ]] || {
  echo "uso: $0 COMANDO [ARGUMENTOS...]" >&2
  exit 2
}
for p in dbus-run-session gnome-keyring-daemon dbus-send; do
  command -v "$p" >/dev/null 2>&1 || {
    echo "$p não encontrado: instale dbus e gnome-keyring (scripts/install-deps)" >&2
    exit 1
  }
done
T=$(mktemp -d /tmp/chaveiro.XXXXXX)
trap 'rm -rf "$T"' EXIT
mkdir -p "$T"/{home,data,run,config,cache}
chmod 0700 "$T"/*
export T
export RAVENDO_TESTE_CHAVEIRO=1
# The keyring's password only unlocks this throw-away keyring.
env -u DBUS_SESSION_BUS_ADDRESS -u DISPLAY -u WAYLAND_DISPLAY HOME="$T/home" XDG_DATA_HOME="$T/data" \
  XDG_RUNTIME_DIR="$T/run" XDG_CONFIG_HOME="$T/config" XDG_CACHE_HOME="$T/cache" \
  timeout 900 dbus-run-session -- bash -c '
  printf %s "senha-do-chaveiro-de-teste" | gnome-keyring-daemon --foreground --unlock --components=secrets \
    >"$T/gkd.out" 2>&1 &
  gkd=$!
  pronto=0
  for _ in $(seq 1 100); do
    dono=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.secrets 2>/dev/null |
      awk "/uint32/{print \$2}")
    if [[ "$dono" == "$gkd" ]]; then pronto=1; break; fi
    sleep 0.1
  done
  if [[ $pronto -ne 1 ]]; then
    echo "o gnome-keyring-daemon não respondeu no barramento da sessão:" >&2
    cat "$T/gkd.out" >&2
    kill "$gkd" 2>/dev/null || true
    exit 1
  fi
  set +e
  "$@"
  rc=$?
  kill "$gkd" 2>/dev/null
  wait "$gkd" 2>/dev/null
  exit $rc
' keyring-session "$@"
