#!/usr/bin/env bash
# Proves that the package lists are complete: makes a fresh minimal Debian 12
# root (debootstrap --variant=minbase), copies a clone of this repository in
# and runs the README's two commands there as a new user would, as root:
#   fresh      scripts/run.sh until the window is up and its screenshot taken,
#              then scripts/test.sh
#   interrupted  in a second fresh root, each command cut short first:
#              scripts/run.sh killed (SIGKILL) while dpkg unpacks, then run
#              again; scripts/test.sh interrupted (SIGINT, as Ctrl+C) while it
#              compiles, then run again
# Run it before every release. Needs root, debootstrap and the network; takes
# long (a full build and test run per root, without ccache).
#   scripts/check-fresh-root.sh [--only fresh|interrupted] [--keep] [--out DIR] [--ref REF]
# Logs, screenshots and a summary go to DIR (default /var/tmp/quenvale-fresh-root.DATE).
# MIRROR (default: the host's first Debian mirror) picks the mirror.
set -euo pipefail
source_repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

scenarios=(fresh interrupted)
keep=0
out=/var/tmp/quenvale-fresh-root.$(date +%Y%m%d-%H%M%S)
ref=HEAD
while [[ $# -gt 0 ]]; do
  case $1 in
    --only) scenarios=("$2"); shift 2 ;;
    --keep) keep=1; shift ;;
    --out) out=$2; shift 2 ;;
    --ref) ref=$2; shift 2 ;;
    *) echo "usage: $0 [--only fresh|interrupted] [--keep] [--out DIR] [--ref REF]" >&2; exit 2 ;;
  esac
done
[[ $(id -u) == 0 ]] || { echo "$0: needs root (debootstrap, chroot, mounts)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "$0: install debootstrap first" >&2; exit 1; }

if [[ -z ${MIRROR:-} ]]; then
  MIRROR=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\/debian\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null |
    head -n1)
  MIRROR=${MIRROR:-http://deb.debian.org/debian}
fi
mkdir -p "$out"
summary=$out/summary.txt
: >"$summary"
say() { echo "$(date +%H:%M:%S) $*" | tee -a "$summary"; }
commit=$(git -C "$source_repo" rev-parse --short "$ref")
say "commit $commit, mirror $MIRROR, logs in $out"

mounted=()
current_root=
unmount_all() {
  local i
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null || true
  done
  mounted=()
}
kill_inside() {  # ROOT: every process whose root is ROOT, that is every one this script started in it
  local root=$1 proc pids=()
  for proc in /proc/[0-9]*; do
    [[ $(readlink "$proc/root" 2>/dev/null) == "$root" ]] && pids+=("${proc#/proc/}")
  done
  ((${#pids[@]})) && kill -KILL "${pids[@]}" 2>/dev/null
  return 0
}
cleanup() {
  if [[ -n $current_root ]]; then
    kill_inside "$current_root"
    sleep 1
    unmount_all
    ((keep)) || rm -rf --one-file-system "$current_root"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

make_root() {  # ROOT LOG
  local root=$1 log=$2 start=$SECONDS
  debootstrap --variant=minbase bookworm "$root" "$MIRROR" >"$log" 2>&1 ||
    { tail -n 20 "$log"; return 1; }
  # As a Debian 12 installation has them: updates and security too.
  local security=${MIRROR%/debian}/debian-security
  cat >"$root/etc/apt/sources.list" <<EOS
deb $MIRROR bookworm main
deb $MIRROR bookworm-updates main
deb $security bookworm-security main
EOS
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  # The mirror's own rules (a snapshot's dates), if the host has any.
  for conf in /etc/apt/apt.conf.d/*; do
    grep -q 'Check-Valid-Until' "$conf" 2>/dev/null && cp "$conf" "$root/etc/apt/apt.conf.d/"
  done
  git clone -q --no-hardlinks "$source_repo" "$root/root/quenvale"
  git -C "$root/root/quenvale" checkout -q "$(git -C "$source_repo" rev-parse "$ref")"
  local dir
  for dir in proc sys dev dev/pts dev/shm; do
    mkdir -p "$root/$dir"
    case $dir in
      proc) mount -t proc proc "$root/proc" ;;
      sys) mount -t sysfs sysfs "$root/sys" ;;
      dev/pts) mount --bind /dev/pts "$root/dev/pts" ;;
      dev/shm) mount -t tmpfs -o mode=1777 shm "$root/dev/shm" ;;
      dev) mount --bind /dev "$root/dev" ;;
    esac
    mounted+=("$root/$dir")
  done
  say "  root made in $((SECONDS - start)) s ($(du -sh --one-file-system "$root" | cut -f1))"
}

# Starts COMMAND in the root, in a session of its own, output to LOG; its pid
# (the session's id too) goes to inside_pid.
inside_pid=
start_inside() {  # ROOT LOG COMMAND
  local root=$1 log=$2
  shift 2
  setsid chroot "$root" /usr/bin/env -i HOME=/root TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    bash -c 'cd /root/quenvale && exec "$@"' bash "$@" >"$log" 2>&1 </dev/null &
  inside_pid=$!
}

wait_for() {  # PID LOG PATTERN TIMEOUT: 0 once LOG matches, 1 if PID ended first, 2 on timeout
  local pid=$1 log=$2 pattern=$3 limit=$4 start=$SECONDS
  while ((SECONDS - start < limit)); do
    grep -qE "$pattern" "$log" 2>/dev/null && return 0
    kill -0 "$pid" 2>/dev/null || { grep -qE "$pattern" "$log" 2>/dev/null && return 0; return 1; }
    sleep 2
  done
  return 2
}

stop_group() {  # PID SIGNAL: the command's whole session, then waits for it
  local pid=$1 signal=$2
  kill -"$signal" -- -"$pid" 2>/dev/null || true
  for _ in $(seq 1 60); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 1
  done
  kill -KILL -- -"$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
}

# run.sh until it says where the screenshot is; the screenshot is kept.
run_program() {  # ROOT NAME
  local root=$1 name=$2 log=$out/$2.log start=$SECONDS pid status=0
  start_inside "$root" "$log" scripts/run.sh
  pid=$inside_pid
  wait_for "$pid" "$log" '^Screenshot: ' 7200 || status=$?
  stop_group "$pid" TERM
  if ((status == 0)); then
    cp "$root/root/quenvale/build/run/screenshot.png" "$out/$name.png"
    say "  ok      $name: the window is up after $((SECONDS - start)) s, screenshot $out/$name.png"
  else
    say "  FAILED  $name after $((SECONDS - start)) s (see $log)"
    tail -n 20 "$log" | sed 's/^/    /'
  fi
  return "$status"
}

run_tests() {  # ROOT NAME
  local root=$1 name=$2 log=$out/$2.log start=$SECONDS pid status=0
  start_inside "$root" "$log" scripts/test.sh
  pid=$inside_pid
  wait "$pid" || status=$?
  if ((status == 0)); then
    say "  ok      $name: test.sh passed in $((SECONDS - start)) s"
  else
    say "  FAILED  $name: test.sh ended with $status after $((SECONDS - start)) s (see $log)"
  fi
  sed -n '/^==> summary/,$p' "$log" | sed 's/^/    /' | tee -a "$summary"
  return "$status"
}

interrupt() {  # ROOT NAME SIGNAL PATTERN COMMAND: starts COMMAND, stops it once its log matches PATTERN
  local root=$1 name=$2 signal=$3 pattern=$4 log=$out/$2.log start=$SECONDS pid
  shift 4
  start_inside "$root" "$log" "$@"
  pid=$inside_pid
  if wait_for "$pid" "$log" "$pattern" 7200; then
    stop_group "$pid" "$signal"
    say "  $name: $* stopped with SIG$signal after $((SECONDS - start)) s at: $(grep -E "$pattern" "$log" | tail -n1)"
  else
    stop_group "$pid" KILL
    say "  $name: $* ended before '$pattern' showed; not an interruption (see $log)"
    return 1
  fi
}

failed=0
for scenario in "${scenarios[@]}"; do
  current_root=$(mktemp -d /var/tmp/quenvale-root.XXXXXX)
  chmod 755 "$current_root"  # its / : other users (the tests act as nobody) must get through
  say "scenario $scenario in $current_root"
  scenario_start=$SECONDS
  make_root "$current_root" "$out/$scenario-debootstrap.log" || { failed=1; cleanup; current_root=; continue; }
  case $scenario in
    fresh)
      run_program "$current_root" fresh-run || failed=1
      run_tests "$current_root" fresh-test || failed=1
      ;;
    interrupted)
      interrupt "$current_root" interrupted-run-1 KILL '^Unpacking ' scripts/run.sh || failed=1
      run_program "$current_root" interrupted-run-2 || failed=1
      interrupt "$current_root" interrupted-test-1 INT 'Building CXX' scripts/test.sh || failed=1
      run_tests "$current_root" interrupted-test-2 || failed=1
      ;;
    *) say "  unknown scenario $scenario"; failed=1 ;;
  esac
  say "scenario $scenario took $((SECONDS - scenario_start)) s"
  cleanup
  current_root=
done
((failed)) && say "SOME STEPS FAILED" || say "all passed"
exit "$failed"
