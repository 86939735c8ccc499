#!/usr/bin/env bash
# End-to-end tests: the real executables under Xvfb with openbox and a D-Bus session, driven
# by WebKitWebDriver. Usage: tests/e2e/run.sh [BUILD_DIR [NODE_SCRIPT]]; NODE_SCRIPT (default
# the suite, e2e.mjs) runs in the same environment with BUILD_DIR as its argument. Screenshots
# of failed tests go to $E2E_ARTIFACTS (default: a temporary folder the run names).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"

for tool in Xvfb openbox WebKitWebDriver dbus-daemon node xdotool xclip; do
  command -v "$tool" >/dev/null || { echo "e2e: $tool is missing (make deps installs it)" >&2; exit 1; }
done

scratch="$(mktemp -d)"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

# Xvfb picks a free display and writes its number to the pipe.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1600x1000x24 -nolisten tcp -noreset \
  >"$scratch/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 -u "$display_fd" display || { echo "e2e: Xvfb did not start" >&2; cat "$scratch/xvfb.log" >&2; exit 1; }
export DISPLAY=":$display"

# A private session bus (notifications and accessibility look for one).
dbus-daemon --session --nofork --print-address=1 >"$scratch/bus" 2>"$scratch/dbus.log" &
pids+=($!)
for _ in $(seq 100); do [[ -s "$scratch/bus" ]] && break; sleep 0.1; done
DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$scratch/bus")"
[[ -n "$DBUS_SESSION_BUS_ADDRESS" ]] || { echo "e2e: dbus-daemon did not start" >&2; exit 1; }
export DBUS_SESSION_BUS_ADDRESS

HOME="$scratch" openbox --sm-disable >"$scratch/openbox.log" 2>&1 &
pids+=($!)

script="${2:-$here/e2e.mjs}"
args=("$build")
if [[ -f "$root/ui/dist/index.html" ]]; then args+=(--real-pages); fi
export WEBKIT_DISABLE_COMPOSITING_MODE=1 NO_AT_BRIDGE=1
timeout --kill-after=10 600 node "$script" "${args[@]}"
# Without a script named, the extensions' suite and the application's own suite run too.
if [[ -z "${2:-}" ]]; then
  timeout --kill-after=10 300 node "$root/tests/e2e-extensions/extensions.mjs" "$build"
  # The application itself, with a fixture vault, and the helpers that drive its window; both
  # need the real pages.
  if [[ -x "$build/quorla-desktop" && -f "$root/ui/dist/index.html" ]]; then
    timeout --kill-after=10 600 node "$here/app.mjs" "$build"
    timeout --kill-after=10 300 node "$here/ui-helpers.mjs" "$build"
    timeout --kill-after=10 300 node "$here/commands.mjs" "$build"
    timeout --kill-after=10 300 node "$here/shell.mjs" "$build"
    timeout --kill-after=10 600 node "$here/task-list.mjs" "$build"
    timeout --kill-after=10 300 node "$here/preferences.mjs" "$build"
    timeout --kill-after=10 300 node "$here/detail-panel.mjs" "$build"
    timeout --kill-after=10 300 node "$here/notes-as-typed.mjs" "$build"
    timeout --kill-after=10 300 node "$here/calendar.mjs" "$build"
    timeout --kill-after=10 300 node "$here/board.mjs" "$build"
    timeout --kill-after=10 300 node "$here/durability.mjs" "$build"
    timeout --kill-after=10 300 node "$here/app-files.mjs" "$build"
    timeout --kill-after=10 300 node "$here/outside-edits.mjs" "$build"
    timeout --kill-after=10 300 node "$here/large-vault.mjs" "$build"
    timeout --kill-after=10 600 node "$here/views.mjs" "$build"
    timeout --kill-after=10 300 node "$here/references.mjs" "$build"
  fi
fi
