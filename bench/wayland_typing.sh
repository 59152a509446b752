#!/usr/bin/env bash
# Types 1,000 Vietnamese characters into foot (`cat > file`) on a headless
# sway, with quenvale-play and with wtype, each cold (a fresh program on a
# seat without a keyboard), warm, and into a foot that stops reading for a
# second (SIGSTOP) while it types; counts the characters lost and whether
# foot survived (a compositor drops a client whose socket is full). On a
# headless GNOME (mutter) the same with quenvale-play only: wtype needs the
# virtual-keyboard protocol, which GNOME lacks.
#   scripts/with-sway.sh bench/wayland_typing.sh [build/src/app/quenvale-play]
#   scripts/with-mutter.sh bench/wayland_typing.sh [build/src/app/quenvale-play]
set -euo pipefail
player=${1:-build/src/app/quenvale-play}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

text=$(/usr/bin/python3 - <<'PY'
import itertools
letters = "aàảãáạăằẳẵắặâầẩẫấậeèẻẽéẹêềểễếệiìỉĩíịoòỏõóọôồổỗốộơờởỡớợuùủũúụưừửữứựyỳỷỹýỵđ"
letters += letters.upper()
out = "".join(itertools.islice(itertools.cycle(letters + " "), 1000))
print(out, end="")
PY
)
printf '\xef\xbb\xbf1</>%s</></></></>0</>Chế độ chiếm chuột</></></>Send</></>\r\n' "$text" >"$work/send.ini"

count_lost() {  # EXPECTED FILE
  /usr/bin/python3 - "$1" "$2" <<'PY'
import difflib, sys
want = sys.argv[1]
got = open(sys.argv[2], encoding="utf-8", errors="replace").read()
matched = sum(b.size for b in difflib.SequenceMatcher(None, want, got, autojunk=False).get_matching_blocks())
print(len(want) - matched)
PY
}

run() {  # NAME [--pause] COMMAND...
  local name=$1 out=$work/$1.txt pause=0
  shift
  [[ $1 == --pause ]] && { pause=1; shift; }
  : >"$out"
  foot --title "bench $name" sh -c "stty -echo -icanon min 1; exec cat > '$out'" >/dev/null 2>&1 &
  local foot_pid=$!
  if [[ -n ${SWAYSOCK:-} ]]; then
    for _ in $(seq 100); do swaymsg -t get_tree | grep -q "\"bench $name\"" && break; sleep 0.05; done
    sleep 0.3
  else
    # GNOME shows other programs no window list: foot is given the time it takes to open.
    sleep 2
  fi
  local start end
  if ((pause)); then
    (sleep 0.3; kill -STOP "$foot_pid"; sleep 1; kill -CONT "$foot_pid") &
  fi
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  wait_pause=$(jobs -p | grep -vx "$foot_pid" || true)
  [[ -z $wait_pause ]] || wait $wait_pause 2>/dev/null || true
  sleep 1
  local survived=yes
  kill -0 "$foot_pid" 2>/dev/null || survived="NO (dropped)"
  kill "$foot_pid" 2>/dev/null || true
  wait "$foot_pid" 2>/dev/null || true
  printf '%-28s %6d ms  lost %4s of 1000  foot alive: %s\n' "$name" $(((end - start) / 1000000)) \
    "$(count_lost "$text" "$out")" "$survived"
}

run "quenvale-play cold" "$player" "$work/send.ini"
run "quenvale-play again" "$player" "$work/send.ini"
run "quenvale-play paused 1 s" --pause "$player" "$work/send.ini"
[[ -n ${SWAYSOCK:-} ]] || exit 0
run "wtype cold" wtype "$text"
run "wtype again" wtype "$text"
run "wtype paused 1 s" --pause wtype "$text"
