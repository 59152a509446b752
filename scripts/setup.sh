#!/usr/bin/env bash
# Installs the Debian 12 packages Quenvale needs (only when some are
# missing), then configures and builds build/. Quick when nothing changed,
# and a run after one that failed or was cut short carries on from there.
#   scripts/setup.sh [--run] [--build-dir DIR] [TARGET...]
#     --run        only what building and running need, not the test tools
#     --build-dir  the tree to configure and build (default build/)
#     TARGET       build only these (default all)
# The package lists are scripts/packages/run.txt and scripts/packages/test.txt.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

mode=test
build=$root/build
targets=()
while [[ $# -gt 0 ]]; do
  case $1 in
    --run) mode=run; shift ;;
    --build-dir) build=$(realpath -m "$2"); shift 2 ;;
    -*) echo "usage: $0 [--run] [--build-dir DIR] [TARGET...]" >&2; exit 2 ;;
    *) targets+=("$1"); shift ;;
  esac
done

read_list() {  # FILE: the package names, comments and blank lines left out
  sed 's/#.*//' "$1" | tr -s ' \t' '\n\n' | sed '/^$/d'
}

missing_of() {  # PACKAGE...: those dpkg does not list as installed
  declare -A installed=()
  local name state package
  # One query for all: packages dpkg does not know are simply not listed.
  while read -r name state; do
    [[ $state == installed ]] && installed[$name]=1
  done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "$@" 2>/dev/null || true)
  for package in "$@"; do
    [[ -n ${installed[$package]:-} ]] || echo "$package"
  done
}

mapfile -t run_packages < <(read_list "$root/scripts/packages/run.txt")
mapfile -t test_packages < <(read_list "$root/scripts/packages/test.txt")
packages=("${run_packages[@]}")
[[ $mode == test ]] && packages+=("${test_packages[@]}")
mapfile -t missing < <(missing_of "${packages[@]}")

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=()
  if [[ $(id -u) != 0 ]]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install packages" >&2; exit 1; }
    sudo=(sudo)
  fi
  apt_get() {
    # Installs started at the same time take turns: ours through one lock
    # file, any other apt client through dpkg's lock, which apt waits for.
    flock /tmp/apt.lock "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=600 "$@"
  }
  # The package lists' own lock is not waited for: try again a few times.
  for attempt in 1 2 3 4 5 6; do
    apt_get update && break
    ((attempt < 6)) || exit 1
    echo "setup: apt-get update failed; trying again in 10 s" >&2
    sleep 10
  done
  # A run cut short in the middle leaves dpkg half done; finish that first.
  flock /tmp/apt.lock "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive dpkg --configure -a
  apt_get install -y --fix-broken --no-install-recommends "${missing[@]}"
fi

# The tests and benchmarks are built when what they need is installed:
# always for testing, for running only if testing has installed it already.
tests=ON
if [[ $mode == run ]] && [[ -n $(missing_of "${test_packages[@]}") ]]; then
  tests=OFF
fi

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
# Configured every time: it is quick, and it is what picks up after a
# configure that failed (a package was missing) or was cut short. A tree
# made with another generator keeps it.
generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
mkdir -p "$build"
cmake -S "$root" -B "$build" "${generator[@]}" -DQUENVALE_TESTS=$tests -DQUENVALE_BENCH=$tests \
  >"$build/configure.log" 2>&1 || { cat "$build/configure.log" >&2; exit 1; }
target_options=()
((${#targets[@]})) && target_options=(--target "${targets[@]}")
cmake --build "$build" -j"$(nproc)" "${target_options[@]}"
