#!/usr/bin/env bash
# The command line of the window program.
#   quenvale_test.sh PROGRAM help       (no display needed)
#   quenvale_test.sh PROGRAM usage      (on a display: Qt's options are read first)
#   quenvale_test.sh PROGRAM config     (on a display: where config.ini is written)
set -u
program=$1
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
    [[ "$(cat "$out")" == "quenvale (Quenvale) 2.6.0.2" ]] || fail "version: $(cat "$out")"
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
    "$program" --config-dir "$dir/config" "$dir/two.ini" >"$out" 2>"$err" &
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
