#!/usr/bin/env bash
# The scripts under scripts/, run as a user runs them; every case_* function
# is one test.
#   scripts_test.sh SOURCE_DIR WORK_DIR CASE
set -u
source_dir=$1
work=$2
fail() { echo "FAIL: $*" >&2; exit 1; }

# A placeholder left in an installed file is found, in plain and gzip'd
# files alike; a filled-in tree passes.
case_placeholders() {
  local tree=$work/placeholders
  rm -rf "$tree"
  mkdir -p "$tree/share/doc" "$tree/share/man"
  echo '<title>Hướng dẫn sử dụng @VERSION@</title>' >"$tree/share/doc/guide.html"
  echo '.TH QUENVALE 1 "@QUENVALE_RELEASE_DATE@"' | gzip -9n >"$tree/share/man/quenvale.1.gz"
  echo 'Maintainer: a@b.invalid, @unknown@' >"$tree/share/doc/copyright"
  local out
  out=$(bash "$source_dir/scripts/find-placeholders.sh" "$tree") && fail "a tree with placeholders passed"
  [[ $out == *"share/doc/guide.html: @VERSION@"* ]] || fail "the guide's placeholder was not named: $out"
  [[ $out == *"share/man/quenvale.1.gz: @QUENVALE_RELEASE_DATE@"* ]] || fail "the gzip'd page was not read: $out"
  [[ $out != *copyright* ]] || fail "a name no template uses was taken for a placeholder: $out"
  rm "$tree/share/doc/guide.html" "$tree/share/man/quenvale.1.gz"
  bash "$source_dir/scripts/find-placeholders.sh" "$tree" || fail "a clean tree failed"
}

# A configure that failed (a package that was missing then) leaves a cache
# behind; the next run configures again and builds.
case_setup_recovers_after_failed_configure() {
  local build=$work/setup-recovery marker=$work/setup-recovery.missing toolchain=$work/setup-recovery.cmake
  rm -rf "$build"
  touch "$marker"
  cat >"$toolchain" <<EOS
if(EXISTS "$marker")
  message(FATAL_ERROR "a package is missing")
endif()
EOS
  export CMAKE_TOOLCHAIN_FILE=$toolchain
  bash "$source_dir/scripts/setup.sh" --run --build-dir "$build" quenvale_guide >"$work/setup-1.log" 2>&1 &&
    fail "the first run did not fail"
  [[ -f $build/CMakeCache.txt ]] || fail "the failed configure left no cache; the case shows nothing"
  rm "$marker"
  bash "$source_dir/scripts/setup.sh" --run --build-dir "$build" quenvale_guide >"$work/setup-2.log" 2>&1 ||
    fail "the second run did not recover: $(tail -n 20 "$work/setup-2.log")"
  [[ -f $build/build.ninja ]] || fail "no build.ninja after the second run"
  ls "$build"/src/share/doc/quenvale/huong-dan-su-dung.html >/dev/null || fail "the guide was not built"
  rm -rf "$build"
}

# The wrappers' options: what each one takes, and the command left as given.
case_wrapper_options() {
  local takes args want got
  while IFS='|' read -r takes args want; do
    got=$(
      size=default wm=1
      source "$source_dir/scripts/wrapper-options.sh"
      eval "set -- $args"
      wrapper_options "$takes" "$@" 2>/dev/null
      shift "$wrapper_used"
      printf '%s %s' "$size" "$wm"
      printf ' <%s>' "$@"
    )
    got="$got status $?"
    [[ $got == "$want" ]] || fail "wrapper_options \"$takes\" $args: got '$got', want '$want'"
  done <<'EOS'
--size|--size 800x600 -- bash -c 'echo "$1"' x 'a b'|800x600 1 <bash> <-c> <echo "$1"> <x> <a b> status 0
--size|--size 800x600 bash|800x600 1 <bash> status 0
--size|bash --size 9x9|default 1 <bash> <--size> <9x9> status 0
--size|-- --size 9x9|default 1 <--size> <9x9> status 0
--size|-- ''|default 1 <> status 0
--no-wm --size|--no-wm --size 640x480 true|640x480 0 <true> status 0
--size|--no-wm true| status 2
--size|--size| status 2
--size|--size true| status 2
--size|--size 800 true| status 2
--size|--bogus true| status 2
--size|| status 2
--size|--size 800x600 --| status 2
EOS
  # Through a real wrapper: the words arrive as given, the size is the display's.
  if command -v Xvfb >/dev/null; then
    got=$(bash "$source_dir/scripts/with-display.sh" --no-wm --size 640x480 -- \
      bash -c 'xdpyinfo | grep -o "dimensions: *[0-9x]*" | tr -s " "; printf "<%s>" "$@"' x 'a  b' '' '$HOME')
    [[ $got == $'dimensions: 640x480\n<a  b><><$HOME>' ]] || fail "with-display.sh gave: $got"
  fi
}

mkdir -p "$work"
"case_$3"
