#!/bin/bash
# Start-up time of Ravendo's interactive mode, measured on the built program with a demo data folder
# (ravendo-dados-demo), offscreen, N runs after one warm-up run. Each run starts the program, which
# opens the run log, checks the host install and database, reads the settings, shows the main menu and,
# on the menu's first activation, asks the internet time (pointed at 127.0.0.1, refused at once) and
# opens the login, which the scripted responder cancels, so the program ends. The time of the whole
# run is therefore an upper bound of the start-up to the main menu.
#
# Usage: bench/inicio/medir-inicio.sh [BUILD_DIR] [RUNS]   (default build-rel, 20 runs)
# Needs the targets Ravendo and ravendo-dados-demo built in BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD=${1:-build-rel}
VEZES=${2:-20}
BIN="$BUILD/bin"
for p in Ravendo ravendo-dados-demo; do
    [ -x "$BIN/$p" ] || { echo "medir-inicio: falta $BIN/$p (cmake --build $BUILD --target $p)" >&2; exit 1; }
done

T=$(mktemp -d)
trap 'rm -rf "$T"' EXIT
mkdir -p "$T/run" "$T/tmp" "$T/progdata" "$T/xdg"
chmod 700 "$T/run" "$T/xdg"
"$BIN/ravendo-dados-demo" "$T/dados" >/dev/null
printf '[Internet]\nServidorHora1=127.0.0.1\nServidorHora2=127.0.0.1\n' >"$T/ravendo.conf"
chmod 600 "$T/ravendo.conf"

export RAVENDO_REGISTRY="$T/dados/registry.ini" RAVENDO_HOME="$T/dados/home" RAVENDO_PROGDATA="$T/progdata"
export RAVENDO_CONF="$T/ravendo.conf" TMPDIR="$T/tmp" XDG_RUNTIME_DIR="$T/run" XDG_DATA_HOME="$T/xdg"
export QT_QPA_PLATFORM=offscreen RAVENDO_RESPONDEDOR=roteiro

rodada() {
    local inicio fim
    inicio=$(date +%s%N)
    "$BIN/Ravendo" >"$T/saida.txt" 2>&1 || { echo "medir-inicio: Ravendo terminou com erro" >&2; cat "$T/saida.txt" >&2; exit 1; }
    fim=$(date +%s%N)
    echo $(((fim - inicio) / 1000000))
}

primeira=$(rodada) # the first run also exports the schemas to the common data folder
tempos=()
for _ in $(seq 1 "$VEZES"); do
    tempos+=("$(rodada)")
done
mapfile -t ordenados < <(printf '%s\n' "${tempos[@]}" | sort -n)
n=${#ordenados[@]}
echo "Ravendo start-up to the main menu and out again (upper bound), $n runs, ms:"
echo "  first run (schemas exported): $primeira"
echo "  min ${ordenados[0]}  median ${ordenados[$((n / 2))]}  max ${ordenados[$((n - 1))]}"
if grep -q '"texto"' "$T/saida.txt" 2>/dev/null; then
    echo "  boxes of the last run:"
    sed 's/^/    /' "$T/saida.txt"
fi
