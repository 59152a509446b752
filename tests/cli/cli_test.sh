#!/usr/bin/env bash
# One case of the command-line player against the fixtures in tests/data.
#   cli_test.sh PROGRAM DATA_DIR CASE
# Every function named case_* is a ctest entry (see CMakeLists.txt).
set -u
program=$1
data=$2/scripts
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The player speaks the locale's language (Vietnamese unless it names
# English): the cases check its English texts, and
# case_messages_follow_the_locale the choice.
unset LANGUAGE LC_ALL
{ export LC_MESSAGES=en_US.UTF-8; } 2>/dev/null  # not a locale of the machine: bash would say so

fail() { echo "FAIL: $*" >&2; exit 1; }
source "$(dirname "$0")/private_display.sh"
run() {
  "$program" "$@" >"$work/out" 2>"$work/err"
  status=$?
}
expect_status() { [[ $status == "$1" ]] || fail "exit status $status, expected $1; stderr: $(cat "$work/err")"; }
expect_out_file() {
  cmp -s "$work/out" "$1" || { diff -u "$1" "$work/out" | head -40 >&2; fail "output differs from $1"; }
}
expect_out_empty() { [[ ! -s $work/out ]] || fail "unexpected output: $(head -c 300 "$work/out")"; }
expect_err() { [[ "$(cat "$work/err")" == "$1" ]] || fail "stderr '$(cat "$work/err")', expected '$1'"; }
expect_usage_error() {
  expect_status 2
  expect_out_empty
  [[ "$(head -n1 "$work/err")" == "quenvale-play: $1" ]] || fail "first stderr line '$(head -n1 "$work/err")'"
  [[ "$(sed -n 2p "$work/err")" == "Try 'quenvale-play --help' for more information." ]] || fail "no pointer to --help"
}

case_list_every_kind() {
  run --list "$data/every_kind.ini"
  expect_status 0; expect_out_file "$data/every_kind.jsonl"; expect_err ""
}
case_list_without_bom_with_lf() {
  run --list "$data/every_kind_lf.ini"
  expect_status 0; expect_out_file "$data/every_kind.jsonl"
}
case_list_multiline_fields() {
  run --list "$data/multiline.ini"
  expect_status 0; expect_out_file "$data/multiline.jsonl"
}
case_list_keeps_short_lines() {
  run --list "$data/short_line.ini"
  expect_status 0; expect_out_file "$data/short_line.jsonl"
}
case_list_empty_script() {
  printf '\xef\xbb\xbf' >"$work/empty.ini"
  run --list "$work/empty.ini"
  expect_status 0; expect_out_empty
}
case_save_as_writes_the_standard_layout() {
  run --save-as "$work/out.ini" "$data/every_kind_lf.ini"
  expect_status 0; expect_out_empty; expect_err ""
  cmp "$work/out.ini" "$data/every_kind.ini" || fail "saved file differs"
  run --save-as "$work/multi.ini" -- "$data/multiline.ini"
  expect_status 0
  cmp "$work/multi.ini" "$data/multiline.ini" || fail "saved multi-line file differs"
}
case_save_as_short_line_changes_nothing() {
  printf 'previous content\r\n' >"$work/out.ini"
  run --save-as "$work/out.ini" "$data/short_line.ini"
  expect_status 1; expect_out_empty
  expect_err "quenvale-play: List index out of bounds (2)"
  [[ "$(cat "$work/out.ini")" == $'previous content\r' ]] || fail "target changed"
  [[ $(ls -A "$work" | wc -l) == 3 ]] || fail "stray files: $(ls -A "$work")"
}
case_save_as_into_missing_folder() {
  run --save-as "$work/no/out.ini" "$data/every_kind.ini"
  expect_status 1
  expect_err "quenvale-play: Cannot create file \"$work/no/out.ini\". No such file or directory"
}
case_save_as_never_replaces_what_is_not_a_file() {
  mkfifo "$work/fifo"
  run --save-as "$work/fifo" "$data/every_kind.ini"
  expect_status 1
  expect_err "quenvale-play: Cannot create file \"$work/fifo\". No program is reading this FIFO"
  [[ -p $work/fifo ]] || fail "the FIFO was replaced"
  ln -s loop2 "$work/loop"
  ln -s loop "$work/loop2"
  run --save-as "$work/loop" "$data/every_kind.ini"
  expect_status 1
  expect_err "quenvale-play: Cannot create file \"$work/loop\". Too many levels of symbolic links"
  [[ -L $work/loop ]] || fail "the link was replaced"
  # A private null device (root only): written through, still a device.
  if mknod "$work/null" c 1 3 2>/dev/null; then
    run --save-as "$work/null" "$data/every_kind.ini"
    expect_status 0
    [[ -c $work/null ]] || fail "the device was replaced"
  fi
  run --list "$work/fifo"
  expect_status 1
  expect_err "quenvale-play: Cannot open file \"$work/fifo\". Not a regular file"
}
case_not_utf8() {
  run --list "$data/not_utf8.ini"
  expect_status 1; expect_out_empty
  expect_err "quenvale-play: No mapping for the Unicode character exists in the target multi-byte code page"
  printf 'keep' >"$work/out.ini"
  run --save-as "$work/out.ini" "$data/not_utf8.ini"
  expect_status 1
  [[ "$(cat "$work/out.ini")" == keep ]] || fail "target changed"
}
case_missing_file() {
  run --list "$work/missing.ini"
  expect_status 1; expect_out_empty
  expect_err "quenvale-play: Cannot open file \"$work/missing.ini\". No such file or directory"
}
case_directory() {
  run --list "$work"
  expect_status 1
  expect_err "quenvale-play: Cannot open file \"$work\". Is a directory"
}
case_usage_errors() {
  run; expect_usage_error "no script file given"
  run --list; expect_usage_error "no script file given"
  run --list a.ini b.ini; expect_usage_error "more than one script file given"
  run --frobnicate a.ini; expect_usage_error "unknown option --frobnicate"
  run --save-as; expect_usage_error "option --save-as needs a file name"
  run --list --save-as out.ini a.ini; expect_usage_error "option --save-as conflicts with an earlier mode"
}
case_help_and_version() {
  run --help
  expect_status 0; expect_err ""
  grep -q '^Usage: quenvale-play \[OPTION\]\.\.\. SCRIPT$' "$work/out" || fail "no usage on stdout"
  # Every option is explained.
  for option in --repeat --forever --interval --lines --dry-run --list --save-as --help --version; do
    grep -q -- "^ .*$option" "$work/out" || fail "help does not explain $option"
  done
  run --version
  expect_status 0; expect_err ""
  [[ "$(head -n 1 "$work/out")" == "quenvale-play (Quenvale) 2.6.0.2" ]] || fail "version: $(cat "$work/out")"
  grep -qx 'License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.' "$work/out" ||
    fail "no licence line in --version: $(cat "$work/out")"
  run --version --list a.ini; expect_usage_error "option --list conflicts with an earlier mode"
}
case_messages_follow_the_locale() {
  # LANGUAGE LC_ALL LC_MESSAGES LANG (- unset) => the language
  local row language
  for row in "- - - - vi" "- - - C.UTF-8 vi" "- - - de_DE.UTF-8 vi" "- - - en_GB.UTF-8 en" \
    "en - - C vi" "en:vi - vi_VN.UTF-8 - en" "- vi_VN.UTF-8 en_US.UTF-8 - vi"; do
    read -r -a values <<<"$row"
    language=${values[4]}
    local names=(LANGUAGE LC_ALL LC_MESSAGES LANG) unset=() set=() i
    for i in 0 1 2 3; do
      [[ ${values[i]} == - ]] && unset+=(-u "${names[i]}") || set+=("${names[i]}=${values[i]}")
    done
    local settings=("${unset[@]}" "${set[@]}")
    env "${settings[@]}" "$program" --help >"$work/out" 2>"$work/err"
    env "${settings[@]}" "$program" --lines 0-1 a.ini >"$work/usage" 2>&1
    env "${settings[@]}" "$program" --dry-run --lines 1-99 "$data/every_kind.ini" >"$work/range" 2>&1
    if [[ $language == en ]]; then
      grep -q '^Usage: quenvale-play \[OPTION\]\.\.\. SCRIPT$' "$work/out" || fail "$row: help $(head -n1 "$work/out")"
      [[ $(cat "$work/usage") == "quenvale-play: option --lines needs FIRST-LAST with 1 <= FIRST <= LAST, not '0-1'"$'\n'"Try 'quenvale-play --help' for more information." ]] ||
        fail "$row: $(cat "$work/usage")"
      grep -q '^quenvale-play: option --lines 1-99: the script has [0-9]* lines$' "$work/range" || fail "$row: $(cat "$work/range")"
    else
      grep -q '^Cách dùng: quenvale-play \[TÙY CHỌN\]\.\.\. KỊCH BẢN$' "$work/out" || fail "$row: help $(head -n1 "$work/out")"
      [[ $(cat "$work/usage") == "quenvale-play: tùy chọn --lines cần ĐẦU-CUỐI với 1 <= ĐẦU <= CUỐI, không phải '0-1'"$'\n'"Chạy 'quenvale-play --help' để xem thêm." ]] ||
        fail "$row: $(cat "$work/usage")"
      grep -q '^quenvale-play: tùy chọn --lines 1-99: kịch bản có [0-9]* dòng$' "$work/range" || fail "$row: $(cat "$work/range")"
    fi
    # Both explain every option.
    for option in --repeat --forever --interval --lines --dry-run --list --save-as --help --version; do
      grep -q -- "^ .*$option" "$work/out" || fail "$row: help does not explain $option"
    done
  done
}

# --- Playing (dry runs touch nothing; sub-script paths are relative to run/)
plays=$2/run
run_in() {
  local dir=$1
  shift
  pushd "$dir" >/dev/null || fail "no folder $dir"
  run "$@"
  popd >/dev/null || true
}

case_dry_run_every_kind_of_line() {
  run_in "$plays" --dry-run --interval 0 every_kind.ini
  expect_status 0; expect_out_file "$plays/every_kind.dryrun"
  expect_err "quenvale-play: every_kind.ini:26: 'COPY WINDOW' names no action; the line does nothing"
}
case_dry_run_passes_range_and_interval() {
  run_in "$plays" --dry-run --repeat 2 --interval 7 --lines 6-7 every_kind.ini
  expect_status 0; expect_err ""
  printf '%s\n' 'Wait 5' 'Wait 1' 'AU3_WinClose "Calculator" ""' 'AU3_WinWait "Calculator" "" 10000' 'Wait 7' \
    'Wait 5' 'Wait 1' 'AU3_WinClose "Calculator" ""' 'AU3_WinWait "Calculator" "" 10000' 'Wait 7' 'Wait 5' \
    'ReleaseAll' >"$work/expected"
  expect_out_file "$work/expected"
  run_in "$plays" --dry-run --repeat 0 loop.ini
  expect_status 0
  [[ "$(cat "$work/out")" == $'Wait 5\nReleaseAll' ]] || fail "zero passes: $(cat "$work/out")"
}
case_failure_names_script_line_and_sub_script() {
  run_in "$plays" --dry-run fails_in_sub.ini
  expect_status 1
  expect_err "quenvale-play: fails_in_sub.ini:2: bad_sub.ini:2: '10 s' is not a valid integer value"
  grep -q 'AU3_WinClose "B"' "$work/out" || fail "lines before the failure not performed"
  ! grep -q never "$work/out" || fail "went on after the failure"
  run_in "$plays" --dry-run runs_itself.ini
  expect_status 1
  expect_err "quenvale-play: runs_itself.ini:1: runs_itself.ini:1 (64 times): Sub-scripts nested more than 64 deep: \"runs_itself.ini\" was not run"
}
case_failure_of_an_unreadable_script() {
  run --dry-run "$work/missing.ini"
  expect_status 1; expect_out_empty
  expect_err "quenvale-play: Cannot open file \"$work/missing.ini\". No such file or directory"
}
case_empty_script_plays_nothing() {
  printf '\xef\xbb\xbf' >"$work/empty.ini"
  run --dry-run "$work/empty.ini"
  expect_status 0; expect_out_empty; expect_err ""
}
case_lines_that_name_no_action_are_warned_of() {
  # Played as nothing (stored files keep working), but never silently.
  { printf '\xef\xbb\xbf'
    printf '1</>CLOSE WINDOW</>A</></></>1</></></></>Window</></>\r\n'
    printf '2</>CLOSE WINDOWS</>B</></></>1</></></></>Window</></>\r\n'
    printf '3</>COLOR PIXEL</>1, 1/0</>a.ini</></>1</></></>dk</>Window</></>\r\n'
    printf '4</>CLOSE WINDOW</>C</></></>1</></></></>Window</></>\r\n'; } >"$work/typo.ini"
  run --dry-run --interval 0 "$work/typo.ini"
  expect_status 0
  expect_err "quenvale-play: $work/typo.ini:2: 'CLOSE WINDOWS' names no action; the line does nothing
quenvale-play: $work/typo.ini:3: COLOR PIXEL of no known form 'dk'; the line does nothing"
  grep -q 'AU3_WinClose "A"' "$work/out" && grep -q 'AU3_WinClose "C"' "$work/out" || fail "the other lines: $(cat "$work/out")"
  run --dry-run --lines 4-4 "$work/typo.ini"
  expect_status 0; expect_err ""
}
case_interrupt_stops_an_endless_run() {
  # Each signal that ends a terminal session stops the run; SIGUSR1 from outside changes nothing.
  for signals in INT TERM HUP QUIT "USR1 INT"; do
    (cd "$plays" && exec "$program" --dry-run --forever loop.ini >"$work/out" 2>"$work/err") &
    pid=$!
    sleep 0.3
    for signal in $signals; do
      kill -s "$signal" $pid
      sleep 0.1
    done
    wait $pid
    status=$?
    expect_status 130; expect_err ""
    [[ "$(tail -n1 "$work/out")" == ReleaseAll ]] || fail "$signals: no release at the end: $(tail -n1 "$work/out")"
  done
}
case_output_ends_with_its_reader() {
  # A reader that goes away ends the output quietly, with the status a SIGPIPE would give.
  set -o pipefail
  (cd "$plays" && "$program" --dry-run --forever loop.ini 2>"$work/err" | head -n 3 >"$work/out")
  status=$?
  expect_status 141; expect_err ""
  [[ $(wc -l <"$work/out") == 3 ]] || fail "head read $(wc -l <"$work/out") lines"
  for ((i = 1; i <= 20000; i++)); do printf '%d</>SHOW MESSAGE</>line %d</></></>0</></></></>Window</></>\r\n' $i $i; done \
    >"$work/big.ini"
  "$program" --list "$work/big.ini" 2>"$work/err" | head -n 1 >"$work/out"
  status=${PIPESTATUS[0]}
  expect_status 141; expect_err ""
  "$program" --dry-run --interval 0 "$work/big.ini" 2>"$work/err" | head -n 2 >"$work/out"
  status=${PIPESTATUS[0]}
  expect_status 141; expect_err ""
}
case_closed_standard_descriptors() {
  # Closed descriptors take nothing that is opened later; a failure still exits at once.
  (cd "$plays" && "$program" --dry-run every_kind.ini >&- 2>"$work/err")
  status=$?
  expect_status 0; expect_err "quenvale-play: every_kind.ini:26: 'COPY WINDOW' names no action; the line does nothing"
  "$program" --list "$work/missing.ini" >"$work/out" 2>&-
  status=$?
  expect_status 1; expect_out_empty
  "$program" --list "$data/every_kind.ini" <&- >"$work/out" 2>"$work/err"
  status=$?
  expect_status 0; expect_out_file "$data/every_kind.jsonl"
}
case_play_usage_errors() {
  run --repeat -1 a.ini; expect_usage_error "option --repeat needs a whole number, 0 or more, not '-1'"
  run --repeat two a.ini; expect_usage_error "option --repeat needs a whole number, 0 or more, not 'two'"
  run --repeat 2 --forever a.ini; expect_usage_error "give --repeat N or --forever, once"
  run --repeat 2 --repeat 3 a.ini; expect_usage_error "give --repeat N or --forever, once"
  run --interval a.ini; expect_usage_error "option --interval needs a whole number, 0 or more, not 'a.ini'"
  run a.ini --interval; expect_usage_error "option --interval needs a value"
  for range in 3-2 0-1 1 1- -1 a-b 1-2-3; do
    run --lines "$range" a.ini
    expect_usage_error "option --lines needs FIRST-LAST with 1 <= FIRST <= LAST, not '$range'"
  done
  run --list --dry-run a.ini; expect_usage_error "option --dry-run is for playing a script only"
  run_in "$plays" --dry-run --lines 2-99 sub.ini
  expect_status 2; expect_out_empty
  expect_err "quenvale-play: option --lines 2-99: the script has 1 lines"
}
case_real_run_without_a_display_fails() {
  if [[ ${QUENVALE_CLI_X11:-1} == 0 ]]; then
    # A build without the backend says so instead of trying a display.
    DISPLAY=:0 run "$plays/sub.ini"
    expect_status 1; expect_out_empty
    expect_err "quenvale-play: this build cannot play on a display (it has no X11 backend); try --dry-run"
    return
  fi
  DISPLAY= run "$plays/sub.ini"
  expect_status 1; expect_out_empty
  expect_err "quenvale-play: Cannot open the X display: DISPLAY is not set"
  # The message names the display asked for, not the variable.
  DISPLAY=:4242.0 run "$plays/sub.ini"
  expect_status 1; expect_out_empty
  expect_err "quenvale-play: Cannot open the X display ':4242.0'"
}

# A NUL in a field (through "%00") must not shorten a path, a program or a
# text: each line fails naming itself, and no decoy is touched.
nul_cases() {  # OPTIONS...: play every case with them
  mkdir -p "$work/dest" "$work/bin"
  printf 'decoy' >"$work/victim"
  printf '#!/bin/sh\nprintf started >"%s/started"\n' "$work" >"$work/bin/tool"
  chmod +x "$work/bin/tool"
  # A sub-script that deletes the decoy: what a shortened sub-script path would run.
  printf '1</>DELETE FILE</>%s/victim</></></>0</></></></>File</></>\r\n' "$work" >"$work/sub.ini"
  local cases=(
    "DELETE FILE</><%>$work/victim%00.bak</>"
    "COPY FILE</><%>$work/victim%00.bak</>$work/dest"
    "COPY FILE</>$work/victim</><%>$work/copy%00"
    "RUN SCRIPT</><%>$work/sub.ini%00.bak</>1"
    "[IF]EXIST FILE</><%>$work/victim%00.bak</>$work/sub.ini"
    "OPEN FILE</><%>$work/bin/tool%00.txt</>"
    "PUT CLIPBOARD</><%>Xin%00chào</>"
  )
  local i=0 line
  for line in "${cases[@]}"; do
    i=$((i + 1))
    printf '1</>%s</></>0</></></></>File</></>\r\n' "$line" >"$work/nul$i.ini"
    run "$@" "$work/nul$i.ini"
    expect_status 1
    grep -qx "quenvale-play: $work/nul$i.ini:1: Cannot use \".*\\\\u0000.*\": it holds a NUL character (U+0000)" "$work/err" ||
      fail "case $i ($line): stderr '$(cat "$work/err")'"
    [[ "$(cat "$work/victim")" == decoy ]] || fail "case $i ($line): the decoy was deleted"
    [[ ! -e $work/copy && ! -e $work/dest/victim && ! -e $work/started ]] || fail "case $i ($line): something was made"
  done
  # Keys: nothing of the line is typed.
  printf '1</><%%>ab%%00c</></></></>0</>Chế độ chiếm chuột</></></>Send</></>\r\n' >"$work/keys.ini"
  run "$@" "$work/keys.ini"
  expect_status 1
  expect_err "quenvale-play: $work/keys.ini:1: Cannot use \"ab\\u0000c\": it holds a NUL character (U+0000)"
}
case_dry_run_nul_in_a_field_touches_nothing() {
  nul_cases --dry-run
}

# --- On a display (label x11): the real backend, no window touched but the player's own waits.
case_x11_plays_and_prints_messages() {
  printf '1</>SHOW MESSAGE</>Xin chào</></></>0</></></></>Window</></>\n2</>WAIT WINDOW</>No such window 7f3a</>200</></>0</></></></>Window</></>\n3</>SHOW MESSAGE</>xong</></></>0</></></></>Window</></>\n' >"$work/show.ini"
  run --repeat 2 --interval 0 "$work/show.ini"
  expect_status 0; expect_err ""
  [[ "$(cat "$work/out")" == $'Xin chào\nxong\nXin chào\nxong' ]] || fail "stdout '$(cat "$work/out")'"
}
case_x11_interrupt_stops_a_long_wait() {
  printf '1</>SHOW MESSAGE</>late</></></>60000</></></></>Window</></>\n' >"$work/long.ini"
  "$program" "$work/long.ini" >"$work/out" 2>"$work/err" &
  pid=$!
  sleep 0.5
  kill -s INT $pid
  wait $pid
  status=$?
  expect_status 130; expect_out_empty
}

case_x11_clipboard_outlives_the_player() {
  # Without a clipboard manager a background process keeps the text until another program takes the clipboard.
  printf '1</>PUT CLIPBOARD</>Xin chào clipboard</></></>0</></></></>Window</></>\r\n' >"$work/clip.ini"
  local marker="QUENVALE_CLIPBOARD_TEST=$work"
  env "$marker" timeout -s KILL 20 "$program" "$work/clip.ini" >"$work/out" 2>"$work/err"
  status=$?
  expect_status 0; expect_out_empty; expect_err ""
  servers() { grep -lsxz -- "$marker" /proc/[0-9]*/environ | cut -d/ -f3; }
  local server
  server=$(servers)
  [[ -n $server ]] || fail "no background process serves the clipboard"
  trap 'kill $server 2>/dev/null; rm -rf "$work"' EXIT
  [[ "$(timeout 5 xclip -o -selection clipboard)" == "Xin chào clipboard" ]] || fail "clipboard: '$(timeout 5 xclip -o -selection clipboard)'"
  # Another program takes the clipboard: the background process ends.
  printf 'other' | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
  local taker=$!
  for _ in $(seq 1 100); do
    [[ -z "$(servers)" ]] && break
    sleep 0.05
  done
  kill $taker 2>/dev/null
  [[ -z "$(servers)" ]] || fail "the background process $(servers) still runs after another program took the clipboard"
}
case_x11_open_starts_a_program_or_fails_the_line() {
  # A stand-in program found through PATH; no opener on PATH at all.
  mkdir "$work/bin"
  printf '#!/bin/sh\nprintf started > "%s/started"\n' "$work" >"$work/bin/quenvale-stand-in"
  chmod +x "$work/bin/quenvale-stand-in"
  printf '1</>OPEN FILE</>quenvale-stand-in</></></>0</></></></>Window</></>\r\n2</>OPEN SITE</>www.example.com</></></>0</></></></>Window</></>\r\n3</>SHOW MESSAGE</>not reached</></></>0</></></></>Window</></>\r\n' \
    >"$work/open.ini"
  PATH="$work/bin" run "$work/open.ini"
  expect_status 1; expect_out_empty
  expect_err "quenvale-play: $work/open.ini:2: Cannot open \"www.example.com\": xdg-open cannot be started (No such file or directory)"
  for _ in $(seq 1 100); do
    [[ -f $work/started ]] && break
    sleep 0.05
  done
  [[ "$(cat "$work/started" 2>/dev/null)" == started ]] || fail "the program on PATH was not started"
}
case_x11_open_file_fails_for_a_missing_path() {
  # A stand-in opener that logs what it is given; ~ is a folder of the test's own.
  mkdir "$work/bin" "$work/home"
  printf '#!/bin/sh\nprintf "%%s\\n" "$1" >> "%s/opened"\n' "$work" >"$work/bin/xdg-open"
  chmod +x "$work/bin/xdg-open"
  printf 'x' >"$work/home/notes.txt"
  {
    printf '1</>OPEN FILE</>~/notes.txt</></></>0</></></></>Window</></>\r\n'
    printf '2</>OPEN FILE</>www.example.com/a</></></>0</></></></>Window</></>\r\n'
    printf '3</>OPEN SITE</>example</></></>0</></></></>Window</></>\r\n'
    printf '4</>OPEN FILE</>/nonexistent/report.odt</></></>0</></></></>Window</></>\r\n'
    printf '5</>SHOW MESSAGE</>not reached</></></>0</></></></>Window</></>\r\n'
  } >"$work/open.ini"
  HOME="$work/home" PATH="$work/bin:$PATH" run "$work/open.ini"
  expect_status 1; expect_out_empty
  expect_err "quenvale-play: $work/open.ini:4: Cannot open \"/nonexistent/report.odt\": No such file or directory"
  for _ in $(seq 1 100); do
    [[ $(wc -l <"$work/opened" 2>/dev/null) == 3 ]] && break
    sleep 0.05
  done
  [[ "$(sort "$work/opened" 2>/dev/null)" == "$(printf '%s\n' "$work/home/notes.txt" http://example http://www.example.com/a | sort)" ]] ||
    fail "the opener was given: $(cat "$work/opened" 2>/dev/null)"
}
case_x11_closed_standard_descriptors() {
  # The X connection must not take descriptor 1 or 2: the run ends, its message goes nowhere.
  printf '1</>SHOW MESSAGE</>Xin chào</></></>0</></></></>Window</></>\r\n' >"$work/show.ini"
  timeout -s KILL 20 "$program" "$work/show.ini" >&- 2>&-
  status=$?
  expect_status 0
  timeout -s KILL 20 "$program" "$work/show.ini" >"$work/out" 2>&-
  status=$?
  expect_status 0
  [[ "$(cat "$work/out")" == "Xin chào" ]] || fail "stdout '$(cat "$work/out")'"
}

case_x11_nul_in_a_field_touches_nothing() {
  nul_cases
}

# A private display, taken away in the middle of a run: the player says so
# and ends with status 1 at once, instead of hanging with its signals blocked.
case_x11_lost_display_ends_the_run() {
  # In a wait before keys; in the middle of long typing.
  lost_scripts "$work" 200000
  local script
  for script in wait typing; do
    start_private_display || fail "no private Xvfb could be started"
    local display=$DISPLAY
    start_ready "$program" "$work" $script || { kill $xvfb_pid; fail "$script: the player did not start: $(cat "$work/err")"; }
    # A player that hangs fails the case (it used to wait for ever).
    take_display_away $player_pid
    expect_status 1
    expect_err "quenvale-play: Lost the connection to the X display '$display'"
  done
}

name=case_$3
declare -F "$name" >/dev/null || fail "no such case: $3"
"$name"
