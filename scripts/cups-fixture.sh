#!/usr/bin/env bash
# A throw-away CUPS scheduler on 127.0.0.1 for the printing tests; no system service or file is touched.
#   cups-fixture.sh start DIR        starts cupsd with its configuration, spool, logs and output in DIR,
#                                    adds the queues below and writes DIR/servidor (host:port)
#   cups-fixture.sh stop DIR         ends that cupsd and removes DIR
#   cups-fixture.sh run DIR -- CMD   runs CMD with CUPS_SERVER pointing at the fixture and
#                                    RAVENDO_TESTE_CUPS naming DIR
# Queues (all cups-pdf, output in DIR/out/job_<ID>-<title>.pdf):
#   PDF           the default: duplex by default, copies made by the filters
#   PDF_Segunda   a second ordinary queue
#   PDF_Parada    stopped (cupsdisable): accepts jobs and never prints them
# As root (CI) cupsd runs its filters as user lp, so DIR and every parent must be searchable by lp.
set -euo pipefail
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
cmd=${1:-}
dir=${2:-}
uso() {
  echo "uso: $0 start|stop PASTA | run PASTA -- COMANDO..." >&2
  exit 2
}
[[ -n "$cmd" && -n "$dir" ]] || uso

stop_server() {
  if [[ -f "$dir/cupsd.pid" ]]; then
    local pid
    pid=$(cat "$dir/cupsd.pid")
    # Only the cupsd this fixture started: its command line names our configuration.
    if [[ -r /proc/$pid/cmdline ]] && tr '\0' ' ' <"/proc/$pid/cmdline" | grep -q -- "$dir/etc/cupsd.conf"; then
      kill -TERM "$pid" 2>/dev/null || true
      for _ in $(seq 1 50); do
        tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q -- "$dir/etc/cupsd.conf" || break
        sleep 0.1
      done
      kill -KILL "$pid" 2>/dev/null || true
    fi
  fi
}

write_config() {
  local port=$1
  mkdir -p "$dir"/{etc,etc/ppd,spool/tmp,cache,state,log,out,cups-pdf-spool}
  cat >"$dir/etc/cups-files.conf" <<EOF
ServerRoot $dir/etc
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
User lp
Group lp
EOF
  cat >"$dir/etc/cupsd.conf" <<EOF
Listen 127.0.0.1:$port
Browsing No
DefaultShared No
WebInterface No
LogLevel info
PageLogFormat job=%j printer=%p pages=%P copies=%{copies} sides=%{sides} title=%{job-name}
PreserveJobHistory Yes
MaxJobs 0
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  <Limit All>
    Order allow,deny
    Allow all
  </Limit>
</Policy>
DefaultPolicy default
EOF
  # cups-pdf's PPD: output and spool folders relative to cupsd's start folder (libcups cuts a PPD
  # default at its first "/"), the job id in front of each file name, copies made by the filters, and
  # a duplex option whose default is on, so that a job the program does not adjust comes out two-sided.
  sed -e 's/^\*DefaultLabel: .*/*DefaultLabel: 1/' /usr/share/ppd/cups-pdf/CUPS-PDF_opt.ppd >"$dir/etc/PDF.ppd"
  cat >>"$dir/etc/PDF.ppd" <<'EOF'

*cupsManualCopies: True
*OpenUI *Out/Output folder: PickOne
*DefaultOut: out
*Out out/out: ""
*CloseUI: *Out
*OpenUI *Spool/Spool folder: PickOne
*DefaultSpool: cups-pdf-spool
*Spool cups-pdf-spool/cups-pdf-spool: ""
*CloseUI: *Spool
*OpenUI *GSTmp/Ghostscript temporary folder: PickOne
*DefaultGSTmp: cups-pdf-spool
*GSTmp cups-pdf-spool/cups-pdf-spool: ""
*CloseUI: *GSTmp
*OpenUI *Log/Log folder: PickOne
*DefaultLog: log
*Log log/log: ""
*CloseUI: *Log
*OpenUI *Duplex/Double-Sided Printing: PickOne
*OrderDependency: 20 PageSetup *Duplex
*DefaultDuplex: DuplexNoTumble
*Duplex None/Off: "<</Duplex false>>setpagedevice"
*Duplex DuplexNoTumble/Long Edge: "<</Duplex true/Tumble false>>setpagedevice"
*Duplex DuplexTumble/Short Edge: "<</Duplex true/Tumble true>>setpagedevice"
*CloseUI: *Duplex
EOF
}

case "$cmd" in
start)
  stop_server # one left by an interrupted run
  rm -rf "$dir"
  mkdir -p "$dir"
  chmod 0755 "$dir"
  for _ in $(seq 1 50); do
    port=$((20000 + RANDOM % 20000))
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && continue
    write_config "$port"
    if [[ $(id -u) -eq 0 ]]; then
      chown -R lp:lp "$dir/out" "$dir/cups-pdf-spool" "$dir/log"
      if ! setpriv --reuid=lp test -x "$dir"; then
        echo "a pasta $dir não é acessível ao usuário lp (os filtros do CUPS rodam como lp)" >&2
        exit 1
      fi
    fi
    # cupsd -f keeps its start folder as the backends' working folder: the PPD's relative paths.
    (cd "$dir" && exec setsid cupsd -f -c "$dir/etc/cupsd.conf" -s "$dir/etc/cups-files.conf" \
      </dev/null >"$dir/log/cupsd.out" 2>&1) &
    echo $! >"$dir/cupsd.pid"
    server="127.0.0.1:$port"
    up=0
    for _ in $(seq 1 100); do
      if lpstat -h "$server" -r >/dev/null 2>&1; then
        up=1
        break
      fi
      sleep 0.1
    done
    if [[ $up -eq 0 ]]; then
      stop_server
      continue
    fi
    # lpadmin warns that printer drivers are deprecated; anything else it says is kept for the log.
    for q in PDF PDF_Segunda PDF_Parada; do
      ok=0
      for _ in 1 2 3 4 5; do
        if lpadmin -h "$server" -p "$q" -E -v cups-pdf:/ -P "$dir/etc/PDF.ppd" \
          -o pdftops-renderer-default=pdftocairo 2>"$dir/log/lpadmin.err"; then
          ok=1
          break
        fi
        sleep 0.3
      done
      if [[ $ok -ne 1 ]]; then
        echo "lpadmin não criou a fila $q:" >&2
        cat "$dir/log/lpadmin.err" >&2
        stop_server
        exit 1
      fi
    done
    lpadmin -h "$server" -d PDF
    cupsdisable -h "$server" PDF_Parada
    echo "$server" >"$dir/servidor"
    echo "CUPS em $server ($dir)"
    exit 0
  done
  echo "não foi possível iniciar o cupsd; veja $dir/log/error_log" >&2
  exit 1
  ;;
stop)
  stop_server
  case "$dir" in */cups) rm -rf "$dir" ;; esac
  ;;
run)
  shift 2
  [[ "${1:-}" == "--" ]] && shift
  [[ $# -gt 0 ]] || uso
  [[ -f "$dir/servidor" ]] || {
    echo "o CUPS dos testes não está rodando ($dir/servidor não existe)" >&2
    exit 1
  }
  CUPS_SERVER=$(cat "$dir/servidor")
  RAVENDO_TESTE_CUPS=$dir
  export CUPS_SERVER RAVENDO_TESTE_CUPS
  exec "$@"
  ;;
*)
  uso
  ;;
esac
