#!/usr/bin/env bash
# The command line of the window program.
#   quenvale_test.sh PROGRAM help       (no display needed)
#   quenvale_test.sh PROGRAM usage      (on a display: Qt's options are read first)
set -u
program=$1
fail() { echo "FAIL: $*" >&2; exit 1; }
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

case $2 in
  help)
    env -u DISPLAY "$program" --help >"$out" 2>"$err" || fail "--help exited $?"
    [[ ! -s $err ]] || fail "stderr: $(cat "$err")"
    grep -q '^Usage: quenvale \[OPTION\]\.\.\. \[FILE\]\.\.\.$' "$out" || fail "no usage line"
    for option in --config-dir --help --version; do
      grep -q -- "^ .*$option" "$out" || fail "help does not explain $option"
    done
    env -u DISPLAY "$program" --version >"$out" 2>"$err" || fail "--version exited $?"
    [[ "$(cat "$out")" == "quenvale (Quenvale) 2.6.0.2" ]] || fail "version: $(cat "$out")"
    ;;
  usage)
    "$program" --frobnicate >"$out" 2>"$err"
    status=$?
    [[ $status == 2 ]] || fail "exit status $status"
    # Qt may say something of its own first.
    grep -qx "quenvale: unrecognized option '--frobnicate'" "$err" || fail "stderr: $(cat "$err")"
    grep -q "^Try 'quenvale --help' for more information.$" "$err" || fail "no pointer to --help"
    "$program" --config-dir >"$out" 2>"$err"
    [[ $? == 2 ]] || fail "--config-dir without a folder"
    ;;
esac
