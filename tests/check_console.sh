#!/usr/bin/env bash
# What luahost writes reaches a terminal as the UTF-8 it wrote, and a pipe or
# a file as its bytes: print, io.write with characters cut across writes, a
# line longer than any buffer on the way, Msg, MsgN, MsgC, standard error,
# ErrorNoHalt and an error's report. A Windows build runs in a
# pseudo-terminal under Wine's console, which converts each write to the
# console on its own, as a user's terminal has it.
# usage: check_console.sh WORK RUN...   (RUN: luahost, after its emulator)
set -euo pipefail
work=$1
shift
mkdir -p "$work"
cd "$work"
# A console shows a byte that is no character's as U+FFFD; a terminal of
# another system gets the byte.
bad=$'\xff'
case "${!#}" in
  *.exe) bad=$'\xef\xbf\xbd' ;;
esac

# Wine's console keeps each UTF-16 unit in a cell of its own, so characters
# outside the BMP are none of these.
cat >writes.lua <<'EOF'
print("café")
-- Characters cut between writes: é and € in two, € in three by a file's write.
io.write("caf\xc3") io.write("\xa9 ") io.write("\xe2\x82") io.write("\xac\n")
io.stdout:write("\xe2") io.stdout:write("\x82") io.stdout:write("\xac", " ", 1.5, "\n")
io.write("bad \xff byte\n")
-- Longer than the C runtime's buffers and than a piece of a console write
-- (4096 bytes, inside a character here).
print(string.rep("é€", 3000) .. "|")
Msg("Msg é ") MsgN("MsgN ü") MsgC(Color(255, 0, 0), "MsgC ö", "\n")
io.stderr:write("stderr ä\n")
ErrorNoHalt("ErrorNoHalt ß\n")
error(string.rep("ñ", 600), 0)
EOF
long=$(printf 'é€%.0s' $(seq 3000))
ns=$(printf 'ñ%.0s' $(seq 600))
out() { printf '%s\n' "café" "café €" "€ 1.5" "bad $1 byte" "$long|" "Msg é MsgN ü" "MsgC ö"; }
out $'\xff' >expected-out
# The report's traceback names the engine's frames: up to its heading.
printf '%s\n' "stderr ä" "[ERROR] ErrorNoHalt ß" "luahost: $ns" >expected-err
printf 'stack traceback:' >>expected-err
{ out "$bad" && cat expected-err; } >expected-terminal

failed=0
# same NAME EXPECTED GOT: GOT's bytes are EXPECTED's.
same() {
  if ! cmp -s "$2" "$3"; then
    echo "FAILED: $1: $(cmp "$2" "$3" 2>&1 || true); expected, then got:" >&2
    diff <(od -An -c "$2") <(od -An -c "$3") | head -20 >&2 || true
    failed=1
  fi
}
status() {
  if [ "$2" != 1 ]; then
    echo "FAILED: $1: exit status $2, expected 1" >&2
    failed=1
  fi
}
# Line ends as written: the Windows C runtime writes \r\n to files and pipes.
lines() { perl -0777 -pe 's/\r\n/\n/g' "$1" >"$1.lines"; }
# What a terminal shows: without the escapes that set colours and show the
# cursor, blanks Wine's console writes as cursor moves, and \r.
shown() {
  perl -0777 -pe 's/\e\[(\d*)C/" " x ($1 || 1)/ge; s/\e\[[0-9;?]*[\@-~]//g; s/\r//g;
    s/stack traceback:.*/stack traceback:/s' "$1" >"$1.shown"
}
# terminal OUTPUT REDIRECTION: writes.lua run in a pseudo-terminal wide
# enough for the long line, what it shows in OUTPUT.
terminal() {
  local command
  command="stty cols 10000 rows 50 && exec $(printf '%q ' "${run[@]}") writes.lua $2"
  env -u NO_COLOR TERM=xterm script -qec "$command" /dev/null </dev/null >"$1"
}
run=("$@")

# A pipe and a file first: where the emulator is missing it says so here.
set +e
"${run[@]}" writes.lua 2>piped-err | cat >piped-out
piped=${PIPESTATUS[0]}
set -e
[ "$piped" = 77 ] && exit 77
status "through a pipe" "$piped"
lines piped-out
same "standard output through a pipe" expected-out piped-out.lines
lines piped-err
perl -0777 -pi -e 's/stack traceback:.*/stack traceback:/s' piped-err.lines
same "standard error to a file" expected-err piped-err.lines

set +e
terminal both ""
both=$?
terminal errors ">file-out"
errors=$?
set -e
status "on a terminal" "$both"
shown both
same "standard output and standard error on a terminal" expected-terminal both.shown
status "standard output to a file, standard error on a terminal" "$errors"
lines file-out
same "standard output to a file beside a terminal" expected-out file-out.lines
shown errors
same "standard error on a terminal beside a file" expected-err errors.shown
exit "$failed"
