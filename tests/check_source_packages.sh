#!/usr/bin/env bash
# scripts/fetch-sources and the builds, on a folder of source packages that
# holds other versions too, with the machine's apt sources replaced by a
# fixture's (a mirror and a keyring of their own): the private list is made
# of those, the version asked for is kept and recorded, the others go, and
# CMake unpacks the recorded one whatever else is in the folder.
# usage: check_source_packages.sh SOURCE_DIR SOURCES_DIR
set -euo pipefail
root=$1
real=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The installed versions' files of every package fetched, and files of
# other versions beside them.
mkdir -p "$work/sources" "$work/etc/sources.list.d"
names=$(cd "$real" && ls ./*.selected | sed 's|^\./||; s|\.selected$||')
for name in $names; do cp "$real/${name}"_* "$work/sources/"; done
touch "$work/sources/luajit_9.9-1.dsc" "$work/sources/luajit_9.9.orig.tar.gz" \
  "$work/sources/benchmark_0.1-1.debian.tar.xz"

cat >"$work/etc/sources.list" <<'LIST'
# deb http://commented.invalid/debian bookworm main
deb [signed-by=/etc/keys/mirror.gpg] http://mirror.invalid/debian bookworm main contrib
deb-src http://mirror.invalid/debian bookworm main
deb-src   http://mirror.invalid/debian bookworm main
LIST
cat >"$work/etc/sources.list.d/proxy.sources" <<'LIST'
Types: deb
URIs: http://proxy.invalid/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /etc/keys/proxy.gpg

Types: deb deb-src
URIs: http://proxy.invalid/debian-security
Suites: bookworm-security
Components: main
Enabled: no
LIST
cat >"$work/apt.conf" <<CONF
Dir::Etc::sourcelist "$work/etc/sources.list";
Dir::Etc::sourceparts "$work/etc/sources.list.d";
CONF

APT_CONFIG=$work/apt.conf VESK_SOURCES_DIR=$work/sources "$root/scripts/fetch-sources" >"$work/out" 2>&1 ||
  { cat "$work/out"; fail "scripts/fetch-sources failed"; }

list=$work/sources/apt/sources.list
expected="deb-src [signed-by=/etc/keys/mirror.gpg] http://mirror.invalid/debian bookworm main contrib
deb-src http://mirror.invalid/debian bookworm main"
[ "$(cat "$list" 2>/dev/null)" = "$expected" ] || fail "the one-line list is: $(cat "$list" 2>/dev/null)"
expected=$(sed 's/^Types: deb\( deb-src\)\?$/Types: deb-src/' "$work/etc/sources.list.d/proxy.sources")
[ "$(cat "$work/sources/apt/sources.list.d/proxy.sources" 2>/dev/null)" = "$expected" ] ||
  fail "the deb822 list is: $(cat "$work/sources/apt/sources.list.d/proxy.sources" 2>/dev/null)"

for name in $names; do
  [ "$(cat "$work/sources/$name.selected" 2>/dev/null)" = "$(cat "$real/$name.selected")" ] ||
    fail "$name.selected does not name the installed version"
done
for stale in luajit_9.9-1.dsc luajit_9.9.orig.tar.gz benchmark_0.1-1.debian.tar.xz; do
  [ ! -e "$work/sources/$stale" ] || fail "$stale, of another version, is still there"
done
for file in $(cd "$real" && for name in $names; do ls "${name}"_*; done); do
  [ -e "$work/sources/$file" ] || fail "$file, of the installed version, was removed"
done

# Another version arrives after the fetch: the builds keep to the recorded one.
touch "$work/sources/luajit_9.9-1.dsc"
cmake -S "$root/tests/fixtures/source_package" -B "$work/build" \
  "-DVESK_SOURCES_DIR=$work/sources" >"$work/out" 2>&1 || { cat "$work/out"; fail "configuring failed"; }
dsc=$(cat "$real/luajit.selected")
[ "$(cat "$work/build/unpacked-name" 2>/dev/null)" = "${dsc%.dsc}" ] || fail "CMake did not unpack $dsc"

[ "$failures" -eq 0 ] && echo "source packages: the fixture's sources used, the asked-for version kept and built"
