#!/usr/bin/env bash
# Lists the CMake placeholders left in the files under DIR: @NAME@ where NAME
# is a variable that a template of this repository (*.in, or a *.cmake
# script that fills one) uses. Compressed files (.gz) are read unpacked.
# Exits 1 when it finds any, 0 when none.
#   scripts/find-placeholders.sh DIR
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
[[ $# == 1 && -d $1 ]] || { echo "usage: $0 DIR" >&2; exit 2; }

mapfile -t names < <(find "$root" -path "$root/build*" -prune -o -path "$root/.git" -prune -o \
  -type f \( -name '*.in' -o -name '*.cmake' \) -print0 |
  xargs -0 grep -hoE '@[A-Za-z_][A-Za-z0-9_]*@' | sort -u)
((${#names[@]})) || { echo "$0: no template names found under $root" >&2; exit 2; }
patterns=$(printf '%s\n' "${names[@]}")

found=0
while IFS= read -r -d '' file; do
  if [[ $file == *.gz ]]; then
    hits=$(gzip -dc "$file" | grep -aoF -f <(echo "$patterns") | sort -u || true)
  else
    hits=$(grep -aoF -f <(echo "$patterns") "$file" | sort -u || true)
  fi
  if [[ -n $hits ]]; then
    echo "${file#"$1"/}: $(paste -sd' ' <<<"$hits")"
    found=1
  fi
done < <(find "$1" -type f -print0 | sort -z)
exit "$found"
