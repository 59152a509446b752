#!/usr/bin/env bash
# Runs a command beside a fresh headless GNOME compositor (mutter) in a D-Bus
# session of its own, with PipeWire (the screen-cast streams of mutter's
# remote-desktop service need it), then takes it all down again. Several of
# these can run side by side.
#   scripts/with-mutter.sh [--size WxH] [--shell] COMMAND [ARGS...]
# With --shell the compositor is GNOME Shell (gnome-shell, mutter inside)
# with Quenvale's Shell extension enabled, from this tree; it gets a home,
# settings and a system bus of its own (GNOME Shell needs one; an empty one
# does), and the command QUENVALE_GNOME_SHELL=1 and QUENVALE_SHELL_CONFIG (the
# Shell's XDG_CONFIG_HOME: its settings, keyfile backend, and IBus's address).
# The command gets WAYLAND_DISPLAY, DBUS_SESSION_BUS_ADDRESS, a private
# XDG_RUNTIME_DIR, XDG_CURRENT_DESKTOP=GNOME, QUENVALE_MUTTER_PID (to take mutter
# away) and no DISPLAY.
set -euo pipefail

size=1280x800
shell=
if [[ ${1:-} != --inside ]]; then
  source "$(dirname "$0")/wrapper-options.sh"
  wrapper_options "--size --shell" "$@"
  shift "$wrapper_used"
  for program in ${shell:+gnome-shell dbus-daemon} mutter dbus-run-session pipewire wireplumber; do
    command -v "$program" >/dev/null || { echo "$0: $program is not installed (run scripts/setup.sh)" >&2; exit 1; }
  done
  exec dbus-run-session -- "$0" --inside "$size" "$shell" "$@" 2> >(grep -v 'Failed to set fd limit' >&2)
fi
shift
size=$1
shell=$2
shift 2

work=$(mktemp -d /tmp/quenvale-mutter.XXXXXX)
export XDG_RUNTIME_DIR=$work/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
export HOME=${HOME:-$work}
export XDG_CURRENT_DESKTOP=GNOME
unset DISPLAY WAYLAND_SOCKET WAYLAND_DISPLAY

pids=()
# mutter 43 headless can spin on SIGTERM with a remote-desktop session open:
# what has not ended 3 s after it is killed outright.
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for _ in $(seq 60); do
    local alive=
    for pid in "${pids[@]}"; do
      # An ended child stays a zombie until waited for: not alive.
      [[ $(sed 's/.*) //' "/proc/$pid/stat" 2>/dev/null | cut -c1) == [^Z] ]] && alive=1
    done
    [[ -n $alive ]] || break
    sleep 0.05
  done
  for pid in "${pids[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

pipewire >"$work/pipewire.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do [[ -S $XDG_RUNTIME_DIR/pipewire-0 ]] && break; sleep 0.05; done
wireplumber >"$work/wireplumber.log" 2>&1 &
pids+=($!)
start_compositor=(mutter --headless --wayland --no-x11 --virtual-monitor "$size")
if [[ -n $shell ]]; then
  # The extension as the package installs it (a system one), enabled in a
  # settings file of the shell's own; the user's settings stay untouched.
  uuid=quenvale@quenvale.github.io
  mkdir -p "$work/share/gnome-shell/extensions" "$work/home/.config/glib-2.0/settings"
  ln -s "$(cd "$(dirname "$0")/.." && pwd)/gnome-shell-extension/$uuid" "$work/share/gnome-shell/extensions/$uuid"
  printf '[org/gnome/shell]\nenabled-extensions=[%s]\ndisable-user-extensions=false\n' "'$uuid'" \
    >"$work/home/.config/glib-2.0/settings/keyfile"
  dbus-daemon --session --nofork --address="unix:path=$work/system_bus" >"$work/system_bus.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 100); do [[ -S $work/system_bus ]] && break; sleep 0.05; done
  start_compositor=(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" GSETTINGS_BACKEND=keyfile
    XDG_DATA_DIRS="$work/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}"
    DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/system_bus" gnome-shell --headless --wayland --no-x11
    --virtual-monitor "$size")
fi
"${start_compositor[@]}" >"$work/mutter.log" 2>&1 &
mutter_pid=$!
pids=("$mutter_pid" "${pids[@]}")

ready=
for _ in $(seq 1 400); do
  if [[ -S $XDG_RUNTIME_DIR/wayland-0 ]] &&
    dbus-send --session --print-reply --dest=org.gnome.Mutter.RemoteDesktop /org/gnome/Mutter/RemoteDesktop \
      org.freedesktop.DBus.Properties.Get string:org.gnome.Mutter.RemoteDesktop string:Version >/dev/null 2>&1 &&
    { [[ -z $shell ]] || dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.GetNameOwner string:io.github.quenvale.Quenvale.Shell >/dev/null 2>&1; }; then
    ready=1
    break
  fi
  kill -0 "$mutter_pid" 2>/dev/null || break
  sleep 0.05
done
[[ -n $ready ]] || { echo "$0: ${shell:+gnome-shell}${shell:-mutter} failed to start:" >&2; cat "$work/mutter.log" >&2; exit 1; }
[[ -z $shell ]] || export QUENVALE_GNOME_SHELL=1 QUENVALE_SHELL_CONFIG=$work/home/.config

export WAYLAND_DISPLAY=wayland-0
export QUENVALE_MUTTER_LOG=$work/mutter.log QUENVALE_MUTTER_PID=$mutter_pid
set +e
"$@"
status=$?
set -e
exit $status
