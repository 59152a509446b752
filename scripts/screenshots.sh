#!/usr/bin/env bash
# Makes the pictures of the user guide (docs/images/) from the built program
# on a virtual display, so they can be made again whenever the windows
# change. Needs build/ (scripts/setup.sh) and, for the pictures, ImageMagick.
#   scripts/screenshots.sh [OUTPUT_DIR]      (default docs/images)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

if [[ ${1:-} != --on-virtual-display ]]; then
  out=$(realpath -m "${1:-$root/docs/images}")
  mkdir -p "$out"
  exec "$root/scripts/with-display.sh" --size 1280x800 bash "$0" --on-virtual-display "$out"
fi
out=$2
gui=$root/build/src/app/quenvale
[[ -x $gui ]] || { echo "screenshots: build the program first (scripts/setup.sh)" >&2; exit 1; }

work=$(mktemp -d)
pid=
# The program's end by our kill is no failure of the script (under set -e a
# failing wait here ended the script with 143 and left the folder behind).
cleanup() {
  if [[ -n $pid ]]; then
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# A fresh settings folder and a stand-in opener: nothing leaves the display.
mkdir -p "$work/config" "$work/bin"
printf '#!/bin/sh\nexit 0\n' >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
cp "$root/examples/demo.ini" "$work/demo.ini"
(cd "$work" && PATH="$work/bin:$PATH" exec "$gui" --config-dir "$work/config" demo.ini) &
pid=$!

window() {  # TITLE: waits for a visible window with exactly this title, prints its id
  local id
  for _ in $(seq 1 100); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1 || true)
    [[ -n $id ]] && { echo "$id"; return 0; }
    kill -0 "$pid" 2>/dev/null || { echo "screenshots: quenvale ended early" >&2; return 1; }
    sleep 0.1
  done
  echo "screenshots: no window '$1'" >&2
  return 1
}
shot() {  # WINDOW_ID NAME: the window with its frame, as NAME.png
  sleep 0.5
  import -silent -window "$1" -frame "$out/$2.png"
  echo "screenshots: $out/$2.png"
}
close() {  # WINDOW_ID: as the close box does (openbox's Alt+F4), then waits until it is gone
  xdotool windowactivate --sync "$1"
  xdotool key alt+F4
  for _ in $(seq 1 50); do
    xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1" || return 0
    sleep 0.1
  done
}
# Places in the main window's client area, as it is laid out at its start size.
click() {  # MAIN_ID X Y
  xdotool windowactivate --sync "$1"
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

main=$(window "Quenvale 2.6.0.2")
xdotool windowmove "$main" 40 30
sleep 1
shot "$main" cua-so-chinh

xdotool windowactivate --sync "$main"
xdotool key ctrl+l
repeat=$(window "Lặp lại kịch bản")
shot "$repeat" lap-lai
close "$repeat"

click "$main" 635 50  # the tool button "Cài đặt"
settings=$(window "Cài đặt")
shot "$settings" cai-dat
close "$settings"

click "$main" 228 10  # the menu "Trợ giúp"
sleep 0.3
xdotool key Down Down Return  # its second item, "Thông tin"
about=$(window "Thông tin")
shot "$about" thong-tin
close "$about"

click "$main" 238 296  # the keyboard button beside "Phím:"
keyboard=$(window "Bàn phím ảo")
shot "$keyboard" ban-phim-ao
close "$keyboard"
