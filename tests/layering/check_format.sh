#!/usr/bin/env bash
# Every C++ file of ours is laid out as .clang-format says.
# usage: check_format.sh SOURCE_DIR   (exit 77: no clang-format here)
set -euo pipefail
cd "$1"
command -v clang-format > /dev/null || { echo "clang-format missing (scripts/install-deps.sh installs it)"; exit 77; }
mapfile -t files < <(find src tools tests bench fuzz \( -name '*.cpp' -o -name '*.h' \) -type f | sort)
[ ${#files[@]} -gt 0 ] || { echo "no source under $1"; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! clang-format --dry-run --Werror "${files[@]}" 2> "$log"; then
  grep -E "^[^ ].*: (warning|error):" "$log" | sed -E 's/:[0-9]+:[0-9]+: (warning|error): .*//' | sort -u | head -50
  echo "off the house layout: run clang-format -i on the files above"
  exit 1
fi
echo "${#files[@]} files laid out as .clang-format says"
