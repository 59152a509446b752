#!/usr/bin/env bash
# Runs a command on a fresh virtual X display with the openbox window manager,
# then takes both down again. The display number is picked by Xvfb itself, so
# several of these can run side by side.
#   scripts/with-display.sh [--no-wm] [--size WxH] COMMAND [ARGS...]
set -euo pipefail

wm=1
size=1280x1024
source "$(dirname "$0")/wrapper-options.sh"
wrapper_options "--no-wm --size" "$@"
shift "$wrapper_used"

for tool in Xvfb openbox; do
  if [[ $tool == openbox && $wm == 0 ]]; then continue; fi
  command -v "$tool" >/dev/null || { echo "$0: $tool is not installed (run scripts/setup.sh)" >&2; exit 1; }
done

fdfile=$(mktemp)
exec 3>"$fdfile"
# The display and its window manager live in a session of their own: Ctrl+C
# in the terminal reaches the command, which ends on its display, and the
# display is taken down after it.
setsid Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset +extension XTEST +extension XInputExtension \
  >/dev/null 2>&1 &
xvfb_pid=$!
exec 3>&-
wm_pid=
cleanup() {
  [[ -n $wm_pid ]] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -f "$fdfile"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

for _ in $(seq 1 100); do
  [[ -s $fdfile ]] && break
  kill -0 "$xvfb_pid" 2>/dev/null || { echo "$0: Xvfb failed to start" >&2; exit 1; }
  sleep 0.05
done
display=$(head -n1 "$fdfile" | tr -dc '0-9')
[[ -n $display ]] || { echo "$0: Xvfb gave no display number" >&2; exit 1; }
export DISPLAY=":$display"

if [[ $wm == 1 ]]; then
  setsid openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  # Ready when the window manager has claimed the screen.
  for _ in $(seq 1 100); do
    if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
    sleep 0.05
  done
fi

set +e
"$@"
status=$?
set -e
exit $status
