#!/usr/bin/env bash
# Installs what building and running need (not the test tools), builds
# Quenvale, then starts it. With a DISPLAY the window opens there; without
# one it runs on a virtual display, saves a screenshot once the window is up
# and keeps running until Ctrl+C. Until the window program
# is built, the bundled example script is listed with the command-line player.
#   scripts/run.sh [ARGS FOR QUENVALE...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
gui=$root/build/src/app/quenvale
player=$root/build/src/app/quenvale-play
example=$root/examples/demo.ini

# Inner mode, on the virtual display that with-display.sh made.
if [[ ${1:-} == --on-virtual-display ]]; then
  shift
  shot_dir=$root/build/run
  mkdir -p "$shot_dir"
  shot=$shot_dir/screenshot.png
  "$gui" "$@" &
  pid=$!
  trap 'kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit 0' INT TERM
  # Up when the program has mapped a window of its own.
  for _ in $(seq 1 200); do
    kill -0 "$pid" 2>/dev/null || { wait "$pid"; echo "run: quenvale ended early" >&2; exit 1; }
    if xdotool search --onlyvisible --pid "$pid" >/dev/null 2>&1; then break; fi
    sleep 0.1
  done
  sleep 1  # let it paint
  import -window root "$shot"
  echo "Quenvale is running on the virtual display $DISPLAY."
  echo "Screenshot: $shot"
  echo "Press Ctrl+C to stop."
  wait "$pid"
  exit $?
fi

bash "$root/scripts/setup.sh" --run

if [[ -x $gui ]]; then
  if [[ -n ${DISPLAY:-} ]]; then
    exec "$gui" "$@"
  fi
  exec "$root/scripts/with-display.sh" bash "$root/scripts/run.sh" --on-virtual-display "$@"
fi

echo "The window program is not built yet; the example script $example holds:"
exec "$player" --list "$example"
