#!/usr/bin/env bash
# Plain Lua compiles as before: the engine's own Lua sources and the Lua
# files this machine has, compiled by luahost (the engine with our patches)
# and by Debian's luajit of the same version (without them), give the same
# string.dump, byte for byte (dump.lua puts the template tables' entries in
# one order). Files the unpatched engine refuses are not plain Lua for it
# (Lua 5.3's // and & among them) and are left out; so are those that name
# something continue, a reserved word in the dialect, which says so.
# usage: check_plain_bytecode.sh LUAHOST ENGINE_SOURCE_DIR
set -euo pipefail
luahost=$1
engine=$2
here=$(cd "$(dirname "$0")" && pwd)
if ! command -v luajit >/dev/null; then
  echo "Debian's luajit is not installed (scripts/deps installs it): nothing to compare with"
  exit 77
fi
ours=$(dpkg-query -W -f='${Version}' libluajit-5.1-dev)
theirs=$(dpkg-query -W -f='${Version}' luajit)
if [ "$ours" != "$theirs" ]; then
  echo "FAIL: luajit $theirs is not the version the engine is built from ($ours)"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
{
  ls "$engine"/src/jit/*.lua "$engine"/dynasm/*.lua
  find /usr/share/lua /usr/share/luajit-* -name '*.lua' 2>/dev/null | sort
} >"$work/list"
mkdir "$work/patched" "$work/plain"
"$luahost" "$here/dump.lua" "$work/patched" "$work/list"
luajit "$here/dump.lua" "$work/plain" "$work/list"

same=0 other=0 named=0 failures=0
n=0
while IFS= read -r path; do
  n=$((n + 1))
  if [ ! -f "$work/plain/$n.bc" ]; then
    other=$((other + 1))
  elif grep -q "near 'continue'$" "$work/patched/$n.err" 2>/dev/null; then
    named=$((named + 1))
  elif [ ! -f "$work/patched/$n.bc" ]; then
    echo "FAIL: $path: $(cat "$work/patched/$n.err")"
    failures=$((failures + 1))
  elif cmp -s "$work/plain/$n.bc" "$work/patched/$n.bc"; then
    same=$((same + 1))
  else
    echo "FAIL: $path: $(stat -c %s "$work/patched/$n.bc") bytes, not $(stat -c %s "$work/plain/$n.bc")"
    failures=$((failures + 1))
  fi
done <"$work/list"
echo "plain Lua: $same files compile to the same bytecode, $failures differ;" \
  "$other that the unpatched engine refuses and $named that name something continue left out"
[ "$failures" -eq 0 ]
