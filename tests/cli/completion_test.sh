#!/usr/bin/env bash
# The bash completion of both programs, run as bash-completion runs it: the
# function `complete` names, with COMP_WORDS and COMP_CWORD of a typed line.
#   completion_test.sh COMPLETION_DIR
set -u
dir=$1
fail() { echo "FAIL: $*" >&2; failed=1; }
failed=0

source /usr/share/bash-completion/bash_completion || { echo "bash-completion is not installed" >&2; exit 1; }
source "$dir/quenvale" && source "$dir/quenvale-play" || exit 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir scripts 'with space'
touch demo.ini other.INI notes.txt scripts/a.ini 'with space/b.ini'

# WORDS... as bash splits the line (the cursor at the end of the last word):
# the sorted candidates, one line.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  local spec function
  spec=$(complete -p "$1" 2>/dev/null) || { echo "(no completion for $1)"; return; }
  function=$(sed -n 's/.*-F \([^ ]*\) .*/\1/p' <<<"$spec")
  "$function" "$1" "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}" 2>/dev/null
  printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd' '
}

# typed words, separated by '|' (a trailing '|': the cursor after a space)
# => the candidates offered
cases=(
  "quenvale-play|--re => --repeat"
  "quenvale-play|-- => --dry-run --forever --help --interval --lines --list --repeat --save-as --version"
  "quenvale-play| => demo.ini other.INI scripts with space"
  "quenvale-play|scripts/ => scripts/a.ini"
  "quenvale-play|--repeat| => "
  "quenvale-play|--lines|1 => "
  "quenvale-play|--save-as|d => demo.ini"
  "quenvale-play|--dry-run|w => with space"
  "quenvale|-- => --config-dir --help --new-instance --version"
  "quenvale| => demo.ini other.INI scripts with space"
  "quenvale|--config-dir| => scripts with space"
  "quenvale|--config-dir|=|s => scripts"
  "quenvale|-style|F => Fusion"
  "quenvale|-display| => "
  "quenvale|--new-instance|demo.ini|o => other.INI"
)
for row in "${cases[@]}"; do
  rest=${row%% => *}
  expected=${row#* => }
  words=()
  while :; do
    words+=("${rest%%|*}")
    [[ $rest == *'|'* ]] || break
    rest=${rest#*|}
  done
  got=$(complete_words "${words[@]}")
  [[ $got == "$expected" ]] || fail "'${words[*]}': got '$got', expected '$expected'"
done
exit "$failed"
