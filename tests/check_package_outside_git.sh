#!/usr/bin/env bash
# scripts/package in a folder that is not a git checkout, with an empty
# SOURCE_DATE_EPOCH: it must stop before building, saying what is missing.
# usage: check_package_outside_git.sh SOURCE_DIR
set -euo pipefail
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir "$copy/scripts"
cp "$1/scripts/package" "$copy/scripts/"
cp "$1/CMakeLists.txt" "$copy/"
status=0
SOURCE_DATE_EPOCH='' GIT_CEILING_DIRECTORIES=$copy "$copy/scripts/package" >"$copy/out" 2>&1 || status=$?
if [ "$status" -ne 1 ] || ! grep -q 'SOURCE_DATE_EPOCH is empty' "$copy/out" ||
  ! grep -q 'not a git checkout' "$copy/out"; then
  echo "FAIL: scripts/package outside a git checkout exited $status, saying:" >&2
  cat "$copy/out" >&2
  exit 1
fi
echo "scripts/package outside a git checkout says: $(cat "$copy/out")"
