#!/usr/bin/env bash
# Both programs on Wayland, each case beside headless sways of its own
# (scripts/with-sway.sh), taken away or doubled as the case needs.
#   wayland_test.sh PLAY WINDOW CASE
#   play_lost     quenvale-play in a wait and while typing: sway (and in
#                 the wait, mutter) goes, the run ends at once with status
#                 1, saying which display went
#   window_lost   the window with a run in its wait: sway goes, the changed
#                 script is kept, the program ends with status 1
#   single        one window per Wayland display, whatever $DISPLAY says
set -u
play=$(realpath "$1")
window=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
with_sway=$here/../../scripts/with-sway.sh
fail() { echo "FAIL: $*" >&2; exit 1; }
export QUENVALE_BACKEND=wayland
# quenvale-play's own words in English, as cli_test.sh has them.
unset LANGUAGE LC_ALL
{ export LC_MESSAGES=en_US.UTF-8; } 2>/dev/null

# Runs `inside_NAME ARGS...` of this script again, beside a sway (or a
# mutter) of its own.
in_own_sway() {  # NAME ARGS...
  compositor=sway "$with_sway" bash "$0" "$play" "$window" "inside_$1" "${@:2}"
}
in_own_mutter() {  # NAME ARGS...
  compositor=mutter "$here/../../scripts/with-mutter.sh" bash "$0" "$play" "$window" "inside_$1" "${@:2}"
}

# Ends this case's compositor under the program PID and waits for the
# program (await_end: `status` is its exit status, or "hung").
source "$here/private_display.sh"
take_compositor_away() {  # PID
  # mutter 43 headless had not ended 3 s after a SIGTERM here: it is taken
  # down as a crash would.
  if [[ $compositor == mutter ]]; then kill -KILL "$QUENVALE_MUTTER_PID"; else kill "$QUENVALE_SWAY_PID"; fi
  await_end "$1"
}

# Waits until sway shows a window of PID.
shown_by_sway() {  # PID
  for _ in $(seq 150); do
    swaymsg -t get_tree 2>/dev/null | grep -q "\"pid\": $1," && return 0
    kill -0 "$1" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

inside_play_lost() {  # SCRIPT
  local script=$1
  start_ready "$play" "$case_dir" $script || fail "$script: the player did not start: $(cat "$case_dir/err")"
  take_compositor_away $player_pid
  [[ $status == 1 ]] || fail "$script: exit status $status: $(cat "$case_dir/err")"
  [[ "$(cat "$case_dir/err")" == "quenvale-play: Lost the connection to the Wayland display '$WAYLAND_DISPLAY'" ]] ||
    fail "$script: stderr: $(cat "$case_dir/err")"
}

inside_window_lost() {
  "$window" --new-instance --config-dir "$case_dir/config" "$case_dir/two.ini" >"$case_dir/out" 2>"$case_dir/err" &
  local pid=$!
  shown_by_sway $pid || { kill $pid; fail "no window: $(cat "$case_dir/err")"; }
  # A click in the script list, Delete with no line selected (which marks
  # the tab changed), then F5: a run in its 60 s wait. Typed by
  # quenvale-play into the window this case made.
  "$play" "$case_dir/drive.ini" || { kill $pid; fail "the keys could not be given"; }
  sleep 1.5
  take_compositor_away $pid
  [[ $status == 1 ]] || fail "exit status $status: $(cat "$case_dir/err")"
  grep -qx "quenvale: Lost the connection to the Wayland display '$WAYLAND_DISPLAY'" "$case_dir/err" ||
    fail "stderr: $(cat "$case_dir/err")"
  local kept=("$case_dir"/config/unsaved/two.ini-*-2.ini)
  [[ -f ${kept[0]} ]] || fail "no unsaved copy: $(cat "$case_dir/err")"
  grep -qx "quenvale: unsaved \"two.ini\" kept in ${kept[0]}" "$case_dir/err" || fail "stderr: $(cat "$case_dir/err")"
  cmp -s "${kept[0]}" "$case_dir/two.ini" || fail "the copy is not the script: $(cat "${kept[0]}")"
  # Said once, by us.
  [[ $(wc -l <"$case_dir/err") == 2 ]] || fail "stderr: $(cat "$case_dir/err")"
}

# Windows of the program, each with the same runtime folder (where the
# running window is found) and the same $DISPLAY.
start_window() {  # NAME [DISPLAY]
  XDG_RUNTIME_DIR=$case_dir/runtime DISPLAY=${2:-:7} "$window" --config-dir "$case_dir/config-$1" \
    "$case_dir/$1.ini" >"$case_dir/$1.out" 2>"$case_dir/$1.err" &
}
windows_of_sway() { swaymsg -t get_tree | grep -c '"name": "Quenvale'; }

inside_single() {
  start_window first
  local first=$!
  shown_by_sway $first || { kill $first; fail "no first window: $(cat "$case_dir/first.err")"; }
  # Another start on the same compositor hands its file over, whatever
  # $DISPLAY says (it is not the desktop the window drives).
  start_window second :8
  local second=$!
  for _ in $(seq 100); do
    kill -0 $second 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 $second 2>/dev/null; then
    kill $first $second
    fail "a second window opened on the same compositor"
  fi
  wait $second || { kill $first; fail "the second start ended with $?: $(cat "$case_dir/second.err")"; }
  [[ $(windows_of_sway) == 1 ]] || { kill $first; fail "windows: $(windows_of_sway)"; }
  # On another compositor, the same $DISPLAY and runtime folder: a window of its own.
  in_own_sway single_elsewhere || { kill $first; exit 1; }
  kill $first
  wait $first
  return 0
}

inside_single_elsewhere() {
  start_window third
  local third=$!
  shown_by_sway $third || { kill $third; fail "no window on the second compositor: $(cat "$case_dir/third.err")"; }
  kill $third
  wait $third
  return 0
}

case $3 in
  inside_*)
    "$3" "${@:4}"
    exit
    ;;
esac

case_dir=$(mktemp -d)
chmod 755 "$case_dir"
trap 'rm -rf "$case_dir"' EXIT
export case_dir

case $3 in
  play_lost)
    # A wait before keys; the middle of long typing (no program takes them).
    lost_scripts "$case_dir" 20000
    in_own_sway play_lost wait || exit 1
    in_own_sway play_lost typing || exit 1
    if command -v mutter >/dev/null; then
      in_own_mutter play_lost wait || exit 1
    fi
    ;;
  window_lost)
    printf '\xef\xbb\xbf1</>SHOW MESSAGE</>a</></></>60000</></></></>Window</></>\r\n2</>SHOW MESSAGE</>b</></></>0</></></></>Window</></>\r\n' \
      >"$case_dir/two.ini"
    printf '\xef\xbb\xbf1</></>600</>400</>Chuột Trái</>300</>Chế độ chiếm chuột</></></>Click</></>\r\n2</>{DEL}</></></>Bàn phím</>300</>Chế độ chiếm chuột</></></>Send</></>\r\n3</>{F5}</></></>Bàn phím</>300</>Chế độ chiếm chuột</></></>Send</></>\r\n' \
      >"$case_dir/drive.ini"
    in_own_sway window_lost || exit 1
    ;;
  single)
    mkdir -m 700 "$case_dir/runtime"
    for name in first second third; do printf '\xef\xbb\xbf' >"$case_dir/$name.ini"; done
    in_own_sway single || exit 1
    ;;
  *)
    fail "no such case: $3"
    ;;
esac
