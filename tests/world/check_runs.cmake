# How a run ends and what its exit status says, one luahost run a case:
# errors reported where the run goes on, engine.CloseServer, quit, os.exit,
# --timeout, --fast, and usage errors. LUAHOST is the program, after its emulator,
# separated by '|'; WORK a scratch folder; PREFIX how the program sees this
# machine's paths ("Z:" under Wine). Under an emulator, whose every
# start is costly, only the cases of the system's own clock, sleep and
# threads run.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" LUAHOST "${LUAHOST}")
list(REMOVE_ITEM LUAHOST "")  # no emulator
list(LENGTH LUAHOST _length)
set(emulated OFF)
if(_length GREATER 1)
  set(emulated ON)
endif()
set(failed "")

include("${CMAKE_CURRENT_LIST_DIR}/expect_run.cmake")
# run(NAME STATUS OUT ERR ARGS...): luahost ARGS, checked by expect_run.
function(run name status out err)
  expect_run("${name}" "${status}" "${out}" "${err}" . ${LUAHOST} ${ARGN})
  set(failed "${failed}" PARENT_SCOPE)
endfunction()

run("an error in a timer" 1 "went on" "in a timer.*stack traceback"
  -e "timer.Simple(0, function() error('in a timer') end)"
  -e "timer.Simple(0.02, function() print('went on') end)")
run("--timeout ends a run that takes longer" 3 "^$" "took longer than --timeout 0.3 seconds"
  --timeout 0.3 -e "timer.Create('t', 1, 0, function() end)")
run("--timeout stops code that never returns to the frame loop" 3 "^$" "--timeout 0.2 seconds"
  --timeout 0.2 -e "while true do end")
# --fast: a minute of game time well within a timeout of 20 seconds, a
# frame's time a tick on either realm; and a game folder's the same.
run("--fast runs frames back to back, a tick of game time each" 0 "^true\ttrue\n$" "^$"
  --fast --timeout 20 -e "timer.Simple(60, function() print(CurTime() >= 60, FrameTime() == engine.TickInterval()) end)")
file(REMOVE_RECURSE "${WORK}")
file(WRITE "${WORK}/lua/autorun/wait.lua"
  "timer.Simple(60, function() print(engine.TickCount() >= 60 * 66) RunConsoleCommand('quit') end)")
run("--fast with --game" 0 "^true\n$" "^$" --fast --timeout 20 --game "${PREFIX}${WORK}")
if(NOT emulated)
  run("a run whose timers all ran" 0 "^ran\n$" "^$"
    -e "timer.Simple(0, function() print('ran') end)")
  run("an error in a hook is reported with its traceback, the run goes on" 1 "went on"
    "in a hook.*stack traceback" --realm server
    -e "hook.Add('Tick', 'x', function() hook.Remove('Tick', 'x') error('in a hook') end)"
    -e "timer.Simple(0.05, function() print('went on') end)")
  set(order
    -e "seen = {} function see(what) return function() seen[#seen + 1] = what end end"
    -e "hook.Add('Tick', 'x', see('Tick')) hook.Add('Think', 'x', see('Think'))"
    -e "timer.Simple(0, function() see('timer')() print(table.concat(seen, ' ')) end)")
  run("a server's frame runs Tick, then Think, then the timers" 0 "^Tick Think timer\n$" "^$"
    --realm server ${order})
  run("a client's frame has no Tick" 0 "^Think timer\n$" "^$" --realm client ${order})
  run("an error in a console command" 1 "went on" "in a command"
    -e "concommand.Add('boom', function() error('in a command') end)"
    -e "RunConsoleCommand('boom') print('went on')")
  run("ErrorNoHalt reports an error" 1 "^$" "^\\[ERROR\\] said\n$" -e "ErrorNoHalt('said')")
  run("ProtectedCall returns whether the call ran, ErrorNoHaltWithStack adds the traceback" 1
    "^false\ttrue\n$" "^\\[ERROR\\] inside\nstack traceback:.*\\[ERROR\\] with stack\nstack traceback:"
    -e "print(ProtectedCall(error, 'inside'), ProtectedCall(print ~= nil and function() end))"
    -e "ErrorNoHaltWithStack('with stack')")
  run("CompileString reports a compile error unless asked for its text" 1 "^nil\n$"
    "^\\[ERROR\\] broken:1:" -e "print(CompileString('return +', 'broken'))")
  run("include of a file that is not there is reported, the caller goes on" 1 "^went on\n$"
    "Couldn't include file 'missing.lua' \\(File not found\\)"
    -e "include('missing.lua') print('went on')")
  run("an error in a change callback is reported, the other callbacks and the caller go on" 1
    "^second\nwent on\n$" "^\\[ERROR\\] [^\n]*in a callback\nstack traceback:"
    -e "c = CreateConVar('watched', '0')"
    -e "cvars.AddChangeCallback('watched', function() error('in a callback') end)"
    -e "cvars.AddChangeCallback('watched', function() print('second') end)"
    -e "c:SetInt(1) print('went on')")
  run("an error in an event's hook is reported, the event's source goes on" 1 "^went on\n$"
    "^\\[ERROR\\] [^\n]*in a hook\nstack traceback:"
    -e "gameevent.Listen('player_connect')"
    -e "hook.Add('player_connect', 'x', function() error('in a hook') end)"
    -e "debug.getregistry()['vesk.world'].gameEvent('player_connect', {}) print('went on')")
  run("AddCSLuaFile of a file that is not there is reported on a server" 1 "^went on\n$"
    "Couldn't AddCSLuaFile file 'missing.lua'" --realm server
    -e "AddCSLuaFile('missing.lua') AddCSLuaFile() print('went on')")
  run("the script's own error ends the run before any frame" 1 "^$" "luahost: .*stopped here"
    -e "timer.Simple(0, function() print('ran') end) error('stopped here')")
  run("engine.CloseServer ends the run after the current frame, then ShutDown" 0
    "^1\nsame frame\nshut down\n$" "^$"
    -e "timer.Create('t', 0, 0, function() print(engine.TickCount()) engine.CloseServer() end)"
    -e "timer.Simple(0, function() print('same frame') end)"
    -e "hook.Add('ShutDown', 'x', function() print('shut down') end)")
  run("quit ends the run" 0 "^1\n$" "^$"
    -e "timer.Create('t', 0, 0, function() print(engine.TickCount()) RunConsoleCommand('quit') end)")
  run("os.exit ends the run at once" 5 "^$" "^$"
    -e "timer.Simple(0, function() os.exit(5) end)"
    -e "hook.Add('ShutDown', 'x', function() print('shut down') end)")
  run("--timeout needs a number of seconds" 2 "^$" "--timeout needs a number" --timeout -1)
  run("+name needs a value" 2 "^$" "needs a name and a value" +sv_cheats)
  run("--game needs a folder" 2 "^$" "not a folder" --game "${WORK}/missing")

  # A game folder whose autorun file raises: the others and the start-up go on.
  file(REMOVE_RECURSE "${WORK}")
  file(WRITE "${WORK}/lua/autorun/a.lua" "error('in autorun')")
  file(WRITE "${WORK}/lua/autorun/b.lua" "hook.Add('Initialize', 'x', function() print('initialized') RunConsoleCommand('quit') end)")
  run("an autorun file's error is reported, the start-up goes on" 1 "^initialized\n$"
    "lua/autorun/a.lua:1: in autorun" --game "${WORK}")

  # With a client: an error in either realm alone makes the status 1, its
  # report naming the realm; engine.CloseServer ends both, the client's
  # ShutDown first, then its player leaves the server, then the server's
  # ShutDown.
  run("--client needs --game" 2 "^$" "--client needs --game DIR" --client -v)
  file(REMOVE_RECURSE "${WORK}")
  file(WRITE "${WORK}/lua/autorun/client/a.lua" "hook.Add('ShutDown', 'x', function() print('client shut down') end)")
  file(WRITE "${WORK}/lua/autorun/server/a.lua" "hook.Add('ShutDown', 'x', function() print('server shut down') end)")
  run("engine.CloseServer ends both realms" 0 "^client shut down
Dropped Player from server \\(Disconnect by user\\.\\)
server shut down
$" "^$"
    --game "${WORK}" --client -e "timer.Simple(0, engine.CloseServer)")
  file(WRITE "${WORK}/lua/autorun/client/b.lua" "error('on the client')")
  run("an error on the client alone" 1 "" "^\\[ERROR\\] \\[client\\] lua/autorun/client/b.lua:1: on the client\n"
    --game "${WORK}" --client -e "timer.Simple(0, engine.CloseServer)")
  file(REMOVE "${WORK}/lua/autorun/client/b.lua")
  file(WRITE "${WORK}/lua/autorun/server/b.lua" "timer.Simple(0, function() error('on the server') end)")
  run("an error on the server alone" 1 "" "^\\[ERROR\\] \\[server\\] lua/autorun/server/b.lua:1: on the server\n"
    --game "${WORK}" --client -e "timer.Simple(0.05, engine.CloseServer)")

  # A game folder without data/ gets it on the first write.
  file(REMOVE_RECURSE "${WORK}")
  file(MAKE_DIRECTORY "${WORK}")
  run("a folder without data/ gets it on the first write" 0 "^y\n$" "^$" --game "${WORK}"
    -e "file.Write('x.txt', 'y') print(file.Read('x.txt')) RunConsoleCommand('quit')")
endif()

if(failed)
  message(FATAL_ERROR "${failed}")
endif()
