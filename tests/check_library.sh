#!/usr/bin/env bash
# Checks a built module library with binutils: it exports exactly the two
# entry points and, as a Windows DLL, names itself after its file and imports
# only system DLLs.
set -euo pipefail
library=$1
objdump=${2:-objdump}
file=$(basename "$library")
failures=0
fail() { echo "FAIL: $file: $*"; failures=$((failures + 1)); }

format=$("$objdump" -f "$library" | sed -n 's/.*file format //p')
echo "$file: $format"
case "$format" in
  pei-*)
    details=$("$objdump" -p "$library")
    exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' <<<"$details" | sed -n 's/^\s*\[ *[0-9]*\] //p' | sort | xargs)
    name=$(sed -n 's/^Name[[:space:]]\+[0-9a-f]\+ //p' <<<"$details")
    imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$details" | sort -f | xargs)
    [ "$name" = "$file" ] || fail "export directory is named '$name', expected '$file'"
    for dll in $imports; do
      case "${dll,,}" in
        kernel32.dll | msvcrt.dll | ucrtbase.dll | api-ms-win-crt-*.dll) ;;
        *) fail "imports $dll, which is not a Windows system DLL" ;;
      esac
    done
    echo "imports: $imports"
    if [[ "$format" == pei-x86-64 ]]; then
      # x64 unwind data: the system's unwinder needs a .pdata entry for
      # every function a host error unwinds through.
      base=$(sed -n 's/^ImageBase[[:space:]]\+//p' <<<"$details")
      ranges=$(sed -n '/^The Function Table/,/^$/p' <<<"$details" | awk 'NF == 4 && $2 ~ /^[0-9a-f]+$/ { print $2, $3 }')
      [ -n "$ranges" ] || fail "has no x64 unwind data (.pdata)"
      echo "unwind table: $(wc -l <<<"$ranges") functions"
      for rva in $(sed -n 's/.*\] \([0-9a-f]\+\) Export RVA$/\1/p' <<<"$details"); do
        address=$((0x$base + 0x$rva))
        covered=$(while read -r begin end; do
          if ((address >= 0x$begin && address < 0x$end)); then echo yes; fi
        done <<<"$ranges")
        [ -n "$covered" ] || fail "exported code at RVA 0x$rva has no unwind data"
      done
    fi
    ;;
  elf*)
    # Every symbol the library defines in its dynamic table.
    exports=$("$objdump" -T "$library" | awk '/^[0-9a-f]+ / && !/\*UND\*/ { print $NF }' | sort | xargs)
    ;;
  *)
    fail "unknown file format '$format'"
    exports=""
    ;;
esac

echo "exports: $exports"
[ "$exports" = "gmod13_close gmod13_open" ] || fail "exports '$exports', expected exactly 'gmod13_close gmod13_open'"
[ "$failures" -eq 0 ] && echo "OK: $file"
exit "$failures"
