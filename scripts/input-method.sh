#!/usr/bin/env bash
# Starts a Vietnamese input method on the current X display, as a user has
# it on: IBus or fcitx5 with Unikey (or fcitx5 with Bamboo) in Telex or VNI,
# switched on, in a D-Bus session bus and configuration folders of its own
# (nothing of the user's is read or changed).
#
#   scripts/input-method.sh start FRAMEWORK ENGINE MODE
#       FRAMEWORK ibus | fcitx5; ENGINE unikey | bamboo (fcitx5 only);
#       MODE telex | vni. Prints KEY=VALUE lines to export into the programs
#       that should use it (DBUS_SESSION_BUS_ADDRESS, XDG_CONFIG_HOME,
#       XMODIFIERS, GTK_IM_MODULE, QT_IM_MODULE, ...) and the line
#       QUENVALE_IM_DIR=DIR; ends once the method is on and answers.
#   scripts/input-method.sh stop DIR
#       Ends what `start` started (by the process ids it kept) and removes DIR.
#   scripts/input-method.sh run FRAMEWORK ENGINE MODE -- COMMAND [ARGS...]
#       Starts it, runs COMMAND with those variables, stops it; COMMAND's status.
#
# Example (a benchmark column with IBus Unikey Telex on a private display):
#   scripts/with-display.sh scripts/input-method.sh run ibus unikey telex -- build/bench/...
set -euo pipefail

usage() {
  echo "usage: $0 start ibus|fcitx5 unikey|bamboo telex|vni | stop DIR | run ibus|fcitx5 unikey|bamboo telex|vni -- COMMAND..." >&2
  exit 2
}

die() {
  echo "$0: $*" >&2
  exit 1
}

stop() {
  local dir=$1
  [[ -d $dir && -f $dir/pids ]] || return 0
  # Last started first: the input method before its bus.
  local pid
  for pid in $(tac "$dir/pids"); do
    kill "$pid" 2>/dev/null || true
  done
  for pid in $(tac "$dir/pids"); do
    for _ in $(seq 1 40); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -9 "$pid" 2>/dev/null || true
  done
  # QUENVALE_IM_LOGS=FOLDER keeps the method's logs there (for looking into a failure).
  if [[ -n ${QUENVALE_IM_LOGS:-} ]]; then
    mkdir -p "$QUENVALE_IM_LOGS/${dir##*/}" && cp "$dir"/*.log "$QUENVALE_IM_LOGS/${dir##*/}/" 2>/dev/null || true
  fi
  rm -rf "$dir"
}

# Waits up to ~10 s for a command to succeed.
wait_for() {
  for _ in $(seq 1 200); do
    if "$@" >/dev/null 2>&1; then return 0; fi
    sleep 0.05
  done
  return 1
}

fcitx5_on_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.fcitx.Fcitx5 | grep -q 'boolean true'
}

# IBus answers on its own bus once it has written the bus's address.
ibus_ready() {
  local address
  address=$(ibus address) && [[ $address == unix:* ]] &&
    dbus-send --address="$address" --print-reply --dest=org.freedesktop.IBus /org/freedesktop/IBus \
      org.freedesktop.DBus.Peer.Ping
}

start() {
  local framework=$1 engine=$2 mode=$3
  case "$framework:$engine" in
    ibus:unikey | fcitx5:unikey | fcitx5:bamboo) ;;
    *) die "no such input method here: $framework with $engine" ;;
  esac
  case "$mode" in telex | vni) ;; *) die "mode must be telex or vni" ;; esac
  [[ -n ${DISPLAY:-} ]] || die "no DISPLAY"
  command -v dbus-daemon >/dev/null || die "dbus-daemon is not installed (scripts/setup.sh)"

  local dir
  dir=$(mktemp -d "${TMPDIR:-/tmp}/quenvale-im.XXXXXX")
  : >"$dir/pids"
  # Anything that fails from here on takes down what was started.
  trap 'stop "$dir"' ERR
  export XDG_CONFIG_HOME=$dir/config XDG_CACHE_HOME=$dir/cache XDG_DATA_HOME=$dir/data
  export XDG_RUNTIME_DIR=$dir/runtime
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"

  local bus
  bus=$(dbus-daemon --session --fork --address="unix:path=$dir/bus" --print-address=1 --print-pid=3 3>"$dir/bus.pid")
  cat "$dir/bus.pid" >>"$dir/pids"
  export DBUS_SESSION_BUS_ADDRESS=$bus
  # GSettings in a file of our own (ibus-unikey keeps its mode there).
  export GSETTINGS_BACKEND=keyfile
  export NO_AT_BRIDGE=1

  if [[ $framework == ibus ]]; then
    command -v ibus-daemon >/dev/null || die "ibus is not installed (scripts/setup.sh)"
    mkdir -p "$XDG_CONFIG_HOME/glib-2.0/settings"
    printf '[org/freedesktop/ibus/engine/unikey]\ninput-method=%s\n' "'$mode'" \
      >"$XDG_CONFIG_HOME/glib-2.0/settings/keyfile"
    # No panel: it would change the keyboard layout on its own. In the
    # background of its own, since it ends with the process that started it.
    ibus-daemon --daemonize --xim --panel=disable --emoji-extension=disable --config=disable --cache=none \
      >"$dir/ibus.log" 2>&1
    wait_for ibus_ready || die "ibus-daemon did not start ($(tail -n3 "$dir/ibus.log"))"
    sed -n 's/^IBUS_DAEMON_PID=//p' "$XDG_CONFIG_HOME"/ibus/bus/* >>"$dir/pids"
    # Through the bus itself: `ibus engine NAME` would also run setxkbmap.
    wait_for dbus-send --address="$(ibus address)" --print-reply --dest=org.freedesktop.IBus /org/freedesktop/IBus \
      org.freedesktop.IBus.SetGlobalEngine string:Unikey || die "IBus cannot switch to Unikey"
    [[ $(ibus engine) == Unikey ]] || die "IBus did not switch to Unikey"
    # With QUENVALE_IM_LOGS, what passes on IBus's bus is kept as well.
    if [[ -n ${QUENVALE_IM_LOGS:-} ]]; then
      dbus-monitor --address "$(ibus address)" >"$dir/ibus-bus.log" 2>&1 &
      echo $! >>"$dir/pids"
    fi
    cat <<EOF
DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
XDG_CONFIG_HOME=$XDG_CONFIG_HOME
XDG_CACHE_HOME=$XDG_CACHE_HOME
XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR
GSETTINGS_BACKEND=keyfile
XMODIFIERS=@im=ibus
GTK_IM_MODULE=ibus
QT_IM_MODULE=ibus
IBUS_ADDRESS=$(ibus address)
QUENVALE_IM_DIR=$dir
EOF
  else
    command -v fcitx5 >/dev/null || die "fcitx5 is not installed (scripts/setup.sh)"
    local im=$engine
    mkdir -p "$XDG_CONFIG_HOME/fcitx5/conf"
    cat >"$XDG_CONFIG_HOME/fcitx5/profile" <<EOF
[Groups/0]
Name=Default
Default Layout=us
DefaultIM=$im

[Groups/0/Items/0]
Name=keyboard-us
Layout=

[Groups/0/Items/1]
Name=$im
Layout=

[GroupOrder]
0=Default
EOF
    # Every window starts with the method on, as users who keep it on have it.
    cat >"$XDG_CONFIG_HOME/fcitx5/config" <<EOF
[Behavior]
ActiveByDefault=True
ShareInputState=No
EOF
    if [[ $engine == unikey ]]; then
      printf 'InputMethod=%s\n' "$([[ $mode == telex ]] && echo Telex || echo VNI)" \
        >"$XDG_CONFIG_HOME/fcitx5/conf/unikey.conf"
    else
      printf 'InputMethod=%s\n' "$([[ $mode == telex ]] && echo Telex || echo VNI)" \
        >"$XDG_CONFIG_HOME/fcitx5/conf/bamboo.conf"
    fi
    # QUENVALE_FCITX5_VERBOSE=CATEGORIES (e.g. "*=5") makes fcitx5 log what it does.
    fcitx5 --disable=ibusfrontend,notificationitem,kimpanel,classicui \
      ${QUENVALE_FCITX5_VERBOSE:+--verbose="$QUENVALE_FCITX5_VERBOSE"} >"$dir/fcitx5.log" 2>&1 &
    echo $! >>"$dir/pids"
    # Ask the bus who owns the name before calling fcitx5: a call to a name with no
    # owner yet makes the bus start a second fcitx5 (it has a service file), which
    # takes the name and makes ours exit.
    wait_for fcitx5_on_bus || die "fcitx5 did not start ($(tail -n3 "$dir/fcitx5.log"))"
    dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
      org.fcitx.Fcitx.Controller1.State >/dev/null || die "fcitx5 does not answer ($(tail -n3 "$dir/fcitx5.log"))"
    cat <<EOF
DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS
XDG_CONFIG_HOME=$XDG_CONFIG_HOME
XDG_CACHE_HOME=$XDG_CACHE_HOME
XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR
XMODIFIERS=@im=fcitx
GTK_IM_MODULE=fcitx
QT_IM_MODULE=fcitx
QUENVALE_IM_DIR=$dir
EOF
  fi
  trap - ERR
}

[[ $# -ge 1 ]] || usage
case "$1" in
  start)
    [[ $# -eq 4 ]] || usage
    start "$2" "$3" "$4"
    ;;
  stop)
    [[ $# -eq 2 ]] || usage
    stop "$2"
    ;;
  run)
    [[ $# -ge 6 && $5 == -- ]] || usage
    env_lines=$(start "$2" "$3" "$4")
    dir=$(sed -n 's/^QUENVALE_IM_DIR=//p' <<<"$env_lines")
    trap 'stop "$dir"' EXIT
    while IFS= read -r line; do export "${line?}"; done <<<"$env_lines"
    shift 5
    set +e
    "$@"
    status=$?
    set -e
    exit $status
    ;;
  *) usage ;;
esac
