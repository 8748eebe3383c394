# luahost --test over the fixture projects of tests/world/testrun/ (one of
# each shape, the requirements in requirements/) with the fixture test
# framework: one run a case, its exit status, output, annotations and JUnit
# file; and the projects are left as they were.
#   LUAHOST    the program, after its emulator, separated by '|'
#   SOURCE     tests/world/testrun    FRAMEWORK  the test framework's checkout
#   WORK       a scratch folder       PYTHON     reads the JUnit files
#   PREFIX     how the program sees this machine's paths ("Z:" under Wine)
# Under an emulator, whose every start is costly, the passing, failing and
# fast runs alone.
cmake_minimum_required(VERSION 3.25)
string(REPLACE "|" ";" LUAHOST "${LUAHOST}")
list(REMOVE_ITEM LUAHOST "")
list(LENGTH LUAHOST _length)
set(emulated OFF)
if(_length GREATER 1)
  set(emulated ON)
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
set(failed "")

function(listing out)
  file(GLOB_RECURSE files LIST_DIRECTORIES true RELATIVE "${SOURCE}" "${SOURCE}/*")
  set(text "")
  foreach(f IN LISTS files)
    file(TIMESTAMP "${SOURCE}/${f}" time "%s")
    string(APPEND text "${f} ${time}\n")
  endforeach()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
listing(before)

include("${CMAKE_CURRENT_LIST_DIR}/expect_run.cmake")
# run(NAME STATUS OUT ERR ENV ARGS...): luahost --test with the framework and
# ARGS, GITHUB_ACTIONS set when ENV is "annotated" and unset otherwise; its
# status is STATUS, its standard output matches OUT and its standard error
# ERR, checked by expect_run.
function(run name status out err env)
  if(env STREQUAL "annotated")
    set(env GITHUB_ACTIONS=true)
  else()
    set(env --unset=GITHUB_ACTIONS)
  endif()
  expect_run("${name}" "${status}" "${out}" "${err}" "${SOURCE}" "${CMAKE_COMMAND}" -E env ${env}
    ${LUAHOST} --gluatest "${PREFIX}${FRAMEWORK}" ${ARGN})
  set(failed "${failed}" PARENT_SCOPE)
endfunction()

# junit(NAME FILE TESTS FAILURES [PATH:LINE ...]): see check_junit.py.
function(junit name file)
  execute_process(COMMAND "${PYTHON}" "${CMAKE_CURRENT_LIST_DIR}/check_junit.py" "${WORK}/${file}" ${ARGN}
    RESULT_VARIABLE got ERROR_VARIABLE got_err)
  if(NOT got EQUAL 0)
    set(failed "${failed}${name}: the JUnit file:\n${got_err}\n" PARENT_SCOPE)
  endif()
endfunction()

set(addon --test Addon --addons requirements +addon_word cli)
run("an addon and its requirement, every case passing" 0
  "PASS minitest / a plain case.*\nluahost: 8 passed, 0 failed, 1 skipped in [0-9.]+ s\n$" "^$" plain
  ${addon} --junit "${PREFIX}${WORK}/pass.xml")
junit("an addon and its requirement" pass.xml 9 0)
# The reason holds a line break and a workflow command, which must stay
# inside the annotation's one line.
run("a failing case: its annotation, at the project's file and line" 1
  "\n::error file=lua/tests/addon/toggles\\.lua,line=7,title=toggles / fails::expected 1, got 2%0A::warning::not a command\nluahost: 8 passed, 1 failed, 1 skipped in"
  "minitest: 1 cases failed" annotated ${addon} +addon_fail 1 --junit "${PREFIX}${WORK}/fail.xml")
junit("a failing case" fail.xml 10 1 lua/tests/addon/toggles.lua:7)
run("--client: the client's cases after the server's, both realms' results" 0
  "PASS minitest / a plain case.*PASS realm / runs on the client.*luahost: 11 passed, 0 failed, 1 skipped in"
  "^$" plain ${addon} --client)
run("--client: a failing client case, its annotation at its file and line" 1
  "\n::error file=lua/tests/addon/cl_realm\\.lua,line=12,title=\\[client\\] realm / fails with addon_client_fail 1::the client's case failed\nluahost: 10 passed, 1 failed, 1 skipped in"
  "\\[ERROR\\] \\[client\\] minitest: 1 cases failed" annotated ${addon} --client +addon_client_fail 1)
# The framework's own way: the client's results announced by its hooks in
# the client realm alone, the run finished once both realms' runners are.
set(unforwarded --client +minitest_client_forward 0)
run("--client, results announced in the client realm: both realms counted" 0
  "PASS minitest / a plain case.*PASS realm / runs on the client.*luahost: 11 passed, 0 failed, 1 skipped in"
  "^$" plain ${addon} ${unforwarded} --junit "${PREFIX}${WORK}/client.xml")
junit("results announced in the client realm" client.xml 12 0)
run("--client, results announced in the client realm: a failing client case" 1
  "\n::error file=lua/tests/addon/cl_realm\\.lua,line=12,title=\\[client\\] realm / fails with addon_client_fail 1::the client's case failed\nluahost: 10 passed, 1 failed, 1 skipped in"
  "\\[ERROR\\] \\[client\\] minitest: 1 cases failed" annotated ${addon} ${unforwarded}
  +addon_client_fail 1 --junit "${PREFIX}${WORK}/client_fail.xml")
junit("a failing case announced in the client realm" client_fail.xml 12 1 lua/tests/addon/cl_realm.lua:12)
if(NOT emulated)
  run("--client, results announced in the client realm: a client runner that never finishes" 3
    "luahost: 10 passed, 0 failed, 1 skipped in [0-9.]+ s; the time ran out\n$"
    "--timeout 1 seconds" plain ${addon} ${unforwarded} +addon_client_hang 1 --fast --timeout 1)
endif()
run("--fast: a case that waits 60 s of game time, within a timeout of 30" 0
  "waits a minute of game time\n.*luahost: 9 passed, 0 failed" "^$" plain
  ${addon} +addon_wait 1 --fast --timeout 30)

if(NOT emulated)
  run("without GITHUB_ACTIONS a failure is a line, without an annotation" 1
    "luahost: failed: lua/tests/addon/toggles\\.lua:7: toggles / fails: expected 1" "cases failed"
    plain ${addon} +addon_fail 1)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=GITHUB_ACTIONS ${LUAHOST}
      --gluatest "${PREFIX}${FRAMEWORK}" ${addon} +addon_fail 1
    WORKING_DIRECTORY "${SOURCE}" OUTPUT_VARIABLE got_out ERROR_QUIET)
  if(got_out MATCHES "::error")
    string(APPEND failed "an annotation without GITHUB_ACTIONS:\n${got_out}\n")
  endif()
  run("an error in a test file: a failure outside the cases, at its line" 1
    "::error file=lua/tests/addon/broken\\.lua,line=3,title=an error outside the cases::broken on purpose\nluahost: 7 passed, 1 failed"
    "cases failed" annotated ${addon} +addon_broken 1 --junit "${PREFIX}${WORK}/broken.xml")
  junit("an error in a test file" broken.xml 9 1 lua/tests/addon/broken.lua:3)
  run("a runner that never finishes (the server closes first)" 4
    "::error title=Test runner did not exit cleanly::the server closed before GLuaTest_Finished\n"
    "^luahost: the test runner did not exit cleanly: the server closed before GLuaTest_Finished\n$"
    annotated ${addon} +addon_quit 1)
  run("a run past its time" 3 "luahost: 1 passed, 0 failed, 0 skipped in [0-9.]+ s; the time ran out\n$"
    "^luahost: stopped: the run took longer than --timeout 1 seconds\n$" plain
    ${addon} +addon_hang 1 --timeout 1)
  run("a runner that never starts (gluatest_server_enable 0)" 3
    "^luahost: 0 passed, 0 failed, 0 skipped in [0-9.]+ s; the time ran out before the runner started\n$"
    "--timeout 0.5 seconds" plain ${addon} +gluatest_server_enable 0 --fast --timeout 0.5)
  run("a gamemode, named by its info file, and its requirement" 0 "luahost: 1 passed, 0 failed" "^$"
    plain --test Mode --addons requirements +gamemode fixturemode)
  run("a server folder's contents" 0 "luahost: 1 passed, 0 failed" "^$" plain
    --test Contents +gamemode contentsmode)
  run("a server folder" 0 "luahost: 2 passed, 0 failed" "^$" plain
    --test Server +gamemode servermode)
  run("a server folder's failure is at its file in the project" 1
    "::error file=garrysmod/lua/tests/server/place\\.lua,line=13,title=server / fails with server_fail 1::"
    "" annotated --test Server +gamemode servermode +server_fail 1)

  # --overrides laid over the game folder, never through a link of the
  # project's to outside it.
  file(WRITE "${WORK}/linked/lua/tests/linked/ok.lua"
    "return {groupName = 'linked', cases = {{name = 'the project', func = function() end}}}")
  file(MAKE_DIRECTORY "${WORK}/linked/gamemodes" "${WORK}/outside")
  file(CREATE_LINK "${WORK}/outside" "${WORK}/linked/lua/planted" SYMBOLIC)
  file(WRITE "${WORK}/overrides/lua/planted/x.txt" "planted")
  file(WRITE "${WORK}/overrides/lua/tests/over/extra.lua"
    "return {groupName = 'over', cases = {{name = 'laid over', func = function() assert(file.Exists('planted/x.txt', 'LUA')) end}}}")
  run("--overrides, laid over the game folder" 0 "luahost: 2 passed, 0 failed" "^$" plain
    --test "${WORK}/linked" --overrides "${WORK}/overrides")
  if(EXISTS "${WORK}/outside/x.txt")
    string(APPEND failed "--overrides wrote through the project's link to outside the game folder\n")
  endif()

  # What keeps a project from running, each a usage error that says what.
  file(MAKE_DIRECTORY "${WORK}/empty" "${WORK}/nothing")
  run("not a project" 2 "^$" "--test .*/nothing: not a project: it holds none of garrysmod/" plain
    --test "${PREFIX}${WORK}/nothing")
  run("a requirement without --addons" 2 "^$"
    "gluatest_requirements.txt, line 2: fixture/Helper@stable is a requirement: give --addons DIR, with its checkout in DIR/helper"
    plain --test Addon)
  run("a missing requirement" 2 "^$"
    "gluatest_requirements.txt, line 2: the requirement fixture/Helper@stable is missing: no .*empty/helper"
    plain --test Addon --addons "${PREFIX}${WORK}/empty")
  foreach(line "../evil/x" "owner/../x" "owner/a..b" "owner/name/more" "-owner/name" "owner/.name"
      "owner/name@--upload-pack=x" "owner/name@a..b" "owner/name@/x" "owner name" "owner/na;me")
    string(MD5 folder "${line}")
    file(MAKE_DIRECTORY "${WORK}/${folder}/lua")
    file(WRITE "${WORK}/${folder}/gluatest_requirements.txt" "${line}\n")
    run("a requirement '${line}'" 2 "^$" "line 1: '.*' is not owner/name or owner/name@branch" plain
      --test "${PREFIX}${WORK}/${folder}" --addons "${PREFIX}${WORK}/empty")
  endforeach()
  foreach(line "+quit 1" "-x 1" "na;me 1" "a/b 1")
    string(MD5 folder "${line}")
    file(MAKE_DIRECTORY "${WORK}/${folder}/lua")
    file(WRITE "${WORK}/${folder}/gluatest_custom.cfg" "// first\n${line}\n")
    run("a setting '${line}'" 2 "^$" "gluatest_custom.cfg, line 2: '.*' is not the name of a setting"
      plain --test "${PREFIX}${WORK}/${folder}")
  endforeach()
  file(MAKE_DIRECTORY "${WORK}/nameless/gamemode")
  file(WRITE "${WORK}/nameless/info.txt" "\"base\" \"base\"\n")
  file(WRITE "${WORK}/nameless/other.txt" "\"named\"\n")
  run("a gamemode whose info file has no name for a folder" 2 "^$"
    "info.txt: the gamemode's name, its first line, is '\"base\" \"base\"', not a folder name" plain
    --test "${PREFIX}${WORK}/nameless")
  file(REMOVE "${WORK}/nameless/info.txt")
  run("a gamemode without an info file" 2 "^$" "needs its info file at its root, NAME.txt holding"
    plain --test "${PREFIX}${WORK}/nameless")
  run("--test beside a script" 2 "^$" "--test runs the project's suite alone, not beside a script"
    plain --test Addon x.lua)
  foreach(usage "--test Addon|--test needs --gluatest DIR" "--junit x.xml -e print(1)|--junit belongs to a test run")
    string(REPLACE "|" ";" usage "${usage}")
    list(POP_BACK usage message)
    separate_arguments(usage)
    execute_process(COMMAND ${LUAHOST} ${usage} WORKING_DIRECTORY "${SOURCE}"
      RESULT_VARIABLE got ERROR_VARIABLE got_err)
    if(NOT got EQUAL 2 OR NOT got_err MATCHES "${message}")
      string(APPEND failed "luahost ${usage}: status ${got}, expected 2 and '${message}':\n${got_err}\n")
    endif()
  endforeach()
endif()

listing(after)
if(NOT before STREQUAL after)
  string(APPEND failed "the projects changed:\n${before}\n---\n${after}\n")
endif()
if(failed)
  message(FATAL_ERROR "${failed}")
endif()
