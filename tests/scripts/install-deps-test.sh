#!/usr/bin/env bash
# scripts/install-deps on machines that vary: stand-in dpkg-query, apt-get, id and sudo on a PATH that
# holds nothing else of the system's package tools. Each case checks the exit status, exactly which
# packages apt-get was asked for, and that every failure says what to do on a line of its own.
set -uo pipefail
SCRIPT="$(cd "$(dirname "$0")/../.." && pwd)/scripts/install-deps"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0

# Every package the script asks about, read from the script itself.
ALL=$(sed -n '/^PKGS="/,/"$/p' "$SCRIPT" | sed 's/^PKGS="//; s/"$//' | tr -s ' \n' '\n' | grep -v '^$')

make_bin() { # make_bin DIR WITH_SUDO
  local bin=$1
  mkdir -p "$bin"
  for t in bash sh awk grep sed tail rm cat mktemp tr; do
    ln -sf "$(command -v $t)" "$bin/$t"
  done
  cat >"$bin/dpkg-query" <<'STUB'
#!/bin/bash
# Real dpkg-query -W exits 1 when any named package is unknown and names it on stderr.
shift 2
rc=0
for p in "$@"; do
  if grep -qx -- "$p" "$STUB_INSTALLED"; then echo "installed $p"; else echo "dpkg-query: no packages found matching $p" >&2; rc=1; fi
done
exit $rc
STUB
  cat >"$bin/apt-get" <<'STUB'
#!/bin/bash
echo "$*" >>"$STUB_CALLS"
case "$1" in
  update) [ "${STUB_UPDATE_FAILS:-0}" = 1 ] && { echo "E: Could not resolve deb.debian.org" >&2; exit 100; } ;;
  install) [ "${STUB_INSTALL_FAILS:-0}" = 1 ] && { echo "E: Unable to locate package" >&2; exit 100; } ;;
esac
exit 0
STUB
  cat >"$bin/id" <<'STUB'
#!/bin/bash
echo "${STUB_UID:-0}"
STUB
  if [ "$2" = yes ]; then
    cat >"$bin/sudo" <<'STUB'
#!/bin/bash
[ "$1" = -n ] && shift
[ "$1" = true ] && exit 0
exec "$@"
STUB
  fi
  chmod +x "$bin"/*
}

# run_case NAME EXPECT_RC EXPECT_ASKED EXPECT_LINE [VAR=VALUE...]
#   EXPECT_ASKED: the packages apt-get install must receive (space-separated, "-" for no install call)
#   EXPECT_LINE: a fixed text the output must hold ("" for an empty output)
run_case() {
  local name=$1 want_rc=$2 want_asked=$3 want_line=$4
  shift 4
  local dir="$WORK/$name" sudo=yes
  for kv in "$@"; do [ "$kv" = NO_SUDO=1 ] && sudo=no; done
  make_bin "$dir/bin" "$sudo"
  : >"$dir/calls"
  local out rc
  out=$(env -i PATH="$dir/bin" HOME="$dir" STUB_CALLS="$dir/calls" STUB_INSTALLED="$dir/installed" "$@" bash "$SCRIPT" 2>&1)
  rc=$?
  local asked
  asked=$(grep '^install' "$dir/calls" | sed 's/^install -y -qq --no-install-recommends //' | tr ' ' '\n' | grep -v '^$' | sort | tr '\n' ' ')
  [ -z "$asked" ] && asked="-"
  local expect
  expect=$(printf '%s\n' $want_asked | sort | tr '\n' ' ')
  [ "$want_asked" = "-" ] && expect="-"
  local ok=1
  [ "$rc" = "$want_rc" ] || { echo "FAIL $name: exit status $rc, expected $want_rc"; ok=0; }
  [ "$asked" = "$expect" ] || { echo "FAIL $name: apt-get install asked for [$asked], expected [$expect]"; ok=0; }
  if [ -z "$want_line" ]; then
    [ -z "$out" ] || { echo "FAIL $name: expected no output, got: $out"; ok=0; }
  else
    printf '%s\n' "$out" | grep -qF -- "$want_line" || { echo "FAIL $name: output lacks '$want_line': $out"; ok=0; }
  fi
  if [ "$want_rc" != 0 ]; then
    printf '%s\n' "$out" | grep -q '^install-deps: ' || { echo "FAIL $name: no 'install-deps:' line on failure: $out"; ok=0; }
  fi
  [ $ok = 1 ] && echo "ok   $name" || failures=$((failures + 1))
}

setup_installed() { # setup_installed NAME PACKAGES-TO-LEAVE-OUT...
  local name=$1
  shift
  mkdir -p "$WORK/$name"
  printf '%s\n' $ALL | grep -vxF "$(printf '%s\n' "$@")" >"$WORK/$name/installed"
}

mkdir -p "$WORK/all-present"; printf '%s\n' $ALL >"$WORK/all-present/installed"
run_case all-present 0 - ""

setup_installed some-missing cmake libxml2-dev
run_case some-missing 0 "cmake libxml2-dev" "install-deps: installing cmake libxml2-dev"

setup_installed not-root-sudo cmake
run_case not-root-sudo 0 "cmake" "installing cmake" STUB_UID=1000

setup_installed install-fails zbar-tools
run_case install-fails 1 "zbar-tools" "install-deps: apt-get install failed for: zbar-tools" STUB_INSTALL_FAILS=1

setup_installed update-fails zbar-tools
run_case update-fails 1 - "install-deps: apt-get update failed" STUB_UPDATE_FAILS=1

setup_installed no-root-no-sudo cmake ccache
run_case no-root-no-sudo 1 - "ask an administrator to run: apt-get install cmake ccache" STUB_UID=1000 NO_SUDO=1

mkdir -p "$WORK/no-dpkg"; : >"$WORK/no-dpkg/installed"
make_bin "$WORK/no-dpkg/bin" yes; rm "$WORK/no-dpkg/bin/dpkg-query"
out=$(env -i PATH="$WORK/no-dpkg/bin" HOME="$WORK" bash "$SCRIPT" 2>&1); rc=$?
if [ $rc = 1 ] && printf '%s\n' "$out" | grep -q '^install-deps: dpkg-query not found'; then echo "ok   no-dpkg"; else echo "FAIL no-dpkg: rc=$rc $out"; failures=$((failures + 1)); fi

exit $failures
