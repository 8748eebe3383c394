"""Checks a JUnit XML file luahost --test wrote: it parses, and holds the
counts and the failures expected.

usage: check_junit.py FILE TESTS FAILURES [PATH:LINE ...]
  TESTS     the number of test cases, errors outside the cases included
  FAILURES  the failures and errors
  PATH:LINE each failure's or error's file and line, in order
"""
import sys
import xml.etree.ElementTree as tree

name, tests, failures, *places = sys.argv[1:]
root = tree.parse(name).getroot()
problems = []
if root.tag != "testsuites":
    problems.append(f"the root is <{root.tag}>, not <testsuites>")
cases = root.findall("testsuite/testcase")
failed = [c for c in cases if c.find("failure") is not None or c.find("error") is not None]
if len(cases) != int(tests):
    problems.append(f"{len(cases)} test cases, expected {tests}")
if len(failed) != int(failures):
    problems.append(f"{len(failed)} failed, expected {failures}")
total = sum(int(root.get(k, "0")) for k in ("failures", "errors"))
if total != len(failed):
    problems.append(f"<testsuites> counts {total} failures and errors, its cases {len(failed)}")
found = []
for case in failed:
    element = case.find("failure") if case.find("failure") is not None else case.find("error")
    if not element.get("message"):
        problems.append(f"the failure of {case.get('name')!r} has no message")
    found.append(f"{case.get('file')}:{case.get('line')}")
if found != places:
    problems.append(f"failures at {found}, expected {places}")
if problems:
    sys.exit(f"{name}:\n  " + "\n  ".join(problems))
