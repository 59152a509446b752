#!/usr/bin/env bash
# The command line of the window program.
#   quenvale_test.sh PROGRAM help       (no display needed)
#   quenvale_test.sh PROGRAM usage      (on a display: Qt's options are read first)
#   quenvale_test.sh PROGRAM config     (on a display: where config.ini is written)
#   quenvale_test.sh PROGRAM single     (on a display: a second start hands its files to the first)
#   quenvale_test.sh PROGRAM platform   (on a display: the window is an X11 client in a Wayland session)
set -u
program=$(realpath "$1")
fail() { echo "FAIL: $*" >&2; exit 1; }
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

case $2 in
  help)
    env -u DISPLAY "$program" --help >"$out" 2>"$err" || fail "--help exited $?"
    [[ ! -s $err ]] || fail "stderr: $(cat "$err")"
    grep -q '^Usage: quenvale \[OPTION\]\.\.\. \[FILE\]\.\.\.$' "$out" || fail "no usage line"
    for option in --config-dir --help --version; do
      grep -q -- "^ .*$option" "$out" || fail "help does not explain $option"
    done
    env -u DISPLAY "$program" --version >"$out" 2>"$err" || fail "--version exited $?"
    [[ "$(head -n 1 "$out")" == "quenvale (Quenvale) 2.6.0.2" ]] || fail "version: $(cat "$out")"
    grep -qx 'License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.' "$out" ||
      fail "no licence line in --version: $(cat "$out")"
    env -u DISPLAY "$program" --help | grep -q -- "^ .*--new-instance" || fail "help does not explain --new-instance"
    # The whole command line is read before the display is looked for.
    env -u DISPLAY "$program" --bogus >"$out" 2>"$err"
    status=$?
    [[ $status == 2 ]] || fail "--bogus without a display exited $status: $(cat "$err")"
    grep -qx "quenvale: unrecognized option '--bogus'" "$err" || fail "--bogus: $(cat "$err")"
    # Without a display: what to do, in words that hold outside a clone too.
    env -u DISPLAY "$program" >"$out" 2>"$err"
    status=$?
    [[ $status == 1 ]] || fail "no display exited $status"
    grep -q 'DISPLAY' "$err" || fail "no display: $(cat "$err")"
    if grep -q 'scripts/' "$err"; then fail "no display points into the source tree: $(cat "$err")"; fi
    ;;
  usage)
    "$program" --frobnicate >"$out" 2>"$err"
    status=$?
    [[ $status == 2 ]] || fail "exit status $status"
    # Qt may say something of its own first.
    grep -qx "quenvale: unrecognized option '--frobnicate'" "$err" || fail "stderr: $(cat "$err")"
    grep -q "^Try 'quenvale --help' for more information.$" "$err" || fail "no pointer to --help"
    "$program" --config-dir >"$out" 2>"$err"
    [[ $? == 2 ]] || fail "--config-dir without a folder"
    ;;
  config)
    # A file named on the command line enters the recent list: the first
    # write of config.ini, which makes its folder.
    dir=$(mktemp -d)
    trap 'rm -f "$out" "$err"; rm -rf "$dir"' EXIT
    printf '\xef\xbb\xbf' >"$dir/a.ini"
    written() {  # FOLDER ARGS...: start quenvale, wait for FOLDER/config.ini, stop it
      local folder=$1
      shift
      (cd "$dir" && exec "$program" "$@" "$dir/a.ini") >"$out" 2>"$err" &
      local pid=$!
      for _ in $(seq 200); do
        [[ -s $folder/config.ini ]] && break
        sleep 0.1
      done
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      grep -q "^0=$dir/a.ini" "$folder/config.ini" 2>/dev/null || fail "no recent entry in $folder: $(cat "$err")"
    }
    HOME=$dir/home XDG_CONFIG_HOME= written "$dir/home/.config/quenvale"
    [[ $(stat -c %a "$dir/home/.config/quenvale") == 700 ]] || fail "folder mode"
    XDG_CONFIG_HOME=$dir/xdg written "$dir/xdg/quenvale"
    written "$dir/chosen" --config-dir "$dir/chosen"
    written "$dir" --config-dir .
    # Whatever config.ini is, the window comes up: a FIFO nobody writes, an
    # endless device and a huge file are no usable configuration.
    starts() {  # FOLDER: start quenvale on it, wait for its main window, stop it
      "$program" --config-dir "$1" >"$out" 2>"$err" &
      local pid=$!
      local shown=
      for _ in $(seq 100); do
        if xdotool search --onlyvisible --pid "$pid" --name '^Quenvale' >/dev/null 2>&1; then
          shown=1
          break
        fi
        sleep 0.1
      done
      kill "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
      [[ -n $shown ]] || fail "no window with config.ini $(stat -c %F "$1/config.ini"): $(cat "$err")"
    }
    mkdir "$dir/fifo" "$dir/zero" "$dir/huge"
    mkfifo "$dir/fifo/config.ini"
    ln -s /dev/zero "$dir/zero/config.ini"
    truncate -s 1G "$dir/huge/config.ini"
    for folder in fifo zero huge; do starts "$dir/$folder"; done
    ;;
  single)
    dir=$(mktemp -d)
    pids=()
    trap 'kill "${pids[@]}" 2>/dev/null; wait 2>/dev/null; rm -f "$out" "$err"; rm -rf "$dir"' EXIT
    export XDG_RUNTIME_DIR=$dir/run
    mkdir -m 700 "$XDG_RUNTIME_DIR"
    for name in a b c d; do printf '\xef\xbb\xbf' >"$dir/$name.ini"; done
    until_true() {  # SECONDS COMMAND...: true once COMMAND is
      local limit=$(($1 * 10))
      shift
      for _ in $(seq "$limit"); do
        "$@" && return 0
        sleep 0.1
      done
      return 1
    }
    recent() { [[ -f $dir/$1/config.ini ]] && tr -d '\r' <"$dir/$1/config.ini" | grep -qx "[0-9]*=$dir/$2"; }  # CONFIG NAME
    shown() { xdotool search --onlyvisible --pid "$1" --name '^Quenvale' >/dev/null 2>&1; }
    in_front() { [[ $(xdotool getactivewindow getwindowpid 2>/dev/null) == "$1" ]]; }

    (cd "$dir" && exec "$program" --config-dir one a.ini) 2>"$err" &
    first=$!
    pids+=("$first")
    until_true 30 recent one a.ini && until_true 30 shown "$first" || fail "the first window: $(cat "$err")"
    # A window of its own, as before, takes the front.
    "$program" --new-instance --config-dir "$dir/other" 2>/dev/null &
    other=$!
    pids+=("$other")
    until_true 30 shown "$other" && until_true 10 in_front "$other" || fail "--new-instance opened no window in front"
    # A second start hands over its file, named relative to where it started, and ends.
    (cd "$dir" && exec timeout 60 "$program" --config-dir two b.ini) 2>"$err"
    status=$?
    [[ $status == 0 ]] || fail "the second start exited $status: $(cat "$err")"
    until_true 10 recent one b.ini || fail "the first window did not open b.ini"
    [[ ! -e $dir/two ]] || fail "the second start made a window of its own"
    kill -0 "$first" || fail "the first window ended"
    until_true 10 in_front "$first" || fail "the first window did not come to the front"
    [[ $(stat -c %a "$XDG_RUNTIME_DIR/quenvale") == 700 ]] || fail "the socket's folder is open to others"

    # Killed, it leaves its socket behind; the next start takes its place.
    kill -KILL "$first" "$other"
    wait "$first" "$other" 2>/dev/null
    [[ -n $(find "$XDG_RUNTIME_DIR/quenvale" -type s) ]] || fail "no stale socket to start over"
    # Two starts at once: one window, with both files.
    (cd "$dir" && exec "$program" --config-dir three c.ini) 2>/dev/null &
    p1=$!
    (cd "$dir" && exec "$program" --config-dir three d.ini) 2>/dev/null &
    p2=$!
    pids+=("$p1" "$p2")
    until_true 60 recent three c.ini && until_true 10 recent three d.ini || fail "a file of two starts at once was lost"
    alive=0
    for pid in "$p1" "$p2"; do
      if until_true 10 eval "! kill -0 $pid 2>/dev/null"; then
        wait "$pid" || fail "the start that handed over exited $?"
      else
        alive=$((alive + 1))
      fi
    done
    [[ $alive == 1 ]] || fail "$alive windows of two starts at once"
    ;;
  platform)
    # A Wayland session (none is there, as none is needed) where the user
    # keeps the automation on X11: the window is an X11 client too, and says
    # so once.
    dir=$(mktemp -d)
    trap 'rm -f "$out" "$err"; rm -rf "$dir"' EXIT
    env -u QT_QPA_PLATFORM WAYLAND_DISPLAY=quenvale-test-no-such-display XDG_SESSION_TYPE=wayland \
      QUENVALE_BACKEND=x11 "$program" --new-instance --config-dir "$dir" >"$out" 2>"$err" &
    pid=$!
    shown=
    for _ in $(seq 300); do
      if xdotool search --onlyvisible --pid "$pid" --name '^Quenvale' >/dev/null 2>&1; then
        shown=1
        break
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [[ -n $shown ]] || fail "no X11 window: $(cat "$err")"
    [[ $(grep -c 'XWayland' "$err") == 1 ]] || fail "not said once: $(cat "$err")"
    ;;
  lost)
    # The display goes away under the window: every run stops, the unsaved
    # script is kept as on SIGTERM, and the program ends with status 1 (it
    # must not hang, nor be ended by Xlib or Qt without keeping anything).
    dir=$(mktemp -d)
    trap 'rm -f "$out" "$err"; rm -rf "$dir"' EXIT
    printf '\xef\xbb\xbf1</>SHOW MESSAGE</>a</></></>60000</></></></>Window</></>\r\n2</>SHOW MESSAGE</>b</></></>0</></></></>Window</></>\r\n' \
      >"$dir/two.ini"
    source "$(dirname "$0")/private_display.sh"
    start_private_display || fail "no private Xvfb could be started"
    "$program" --new-instance --config-dir "$dir/config" "$dir/two.ini" >"$out" 2>"$err" &
    pid=$!
    window=
    for _ in $(seq 100); do
      window=$(xdotool search --onlyvisible --pid "$pid" --name '^Quenvale' 2>/dev/null | head -n1)
      [[ -n $window ]] && break
      sleep 0.1
    done
    [[ -n $window ]] || { kill $xvfb_pid $pid; fail "no window: $(cat "$err")"; }
    # Delete in the script list with no line selected marks the tab changed
    # (as the command always did); then F5 plays it: a run in its 60 s wait.
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdotool mousemove $((X + 500)) $((Y + 300)) click 1
    sleep 0.5
    xdotool key Delete
    sleep 0.5
    xdotool key F5
    sleep 2
    take_display_away $pid
    [[ $status == 1 ]] || fail "exit status $status: $(cat "$err")"
    grep -qx "quenvale: Lost the connection to the X display '$DISPLAY'" "$err" || fail "stderr: $(cat "$err")"
    kept=("$dir"/config/unsaved/two.ini-*-2.ini)
    [[ -f ${kept[0]} ]] || fail "no unsaved copy: $(cat "$err")"
    grep -qx "quenvale: unsaved \"two.ini\" kept in ${kept[0]}" "$err" || fail "stderr: $(cat "$err")"
    cmp -s "${kept[0]}" "$dir/two.ini" || fail "the copy is not the script: $(cat "${kept[0]}")"
    ;;
esac
