#!/usr/bin/env bash
# Starts quenvale on a display and a D-Bus session of its own, with the
# accessibility bus, and dumps what a screen reader sees through AT-SPI
# (scripts/atspi-dump.py): the main window, each dialog, and "Chạy" pressed.
# Needs at-spi2-core and python3-pyatspi (not part of the test packages).
#   scripts/atspi-check.sh [--english] [BUILD_DIR]        (default build/)
# --english runs the program in English and fails on a name left Vietnamese.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
language=C.UTF-8
if [[ ${1:-} == --english ]]; then
  language=en_US.UTF-8
  export QUENVALE_ATSPI_LANG=en
  shift
fi
build=$(realpath "${1:-$root/build}")
[[ -x $build/src/app/quenvale ]] || { echo "$0: no $build/src/app/quenvale" >&2; exit 1; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null || { echo "$0: python3-pyatspi is not installed" >&2; exit 1; }

inner() {
  local work app status=0
  work=$(mktemp -d)
  # One line that keeps a run going for a minute: a wait for a window that never comes.
  printf '\xef\xbb\xbf1</>WAIT WINDOW</>Không có cửa sổ này</>60000</></>1</></></></>Window</></>\r\n' >"$work/wait.ini"
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 LANG=$language
  "$build/src/app/quenvale" --new-instance --config-dir "$work" "$work/wait.ini" &
  app=$!
  /usr/bin/python3 "$root/scripts/atspi-dump.py" || status=$?
  kill "$app" 2>/dev/null || true
  wait "$app" 2>/dev/null || true
  rm -rf "$work"
  return "$status"
}
export -f inner
export build root language
exec "$root/scripts/with-display.sh" dbus-run-session -- bash -c inner
