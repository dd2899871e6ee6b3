#!/bin/bash
# The systemd units as installed: `cmake --install` into a scratch root with
# the .deb's prefix (/usr) puts the service and the socket under
# lib/systemd/system, the service starting the program where that install
# put it; systemd-analyze scores the service's exposure at most 2.5 ("OK").
set -euo pipefail
fail() { echo "FAIL: $*" >&2; exit 1; }
command -v systemd-analyze >/dev/null || { echo "systemd-analyze is missing (package systemd)"; exit 77; }
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

DESTDIR=$root cmake --install "$COVER_BUILD_DIR" --prefix /usr >/dev/null
units=$root/usr/lib/systemd/system
[ -f "$units/covermaker-serve.service" ] || fail "no service unit installed"
[ -f "$units/covermaker-serve.socket" ] || fail "no socket unit installed"
exec_start=$(sed -n 's/^ExecStart=\([^ ]*\).*/\1/p' "$units/covermaker-serve.service")
[ "$exec_start" = /usr/bin/covermaker-serve ] || fail "ExecStart names $exec_start"
[ -x "$root$exec_start" ] || fail "ExecStart names no installed program: $exec_start"

score=$(systemd-analyze security --offline=yes "$units/covermaker-serve.service" 2>&1 \
    | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
[ -n "$score" ] || fail "systemd-analyze gave no score"
echo "exposure $score"
awk -v s="$score" 'BEGIN { exit !(s <= 2.5) }' || fail "exposure $score, above 2.5"
echo "unit test passed"
