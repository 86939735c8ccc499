#!/usr/bin/env bash
# Runs a command on a private Xvfb display (with openbox when --wm is given), with HOME and the
# XDG directories in a temporary folder. The display number is chosen by Xvfb itself.
set -euo pipefail

wm=0
if [[ "${1:-}" == "--wm" ]]; then
  wm=1
  shift
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache" XDG_RUNTIME_DIR="$work/runtime" XDG_STATE_HOME="$work/state"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME"
mkdir -m 0700 -p "$XDG_RUNTIME_DIR"

exec 3<> "$work/displayfd"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  display=$(head -n1 "$work/displayfd" 2>/dev/null || true)
  [[ -n "$display" ]] && break
  sleep 0.05
done
if [[ -z "${display:-}" ]]; then
  echo "Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
export DISPLAY=":$display"
unset WAYLAND_DISPLAY

if ((wm)); then
  openbox --sm-disable >"$work/openbox.log" 2>&1 &
  pids+=($!)
  # openbox owns the WM selection once it manages the screen. A loaded machine can take seconds;
  # a test that starts before it would read hints no window manager has handled.
  managed=0
  for _ in $(seq 600); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then
      managed=1
      break
    fi
    sleep 0.05
  done
  if ((!managed)); then
    echo "openbox did not start managing the display" >&2
    cat "$work/openbox.log" >&2
    exit 1
  fi
fi

"$@"
