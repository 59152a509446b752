#!/usr/bin/env bash
# Builds the Debian package of Quenvale from build/ and prints its path.
#   scripts/package.sh            build/package/quenvale_VERSION_ARCH.deb
#   scripts/package.sh --check    also install it into a scratch root (never
#                                 into /usr), run the installed programs and
#                                 validate the desktop entry, the AppStream
#                                 metadata and the package (lintian); fails
#                                 when an installed file still holds a CMake
#                                 placeholder (@NAME@)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
check=0
[[ ${1:-} == --check ]] && check=1

[[ -f $build/CMakeCache.txt ]] || { echo "package: configure build/ first (scripts/setup.sh)" >&2; exit 1; }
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
  share/icons/hicolor/256x256/apps/$id.png share/man/man1/quenvale.1.gz share/man/man1/quenvale-play.1.gz; do
  [[ -e $usr/$file ]] || fail "not installed: /usr/$file"
done
# The pictures the installed guide shows.
grep -o 'src="[^"]*"' "$doc/huong-dan-su-dung.html" | sed 's/^src="//; s/"$//' | while read -r picture; do
  [[ -f $doc/$picture ]] || { echo "package: FAILED: the installed guide misses $picture" >&2; exit 1; }
done || failed=1

# The installed programs run from there.
version=$("$usr/bin/quenvale-play" --version) || fail "quenvale-play --version"
[[ $version == "quenvale-play (Quenvale) $(dpkg-deb --field "$deb" Version)" ]] || fail "version: $version"
"$usr/bin/quenvale" --version >/dev/null || fail "quenvale --version"
"$usr/bin/quenvale-play" --help | grep -q -- --dry-run || fail "quenvale-play --help"
(cd "$doc/examples" && "$usr/bin/quenvale-play" --dry-run demo.ini) >"$scratch/dry-run.txt" ||
  fail "dry run of the bundled example"
grep -q '^AU3_ControlClick "Máy tính"' "$scratch/dry-run.txt" || fail "the dry run printed no click: $(head -3 "$scratch/dry-run.txt")"
man --warnings -l "$usr/share/man/man1/quenvale-play.1.gz" >/dev/null 2>"$scratch/man.txt" && ! [[ -s $scratch/man.txt ]] ||
  fail "man page: $(cat "$scratch/man.txt")"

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
