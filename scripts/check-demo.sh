#!/usr/bin/env bash
# Proves the README's first command: scripts/demo.sh installs, builds, makes the demo shop
# and shows the login window. Runs it on a private X display and waits for that window.
# Usage: scripts/check-demo.sh [seconds to wait, default 3600: a first build is long]
set -euo pipefail
cd "$(dirname "$0")/.."
limit=${1:-3600}
# Xvfb and xdotool, which this check needs before demo.sh runs, come from the same list.
scripts/setup.sh
work=$(mktemp -d)
xvfb_pid=""; demo_pid=""
cleanup() {
    [ -z "$demo_pid" ] || kill -- -"$demo_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp -noreset >"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "check-demo: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"

set -m  # demo.sh gets its own process group, so the launcher it execs goes with it
scripts/demo.sh "$work/shop" >"$work/demo.log" 2>&1 &
demo_pid=$!
set +m
start=$SECONDS
while :; do
    if xdotool search --onlyvisible --name 'Zazuvi登录' >/dev/null 2>&1; then
        echo "check-demo: the login window is shown on the demo shop after $((SECONDS - start)) s"
        [ -f "$work/shop/dat.db" ] || { echo "check-demo: no dat.db in the demo shop" >&2; exit 1; }
        exit 0
    fi
    if ! kill -0 "$demo_pid" 2>/dev/null; then
        tail -40 "$work/demo.log" >&2
        echo "check-demo: scripts/demo.sh ended without showing the login window" >&2
        exit 1
    fi
    if [ $((SECONDS - start)) -ge "$limit" ]; then
        tail -40 "$work/demo.log" >&2
        echo "check-demo: no login window after $limit s" >&2
        exit 1
    fi
    sleep 1
done
