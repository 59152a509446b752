#!/usr/bin/env bash
# Builds the Debian package of Quenvale and prints its path. The programs are
# built in a tree of their own, build-package/, with Debian's hardening flags
# (dpkg-buildflags, hardening=+all), without the tests and benchmarks; ccache
# makes a build after the first one quick. The packagers' settings
# (QUENVALE_*_URL, QUENVALE_PACKAGE_MAINTAINER) are taken from build/ when it
# is configured, and a -DNAME=VALUE given here overrides them.
#   scripts/package.sh [-DNAME=VALUE...]          build-package/package/quenvale_VERSION_ARCH.deb
#   scripts/package.sh --check [-DNAME=VALUE...]  also install it into a scratch
#                                 root (never into /usr), run the installed
#                                 programs, check the hardening of the binaries
#                                 and validate the desktop entry, the AppStream
#                                 metadata and the package (lintian); fails
#                                 when an installed file still holds a CMake
#                                 placeholder (@NAME@)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build-package
check=0
settings=()
for arg in "$@"; do
  case $arg in
    --check) check=1 ;;
    -D*) settings+=("$arg") ;;
    *) echo "usage: $0 [--check] [-DNAME=VALUE...]" >&2; exit 2 ;;
  esac
done

# The packagers' settings of build/, then those of the command line.
packager=()
if [[ -f $root/build/CMakeCache.txt ]]; then
  while IFS= read -r line; do
    packager+=("-D$line")
  done < <(sed -n 's/^\(QUENVALE_[A-Z_]*_URL\|QUENVALE_PACKAGE_MAINTAINER\|QUENVALE_SCREENSHOT_URL\):[A-Z]*=/\1=/p' \
    "$root/build/CMakeCache.txt")
fi

# Debian's flags as a Debian build gets them: stack protector, _FORTIFY_SOURCE,
# format checks, -z relro -z now (PIE is the compiler's default on Debian).
# dpkg-buildflags maps the source folder to "." from the current folder.
flags() { (cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"); }
mkdir -p "$build"
generator=()
[[ -f $build/CMakeCache.txt ]] || generator=(-G Ninja)
cmake -S "$root" -B "$build" "${generator[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DQUENVALE_TESTS=OFF -DQUENVALE_BENCH=OFF \
  "-DCMAKE_CXX_FLAGS=$(flags CPPFLAGS) $(flags CXXFLAGS)" "-DCMAKE_C_FLAGS=$(flags CPPFLAGS) $(flags CFLAGS)" \
  "-DCMAKE_EXE_LINKER_FLAGS=$(flags LDFLAGS)" "-DCMAKE_SHARED_LINKER_FLAGS=$(flags LDFLAGS)" \
  "${packager[@]}" "${settings[@]}" >"$build/configure.log" 2>&1 ||
  { tail -n 30 "$build/configure.log" >&2; exit 1; }
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$root}
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/package/quenvale_*.deb
(cd "$build" && cpack -G DEB --config CPackConfig.cmake >"$build/package.log" 2>&1) ||
  { tail -n 30 "$build/package.log" >&2; exit 1; }
deb=$(ls "$build"/package/quenvale_*.deb)
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends
((check)) || exit 0

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failed=0
fail() { echo "package: FAILED: $*" >&2; failed=1; }

dpkg-deb -x "$deb" "$scratch"
usr=$scratch/usr
doc=$usr/share/doc/quenvale
id=io.github.quenvale.Quenvale

# Every template filled in: no @NAME@ of a configured variable is left.
"$root/scripts/find-placeholders.sh" "$usr" >"$scratch/placeholders.txt" ||
  fail "CMake placeholders left in installed files: $(cat "$scratch/placeholders.txt")"

# What must be installed, where.
for file in bin/quenvale bin/quenvale-play share/doc/quenvale/huong-dan-su-dung.html share/doc/quenvale/README.md \
  share/doc/quenvale/examples/demo.ini share/doc/quenvale/copyright share/doc/quenvale/changelog.gz \
  share/applications/$id.desktop share/metainfo/$id.metainfo.xml share/mime/packages/$id.xml \
  share/icons/hicolor/scalable/apps/$id.svg share/icons/hicolor/48x48/apps/$id.png \
  share/icons/hicolor/256x256/apps/$id.png share/man/man1/quenvale.1.gz share/man/man1/quenvale-play.1.gz \
  share/man/vi/man1/quenvale.1.gz share/man/vi/man1/quenvale-play.1.gz \
  share/bash-completion/completions/quenvale share/bash-completion/completions/quenvale-play \
  share/gnome-shell/extensions/quenvale@quenvale.github.io/extension.js \
  share/gnome-shell/extensions/quenvale@quenvale.github.io/metadata.json; do
  [[ -e $usr/$file ]] || fail "not installed: /usr/$file"
done
# The pictures the installed guide shows.
grep -o 'src="[^"]*"' "$doc/huong-dan-su-dung.html" | sed 's/^src="//; s/"$//' | while read -r picture; do
  [[ -f $doc/$picture ]] || { echo "package: FAILED: the installed guide misses $picture" >&2; exit 1; }
done || failed=1

# The installed programs run from there.
# --version: the package's version on the first line, then the licence that
# the copyright file names.
grep -q '^License: GPL-3+$' "$doc/copyright" || fail "the copyright file no longer names GPL-3+"
for program in quenvale quenvale-play; do
  version=$("$usr/bin/$program" --version) || fail "$program --version"
  [[ $(head -n 1 <<<"$version") == "$program (Quenvale) $(dpkg-deb --field "$deb" Version)" ]] ||
    fail "$program --version: $version"
  grep -qx 'License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.' <<<"$version" ||
    fail "$program --version has no GPLv3+ line: $version"
done
"$usr/bin/quenvale-play" --help | grep -q -- --dry-run || fail "quenvale-play --help"
(cd "$doc/examples" && "$usr/bin/quenvale-play" --dry-run demo.ini) >"$scratch/dry-run.txt" ||
  fail "dry run of the bundled example"
grep -q '^AU3_ControlClick "Máy tính"' "$scratch/dry-run.txt" || fail "the dry run printed no click: $(head -3 "$scratch/dry-run.txt")"
for page in "$usr"/share/man/man1/*.1.gz "$usr"/share/man/vi/man1/*.1.gz; do
  LC_ALL=C.UTF-8 man --warnings -l "$page" >/dev/null 2>"$scratch/man.txt" && ! [[ -s $scratch/man.txt ]] ||
    fail "man page ${page#"$usr"/}: $(cat "$scratch/man.txt")"
done
# The Vietnamese pages are the Vietnamese ones, the English the English.
LC_ALL=C.UTF-8 man -l "$usr/share/man/vi/man1/quenvale-play.1.gz" 2>/dev/null | grep -q 'TRẠNG THÁI THOÁT' ||
  fail "share/man/vi/man1/quenvale-play.1.gz is not in Vietnamese"

# Hardened as Debian builds it: position-independent, relocations read-only
# and bound at start (RELRO, BIND_NOW), stack protector and fortified calls.
for program in quenvale quenvale-play; do
  # Read whole first: grep -q would end the pipe early, and pipefail count it.
  binary=$usr/bin/$program
  header=$(readelf -hW "$binary") segments=$(readelf -lW "$binary") dynamic=$(readelf -dW "$binary")
  symbols=$(readelf -sW --dyn-syms "$binary")
  grep -q 'Type: *DYN' <<<"$header" || fail "$program is not position-independent"
  grep -q GNU_RELRO <<<"$segments" || fail "$program has no RELRO segment"
  grep -Eq 'BIND_NOW|Flags:.* NOW' <<<"$dynamic" || fail "$program is not linked with -z now"
  grep -q ' __stack_chk_fail' <<<"$symbols" || fail "$program has no stack protector"
  grep -Eq ' __[a-z_]+_chk(@|$)' <<<"$symbols" || fail "$program calls no fortified function"
done
if command -v lintian >/dev/null; then
  tags=$(lintian --tags hardening-no-pie,hardening-no-relro,hardening-no-bindnow,hardening-no-fortify-functions \
    "$deb" 2>/dev/null) || true
  [[ -z $tags ]] || fail "lintian finds the programs not hardened: $tags"
fi

# The script type is told with and without the byte-order mark, and a plain
# .ini file stays text.
if command -v gio >/dev/null && command -v update-mime-database >/dev/null; then
  mkdir -p "$scratch/mime-home/mime/packages" "$scratch/types"
  cp "$usr/share/mime/packages/$id.xml" "$scratch/mime-home/mime/packages/"
  update-mime-database "$scratch/mime-home/mime"
  cp "$doc/examples/demo.ini" "$scratch/types/bom.ini"
  tail -c +4 "$doc/examples/demo.ini" >"$scratch/types/nobom.ini"
  printf '[section]\nkey=1\n' >"$scratch/types/plain.ini"
  for pair in bom.ini:application/x-quenvale-script nobom.ini:application/x-quenvale-script plain.ini:text/plain; do
    type=$(XDG_DATA_HOME=$scratch/mime-home gio info -a standard::content-type "$scratch/types/${pair%%:*}" |
      sed -n 's/^ *standard::content-type: //p')
    [[ $type == "${pair#*:}" ]] || fail "${pair%%:*} is seen as $type, not ${pair#*:}"
  done
else
  echo "package: gio or update-mime-database is not installed; the MIME type was not tried"
fi

# The desktop's own validators.
desktop-file-validate "$usr/share/applications/$id.desktop" || fail "desktop-file-validate"
# Docks and task bars tie the window to its entry by the window's class,
# which Qt takes from the application name.
grep -qx 'StartupWMClass=Quenvale' "$usr/share/applications/$id.desktop" ||
  fail "the desktop entry has no StartupWMClass=Quenvale"
appstreamcli validate --no-net "$usr/share/metainfo/$id.metainfo.xml" || fail "appstreamcli validate"
if command -v lintian >/dev/null; then
  lintian --fail-on error --suppress-tags-from-file /dev/null "$deb" || fail "lintian"
else
  echo "package: lintian is not installed; skipped"
fi
((failed == 0)) && echo "package: installed into a scratch root and checked"
exit "$failed"
