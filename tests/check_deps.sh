#!/usr/bin/env bash
# scripts/deps with dpkg, apt-get and id replaced by stand-ins: which
# packages it finds missing from dpkg's answer (a package installed in both
# widths among them), and how it waits for another apt-get's lock.
# usage: check_deps.sh SOURCE_DIR
set -euo pipefail
root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir "$work/bin"
# dpkg-query -W -f FORMAT answers from $work/status ("NAME:ARCH STATUS" a
# line) for the names it is asked about, as dpkg does: a name without an
# architecture matches every width installed, each in FORMAT.
cat >"$work/bin/dpkg-query" <<'FAKE'
#!/usr/bin/env bash
format=${2#-f=}
shift 2
status=1
for name in "$@"; do
  if [[ $name == *:* ]]; then pattern="^$name "; else pattern="^$name:"; fi
  while read -r package state; do
    status=0
    line=${format//'${Package}'/${package%%:*}}
    line=${line//'${Architecture}'/${package#*:}}
    line=${line//'${db:Status-Status}'/$state}
    printf "${line//%/%%}"
  done < <(grep -E "$pattern" "$VESK_FAKE/status")
done
exit "$status"
FAKE
cat >"$work/bin/dpkg" <<'FAKE'
#!/usr/bin/env bash
case "$1" in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) echo i386 ;;
  *) exit 1 ;;
esac
FAKE
printf '#!/bin/sh\necho 0\n' >"$work/bin/id"
# apt-get notes each call; the first $VESK_FAKE/locked calls find the lock
# taken; with $VESK_FAKE/broken it fails as for a package it does not know.
cat >"$work/bin/apt-get" <<'FAKE'
#!/usr/bin/env bash
echo "$*" >>"$VESK_FAKE/calls"
count=$(wc -l <"$VESK_FAKE/calls")
if [ "$count" -le "$(cat "$VESK_FAKE/locked")" ]; then
  echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2
  exit 100
fi
if [ -f "$VESK_FAKE/broken" ]; then echo "E: Unable to locate package libedit2" >&2; exit 100; fi
FAKE
chmod +x "$work/bin"/*
export VESK_FAKE=$work
deps() { PATH="$work/bin:$PATH" "$root/scripts/deps" "$@"; }

cat >"$work/status" <<'STATUS'
libedit2:amd64 installed
libedit2:i386 installed
googletest:all installed
wine32:i386 installed
gcc:amd64 installed
half:amd64 half-configured
gone:amd64 config-files
STATUS
# Packages asked about, and those of them missing.
cases=(
  "libedit2 libedit2:i386" ""
  "googletest wine32:i386 gcc" ""
  "gcc:i386 wine32" "gcc:i386 wine32"
  "half gone" "half gone"
  "unknown libedit2" "unknown"
)
for ((i = 0; i < ${#cases[@]}; i += 2)); do
  # shellcheck disable=SC2086
  got=$(deps --missing ${cases[i]} | xargs)
  [ "$got" = "${cases[i + 1]}" ] || fail "of '${cases[i]}', missing: '$got', not '${cases[i + 1]}'"
done

# Installing: every package installed but libedit2:i386.
: >"$work/status"
deps --missing | awk '/:/ {print $1, "installed"; next} {print $1 ":amd64 installed"}' |
  grep -v '^libedit2:i386 ' >"$work/status.all"
mv "$work/status.all" "$work/status"
# Runs scripts/deps with apt-get's lock taken for the first LOCKED calls.
install() {
  echo "$1" >"$work/locked"
  shift
  rm -f "$work/calls"
  status=0
  env "$@" PATH="$work/bin:$PATH" "$root/scripts/deps" --no-sources >"$work/out" 2>&1 || status=$?
}
install 2
{ [ "$status" -eq 0 ] && grep -q 'holds the lock; waiting for it' "$work/out" &&
  [ "$(grep -c '^update' "$work/calls")" -eq 3 ] && tail -1 "$work/calls" | grep -q '^install .*libedit2:i386'; } ||
  fail "with the lock free after two tries: exit $status, calls: $(xargs <"$work/calls"); said: $(cat "$work/out")"
install 1000 VESK_APT_LOCK_WAIT=0
{ [ "$status" -eq 1 ] && grep -q 'still holds the lock after 0 seconds' "$work/out" &&
  [ "$(wc -l <"$work/calls")" -eq 1 ]; } ||
  fail "with the lock held: exit $status, calls: $(xargs <"$work/calls"); said: $(cat "$work/out")"
touch "$work/broken"
install 0
{ [ "$status" -ne 0 ] && grep -q 'Unable to locate package' "$work/out" &&
  ! grep -q 'lock' "$work/out" && [ "$(wc -l <"$work/calls")" -eq 1 ]; } ||
  fail "with apt-get failing otherwise: exit $status, calls: $(xargs <"$work/calls"); said: $(cat "$work/out")"
rm "$work/broken"
install 0 VESK_APT_LOCK_WAIT=soon
{ [ "$status" -eq 2 ] && grep -q "VESK_APT_LOCK_WAIT is 'soon'" "$work/out"; } ||
  fail "with a wait that is not a number: exit $status, said: $(cat "$work/out")"

[ "$failures" -eq 0 ] && echo "scripts/deps: both widths read, the lock waited for within its bound"
