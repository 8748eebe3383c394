#!/usr/bin/env bash
# Checks that each module library given exports exactly gmod13_open and
# gmod13_close, reading its export table with binutils (MinGW's objdump for
# Windows DLLs).
# usage: check_exports.sh LIBRARY...
set -euo pipefail
failures=0
for library in "$@"; do
  case "$(objdump -f "$library" 2>/dev/null | sed -n 's/.*file format //p' || true)" in
    elf*)
      exports=$(objdump -T "$library" | awk '/^[0-9a-f]+ / && !/\*UND\*/ { print $NF }' | sort | xargs)
      ;;
    *)
      exports=$(x86_64-w64-mingw32-objdump -p "$library" |
        sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | xargs)
      ;;
  esac
  echo "$(basename "$library") exports: $exports"
  if [ "$exports" != "gmod13_close gmod13_open" ]; then
    echo "FAIL: $library exports '$exports', expected exactly 'gmod13_close gmod13_open'"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
