#!/usr/bin/env bash
# Runs a command beside a fresh headless sway (a wlroots Wayland compositor),
# then takes it down again. sway refuses to run as root: as root it runs as
# the user quenvale-test (made once), with a runtime folder of its own; the
# command itself runs as the caller and reaches sway by the socket's full path.
# Several of these can run side by side.
#   scripts/with-sway.sh [--size WxH] COMMAND [ARGS...]
# The command gets WAYLAND_DISPLAY (an absolute path), SWAYSOCK, a private
# XDG_RUNTIME_DIR, QUENVALE_SWAY_PID (to take sway away) and no DISPLAY.
set -euo pipefail

size=1280x800
source "$(dirname "$0")/wrapper-options.sh"
wrapper_options "--size" "$@"
shift "$wrapper_used"
command -v sway >/dev/null || { echo "$0: sway is not installed (run scripts/setup.sh)" >&2; exit 1; }

user=quenvale-test
as_user=()
if [[ $(id -u) == 0 ]]; then
  if ! id "$user" >/dev/null 2>&1; then
    useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" 2>/dev/null ||
      id "$user" >/dev/null 2>&1 || { echo "$0: cannot create the user $user" >&2; exit 1; }
  fi
  as_user=(setpriv --reuid="$user" --regid="$user" --init-groups --reset-env --)
fi

work=$(mktemp -d /tmp/quenvale-sway.XXXXXX)
chmod 755 "$work"
runtime=$work/runtime   # sway's
mkdir -m 700 "$runtime"
client_runtime=$work/client  # the command's own
mkdir -m 700 "$client_runtime"
[[ ${#as_user[@]} -eq 0 ]] || chown "$user:" "$runtime"

cat >"$work/config" <<EOF
xwayland disable
output * resolution $size position 0 0 bg #3a6ea5 solid_color
default_border normal 2
focus_follows_mouse no
EOF
chmod 644 "$work/config"

sway_pid=
cleanup() {
  if [[ -n $sway_pid ]]; then
    kill "$sway_pid" 2>/dev/null || true
    wait "$sway_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

"${as_user[@]}" env HOME="$work" XDG_RUNTIME_DIR="$runtime" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
  WLR_RENDERER=pixman PATH="$PATH" sway --config "$work/config" >"$work/sway.log" 2>&1 &
sway_pid=$!

socket= ipc=
for _ in $(seq 1 200); do
  socket=$(find "$runtime" -maxdepth 1 -name 'wayland-*' -type s 2>/dev/null | head -n1)
  ipc=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*.sock' -type s 2>/dev/null | head -n1)
  [[ -n $socket && -n $ipc ]] && break
  kill -0 "$sway_pid" 2>/dev/null || { echo "$0: sway failed to start:" >&2; cat "$work/sway.log" >&2; exit 1; }
  sleep 0.05
done
[[ -n $socket && -n $ipc ]] || { echo "$0: sway gave no socket" >&2; cat "$work/sway.log" >&2; exit 1; }
# The caller's programs reach sway's sockets through its private folder.
[[ ${#as_user[@]} -eq 0 ]] || chmod 711 "$runtime"

export WAYLAND_DISPLAY=$socket SWAYSOCK=$ipc XDG_RUNTIME_DIR=$client_runtime
export QUENVALE_SWAY_LOG=$work/sway.log QUENVALE_SWAY_PID=$sway_pid
unset DISPLAY WAYLAND_SOCKET
set +e
"$@"
status=$?
set -e
exit $status
