# Sourced by the command-line tests: a display taken away in the middle of a
# run, and the runs it is taken away under.
#
# start_private_display starts an Xvfb of the caller's own and sets DISPLAY and
# xvfb_pid. Other displays may start at the same moment: a number that turns
# out taken is given up and another one tried. No reset when the last client
# leaves: a client that connects during one is refused.
start_private_display() {
  local fdfile
  fdfile=$(mktemp)
  for _ in 1 2 3 4 5; do
    : >"$fdfile"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fdfile" >/dev/null 2>&1 &
    xvfb_pid=$!
    for _ in $(seq 100); do
      [[ -s $fdfile ]] && break
      sleep 0.05
    done
    DISPLAY=:$(head -n1 "$fdfile" | tr -dc '0-9')
    export DISPLAY
    if [[ $DISPLAY != : ]] && kill -0 "$xvfb_pid" 2>/dev/null && xdpyinfo >/dev/null 2>&1; then
      rm -f "$fdfile"
      return 0
    fi
    kill "$xvfb_pid" 2>/dev/null
    wait "$xvfb_pid" 2>/dev/null
  done
  rm -f "$fdfile"
  return 1
}

# take_display_away PID: ends the private Xvfb under the running program PID
# and waits for the program as await_end does.
take_display_away() {
  kill "$xvfb_pid"
  wait "$xvfb_pid"
  await_end "$1"
}

# await_end PID: waits up to 10 s for the program PID (a child of this
# shell) to end; sets `status` to its exit status, or to "hung" (the
# program is killed then).
await_end() {
  local pid=$1
  for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then
    kill -KILL "$pid"
    wait "$pid"
    status=hung
    return
  fi
  wait "$pid"
  status=$?
}

# lost_scripts DIR LENGTH: the scripts a display is taken away under, each
# saying "ready" first: DIR/wait.ini waits 5 s before its keys, DIR/typing.ini
# types LENGTH letters.
lost_scripts() {
  printf '1</>SHOW MESSAGE</>ready</></></>0</></></></>Window</></>\r\n2</>abc</></></></>5000</>Chế độ chiếm chuột</></></>Send</></>\r\n' \
    >"$1/wait.ini"
  printf '1</>SHOW MESSAGE</>ready</></></>0</></></></>Window</></>\r\n2</>%s</></></></>0</>Chế độ chiếm chuột</></></>Send</></>\r\n' \
    "$(head -c "$2" /dev/zero | tr '\0' 'a')" >"$1/typing.ini"
}

# start_ready PLAYER DIR NAME: starts PLAYER on DIR/NAME.ini in the background
# (stdout DIR/out, stderr DIR/err; its PID in player_pid) and waits up to 10 s
# for the "ready" it says first; in the typing script, 0.3 s more: the keys
# have begun. False, the player killed, when "ready" did not come. Not to be
# called in $(...): the player is a child of the caller's shell.
start_ready() {
  "$1" "$2/$3.ini" >"$2/out" 2>"$2/err" &
  player_pid=$!
  for _ in $(seq 200); do
    [[ -s $2/out ]] && break
    sleep 0.05
  done
  if [[ "$(cat "$2/out")" != ready ]]; then
    kill "$player_pid"
    return 1
  fi
  [[ $3 != typing ]] || sleep 0.3
}
