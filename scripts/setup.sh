#!/usr/bin/env bash
# Installs the Debian 12 packages Quenvale needs (only when some are
# missing), then configures and builds build/. Quick when nothing changed.
#   scripts/setup.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

packages=(
  build-essential cmake ninja-build ccache clang libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libqt6svg6 qt6-qpa-plugins
  libx11-dev libxtst-dev libxi-dev libxext-dev libxfixes-dev libgl-dev
  libxkbcommon-dev
  xvfb openbox xdotool x11-utils x11-apps x11-xkb-utils imagemagick xauth
  xdg-utils xclip cmark-gfm librsvg2-bin
  dpkg-dev file lintian desktop-file-utils appstream man-db
  # Programs the typing tests type into (a terminal, a GTK 3 entry), and xte for the benchmark.
  xterm zenity xautomation
  # The Wayland backend, and the headless sway its tests run on with native clients
  # (foot, a GTK 4 text view, Qt on Wayland); wtype for the benchmark.
  libwayland-dev wayland-protocols nlohmann-json3-dev
  sway foot qt6-wayland gir1.2-gtk-4.0 python3-gi wtype
)

# One query for all: packages dpkg does not know are simply not listed.
declare -A installed=()
while read -r name state; do
  [[ $state == installed ]] && installed[$name]=1
done < <(dpkg-query -W -f='${Package} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for package in "${packages[@]}"; do
  [[ -n ${installed[$package]:-} ]] || missing+=("$package")
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  sudo=()
  if [[ $(id -u) != 0 ]]; then
    command -v sudo >/dev/null || { echo "setup: need root or sudo to install packages" >&2; exit 1; }
    sudo=(sudo)
  fi
  "${sudo[@]}" apt-get update
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
if [[ ! -f $root/build/CMakeCache.txt ]]; then
  cmake -S "$root" -B "$root/build" -G Ninja
fi
cmake --build "$root/build" -j"$(nproc)"
