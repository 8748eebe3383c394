#!/usr/bin/env bash
# Checks a built module library with binutils (and llvm-readobj for PE section
# rights, LLVM's objdump and nm for Mach-O): it exports exactly the two entry
# points and carries the loader's protections; a Windows DLL also names
# itself after its file and imports only system DLLs; a macOS bundle needs
# nothing the system does not provide and states its minimum macOS.
# usage: check_library.sh LIBRARY [OBJDUMP] [VERSION] [MACOS_MINIMUM]
set -euo pipefail
library=$1
objdump=${2:-objdump}
version=${3:-}
macos_minimum=${4:-}
file=$(basename "$library")
failures=0
fail() { echo "FAIL: $file: $*"; failures=$((failures + 1)); }

# LLVM's objdump names a Mach-O bundle's format and then fails on the rest
# of -f; an unreadable file leaves the format empty, which fails below.
format=$("$objdump" -f "$library" 2>/dev/null | sed -n 's/.*file format //p' || true)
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
    # The version resource's strings are UTF-16: each name, then its value.
    file_version=$(strings -a -el "$library" | grep -x -A1 FileVersion | sed -n 2p)
    original_name=$(strings -a -el "$library" | grep -x -A1 OriginalFilename | sed -n 2p)
    [ -z "$version" ] || [ "$file_version" = "$version" ] || fail "FileVersion is '$file_version', expected '$version'"
    [ "$original_name" = "$file" ] || fail "OriginalFilename is '$original_name', expected '$file'"
    echo "version resource: FileVersion $file_version, OriginalFilename $original_name"
    # ASLR (DYNAMIC_BASE 0x40, and HIGH_ENTROPY_VA 0x20 where the image is
    # 64-bit) and NX (NX_COMPAT 0x100).
    characteristics=$(sed -n 's/^DllCharacteristics[[:space:]]\+//p' <<<"$details")
    flags="DYNAMIC_BASE:0x40 NX_COMPAT:0x100"
    [[ "$format" != pei-x86-64 ]] || flags+=" HIGH_ENTROPY_VA:0x20"
    for flag in $flags; do
      (((0x$characteristics & ${flag#*:}) != 0)) || fail "DllCharacteristics 0x$characteristics lacks ${flag%%:*}"
    done
    readobj=$(command -v llvm-readobj || command -v llvm-readobj-14)
    writable_code=$("$readobj" --sections "$library" | awk '
      /Name:/ { if (w && x) print name; name = $2; w = 0; x = 0 }
      /IMAGE_SCN_MEM_WRITE/ { w = 1 }
      /IMAGE_SCN_MEM_EXECUTE/ { x = 1 }
      END { if (w && x) print name }' | xargs)
    [ -z "$writable_code" ] || fail "sections both writable and executable: $writable_code"
    echo "hardening: DllCharacteristics 0x$characteristics, no writable code"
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
        if [ -z "$covered" ]; then
          # A leaf function (no stack of its own, no calls) needs no unwind
          # data: the system unwinds it by its return address alone.
          body=$("$objdump" -d --no-show-raw-insn --start-address=$address \
            --stop-address=$((address + 64)) "$library" | sed -n '/^ *[0-9a-f]\+:/p' | sed '/\sret/q')
          if grep -qE '\s(push|call|sub|enter)\s' <<<"$body" || ! grep -q '\sret' <<<"$body"; then
            fail "exported code at RVA 0x$rva has no unwind data"
          else
            echo "leaf function at RVA 0x$rva: needs no unwind data"
          fi
        fi
      done
    fi
    ;;
  elf*)
    # Every symbol the library defines in its dynamic table.
    exports=$("$objdump" -T "$library" | awk '/^[0-9a-f]+ / && !/\*UND\*/ { print $NF }' | sort | xargs)
    details=$("$objdump" -p "$library")
    grep -q '^ *RELRO ' <<<"$details" || fail "no RELRO segment"
    flags=$(awk '$1 == "FLAGS" { print $2 }' <<<"$details")
    flags_1=$(awk '$1 == "FLAGS_1" { print $2 }' <<<"$details")
    # BIND_NOW is bit 0x8 of FLAGS, NOW bit 0x1 of FLAGS_1: all of RELRO
    # becomes read-only once the library is loaded.
    ((${flags:-0} & 0x8 || ${flags_1:-0} & 0x1)) || fail "not linked with BIND_NOW (partial RELRO only)"
    stack=$(awk '$1 == "STACK" { getline; print $NF }' <<<"$details")
    [ -n "$stack" ] || fail "no GNU_STACK segment: the stack would be executable"
    [[ "$stack" != *x* ]] || fail "GNU_STACK is executable ($stack)"
    ! grep -q '^ *TEXTREL ' <<<"$details" || fail "has text relocations"
    echo "hardening: RELRO with BIND_NOW, stack $stack, no TEXTREL"
    ;;
  mach-o*)
    nm=$(command -v llvm-nm || command -v llvm-nm-14 || command -v nm)
    headers=$("$objdump" --macho --private-headers "$library")
    read -r cputype filetype < <(awk '/^ *MH_MAGIC/ { print $2, $5; exit }' <<<"$headers")
    [ "$cputype" = X86_64 ] || fail "is for $cputype, not X86_64"
    [ "$filetype" = BUNDLE ] || fail "is a $filetype, not a BUNDLE"
    # LC_VERSION_MIN_MACOSX says "version", LC_BUILD_VERSION "minos".
    minimum=$(awk '/cmd LC_VERSION_MIN_MACOSX|cmd LC_BUILD_VERSION/ { found = 1 }
      found && ($1 == "version" || $1 == "minos") { print $2; exit }' <<<"$headers")
    [ -n "$minimum" ] || fail "states no minimum macOS version"
    [ -z "$macos_minimum" ] || [ "$minimum" = "$macos_minimum" ] ||
      fail "needs macOS $minimum, expected $macos_minimum"
    echo "Mach-O $cputype $filetype, minimum macOS $minimum"
    # Undefined symbols must all be the system's own, bound by dyld.
    undefined=$("$nm" -u "$library" | awk '{ print $NF }' | sort | xargs)
    for symbol in $undefined; do
      case "$symbol" in
        dyld_stub_binder) ;;
        *) fail "needs $symbol, which the system does not provide" ;;
      esac
    done
    echo "undefined symbols: ${undefined:-none}"
    grep -q '__unwind_info\|__eh_frame' < <("$objdump" -h "$library" 2>/dev/null) ||
      fail "has no unwind information"
    # Exported names carry the platform's leading underscore.
    exports=$("$objdump" --macho --exports-trie "$library" | awk '/^0x/ { print $2 }' | sed 's/^_//' | sort | xargs)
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
