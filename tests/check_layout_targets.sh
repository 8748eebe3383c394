#!/usr/bin/env bash
# Compiles include/, and the two entries declared with its VESK_ENTRY, for
# each target the game ships on, where it must build without a warning, and
# for targets it does not ship on, where it must stop with a message that
# says why. usage: check_layout_targets.sh CLANG++ SOURCE_DIR
set -euo pipefail
clang=$1
source=$2
failures=0
object=$(mktemp)
trap 'rm -f "$object"' EXIT

# target, and the error it must give ("" where it must compile)
cases=(
  "x86_64-pc-linux-gnu|"
  "i686-pc-linux-gnu|"
  "x86_64-w64-windows-gnu|"
  "i686-w64-windows-gnu|"
  "x86_64-pc-windows-msvc|"
  "i686-pc-windows-msvc|"
  "x86_64-apple-macos10.13|"
  "i386-apple-macos10.6|"
  "aarch64-linux-gnu|known for x86 and x86-64 only"
  "arm64-apple-macos11|known for x86 and x86-64 only"
  "aarch64-pc-windows-msvc|known for x86 and x86-64 only"
  "riscv64-linux-gnu|known for x86 and x86-64 only"
  "x86_64-unknown-freebsd|known for Windows, Linux and macOS only"
)
for case in "${cases[@]}"; do
  target=${case%%|*}
  expected=${case#*|}
  # Only the header and the compiler's own <stddef.h>: no C++ library is
  # needed, so any target clang knows can be tried.
  if output=$(printf '%s\n' '#include "module_entry.h"' \
    'VESK_ENTRY(gmod13_open)(lua_State*) { return 0; }' \
    'VESK_ENTRY(gmod13_close)(lua_State*) { return 0; }' |
    "$clang" -c -o "$object" --target="$target" -std=c++20 -nostdlibinc -nostdinc++ \
      -isystem "$source/tests/fixtures/freestanding" -I "$source/include" -Wall -Wextra -Werror \
      -x c++ - 2>&1); then
    status=0
  else
    status=1
  fi
  if [ -z "$expected" ]; then
    # The entries under their C names: the platform's prefix (_ on 32-bit
    # Windows for __cdecl, on macOS for every name) and nothing else.
    entries=""
    [ "$status" -ne 0 ] ||
      entries=$(llvm-nm --defined-only "$object" | awk '$2 == "T" { print $3 }' | sed 's/^_//' | sort | xargs)
    if [ "$status" -ne 0 ]; then
      echo "not ok - $target: does not compile"
      echo "$output"
      failures=$((failures + 1))
    elif [ "$entries" != "gmod13_close gmod13_open" ]; then
      echo "not ok - $target: the entries are named '$entries'"
      failures=$((failures + 1))
    else
      echo "ok - $target: the layout is known, the entries have their C names"
    fi
  elif [ "$status" -ne 0 ] && grep -q "$expected" <<<"$output"; then
    echo "ok - $target: refused ($expected)"
  else
    echo "not ok - $target: expected the error '$expected'"
    echo "$output"
    failures=$((failures + 1))
  fi
done
exit "$failures"
