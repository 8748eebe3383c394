#!/usr/bin/env bash
# The folder the engine is built in (cmake/engine.cmake) is named by every
# input of its build: each input changed on its own gives a folder of its
# own, and the same inputs reuse the folder built before. It runs on a copy
# of cmake/ whose build-luajit only notes the folder it is asked to build.
# usage: check_engine_folder.sh SOURCE_DIR SOURCES_DIR
set -euo pipefail
root=$1
sources=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The inputs as they are: the tools are the machine's, found through links.
fresh_inputs() {
  rm -rf "$work/cmake" "$work/bin" "$work/elsewhere"
  cp -r "$root/cmake" "$work/cmake"
  printf '%s\n' '#!/bin/sh' 'echo "$1" >"$(dirname "$0")/built"' 'touch "$1.built"' \
    >"$work/cmake/build-luajit"
  mkdir -p "$work/bin" "$work/elsewhere"
  for tool in gcc ar; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done
}
# Configures a new tree (configure runs in a subshell: mktemp names it);
# prints the folder the engine was built in, if any.
configure() {
  rm -f "$work/cmake/built"
  PATH="$work/elsewhere:$work/bin:$PATH" cmake -S "$root/tests/fixtures/engine_folder" \
    -B "$(mktemp -d "$work/tree-XXXX")" "-DVESK_CMAKE_DIR=$work/cmake" "-DVESK_SOURCES_DIR=$sources" \
    "-DVESK_ENGINE_BUILD_ROOT=$work/engine" >"$work/out" 2>&1 || {
    cat "$work/out" >&2
    return 1
  }
  cat "$work/cmake/built" 2>/dev/null || true
}
# Replaces a tool with one that reports another version.
other_version() { printf '#!/bin/sh\necho "%s (other) 99.0"\n' "$1" >"$work/bin/$1.new"; }

fresh_inputs
first=$(configure) || fail "configuring failed"
[ -n "$first" ] || fail "the first tree built no engine"
[ -z "$(configure)" ] || fail "a second tree with the same inputs built the engine again"

# One input changed a case: what it changes, then a command that changes it.
cases=(
  "the build script" "echo '# changed' >>'$work/cmake/build-luajit'"
  "a make variable" "sed -i 's/\"HOST_CC=gcc\"/\"HOST_CC=gcc -O1\"/' '$work/cmake/engine.cmake'"
)
for tool in gcc ar; do
  cases+=("the version of $tool" "other_version $tool && mv '$work/bin/$tool.new' '$work/bin/$tool'")
  cases+=("where $tool is" "ln -s '$(command -v "$tool")' '$work/elsewhere/$tool'")
done
# Every patch the engine is made with.
for patch in $(grep -o '[A-Za-z0-9_-]*\.patch' "$root/cmake/engine.cmake" | sort -u); do
  cases+=("the patch $patch" "echo >>'$work/cmake/$patch'")
done
seen=("$first")
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  fresh_inputs
  eval "${cases[i + 1]}"
  folder=$(configure) || { fail "${cases[i]} changed: configuring failed"; continue; }
  if [ -z "$folder" ]; then
    fail "${cases[i]} changed, and the engine built before was reused"
  elif [[ " ${seen[*]} " == *" $folder "* ]]; then
    fail "${cases[i]} changed, and the engine was built in a folder used before: $folder"
  fi
  seen+=("$folder")
done

[ "$failures" -eq 0 ] && echo "engine folders: ${#seen[@]} sets of inputs, ${#seen[@]} folders"
