#!/usr/bin/env bash
# The folder a library is built in from its source package
# (vesk_build_source_package, cmake/source-packages.cmake) is named by every
# input of its build: each input changed on its own gives a folder of its
# own, the same inputs reuse the build, and a build that failed is made
# again from a fresh copy of the source. It runs on a copy of cmake/ with a
# build script that notes the folder it is asked to build.
# usage: check_library_folder.sh SOURCE_DIR SOURCES_DIR
set -euo pipefail
root=$1
sources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The script notes the source folder; with $work/broken it leaves a mark in
# the source and fails.
fresh_inputs() {
  rm -rf "$work/cmake" "$work/bin" "$work/elsewhere"
  cp -r "$root/cmake" "$work/cmake"
  cat >"$work/cmake/build-fixture" <<'SCRIPT'
#!/bin/sh
echo "$1" >"$(dirname "$0")/built"
if [ -e "$(dirname "$0")/../broken" ]; then touch "$1/left-behind"; exit 1; fi
[ ! -e "$1/left-behind" ] || echo "dirty" >"$(dirname "$0")/built"
SCRIPT
  chmod +x "$work/cmake/build-fixture"
  printf 'set(CMAKE_C_COMPILER gcc)\ninclude("${CMAKE_CURRENT_LIST_DIR}/fixture-common.cmake")\n' \
    >"$work/cmake/fixture-toolchain.cmake"
  echo 'set(CMAKE_SYSTEM_NAME Windows)' >"$work/cmake/fixture-common.cmake"
  mkdir -p "$work/bin" "$work/elsewhere"
  for tool in gcc ar; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
}
# Configures a new tree (configure runs in a subshell: mktemp names it);
# prints the folder the library was built in, if any.
configure() {
  rm -f "$work/cmake/built"
  PATH="$work/elsewhere:$work/bin:$PATH" cmake -S "$root/tests/fixtures/library_folder" \
    -B "$(mktemp -d "$work/tree-XXXX")" "-DVESK_CMAKE_DIR=$work/cmake" "-DVESK_SOURCES_DIR=$sources" \
    "-DCMAKE_TOOLCHAIN_FILE=$work/cmake/fixture-toolchain.cmake" \
    "-DVESK_LIBRARIES_ROOT=$work/libraries" "$@" >"$work/out" 2>&1 || return
  cat "$work/cmake/built" 2>/dev/null || true
}
other_version() { printf '#!/bin/sh\necho "%s (other) 99.0"\n' "$1" >"$work/bin/$1.new"; }

fresh_inputs
first=$(configure) || fail "configuring failed: $(cat "$work/out")"
[ -n "$first" ] || fail "the first tree built nothing"
[ -z "$(configure)" ] || fail "a second tree with the same inputs built the library again"

cases=(
  "the build script" "echo '# changed' >>'$work/cmake/build-fixture'"
  "the toolchain file" "echo '# changed' >>'$work/cmake/fixture-toolchain.cmake'"
  "a file the toolchain file includes" "echo '# changed' >>'$work/cmake/fixture-common.cmake'"
  "an argument" "extra=(-DFIXTURE_ARGS=CFLAGS=-O1)"
)
for tool in gcc ar; do
  cases+=("the version of $tool" "other_version $tool && mv '$work/bin/$tool.new' '$work/bin/$tool'")
  cases+=("where $tool is" "ln -s '$(command -v "$tool")' '$work/elsewhere/$tool'")
done
seen=("$first")
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  fresh_inputs
  extra=()
  eval "${cases[i + 1]}"
  folder=$(configure "${extra[@]}") || { fail "${cases[i]} changed: configuring failed"; continue; }
  if [ -z "$folder" ]; then
    fail "${cases[i]} changed, and the library built before was reused"
  elif [[ " ${seen[*]} " == *" $folder "* ]]; then
    fail "${cases[i]} changed, and the library was built in a folder used before: $folder"
  fi
  seen+=("$folder")
done

# A failed build fails the configuring; the next one starts from a fresh copy.
fresh_inputs
echo '# broken once' >>"$work/cmake/build-fixture"
touch "$work/broken"
if configure >/dev/null; then fail "a build that failed did not fail the configuring"; fi
rm "$work/broken"
again=$(configure) || fail "configuring after a failed build failed"
[ "$again" != dirty ] || fail "the build after a failed one ran in the source it left behind"
[ -n "$again" ] || fail "the build after a failed one was taken as done"

[ "$failures" -eq 0 ] && echo "library folders: ${#seen[@]} sets of inputs, ${#seen[@]} folders"
