#!/usr/bin/python3
"""The JUnit XML report read back with Debian's python3-junitparser, as a CI server reads it.

Runs the golden suite, plus two documents whose names are not clean UTF-8 (a control character,
a windows-1252 byte) and a single document, with --junit; then runs the golden suite again
without --junit but with XML_OUTPUT_FILE set. Each report must parse, and say per document what
the console said.

Usage: junit_report_readback.py RUNNER SUITE_FOLDER WORK_FOLDER
"""
import os
import re
import shutil
import subprocess
import sys

from junitparser import Error, Failure, JUnitXml

RIGHT = b"<table><tr><td>test.Arithmetic</td></tr><tr><td>x</td><td>y</td><td>sum()</td></tr>" \
        b"<tr><td>1</td><td>1</td><td>2</td></tr></table>"
WRONG = RIGHT.replace(b"<td>2</td>", b"<td>3</td>")


def expect(condition, message):
    if not condition:
        raise AssertionError(message)


def unescaped(name):
    """A name as the console prints it, with its control characters escaped, back to its bytes."""
    escapes = {b"n": b"\n", b"r": b"\r", b"t": b"\t"}
    return re.sub(rb"\\(x[0-9a-f]{2}|[nrt])",
                  lambda m: bytes([int(m.group(1)[1:], 16)]) if m.group(1).startswith(b"x") else escapes[m.group(1)],
                  name)


def readable(name):
    """A console name as the report writes it: UTF-8, or else windows-1252, control characters
    replaced."""
    name = unescaped(name)
    try:
        text = name.decode("utf-8")
    except UnicodeDecodeError:
        text = name.decode("cp1252", errors="replace")
    return "".join("\ufffd" if ord(c) < 0x20 and c not in "\t\n\r" else c for c in text)


def console_outcomes(console):
    """Readable document name -> (kind, text) from the lines "<name>: <counts>" and "<name>: failed run: ..."."""
    outcomes = {}
    for line in console.split(b"\n"):
        name, separator, rest = line.partition(b": ")
        if not separator or not (rest.endswith(b" exceptions") or rest.startswith(b"failed run: ")):
            continue
        if rest.startswith(b"failed run: "):
            outcomes[readable(name)] = ("error", rest)
        else:
            counts = [int(word) for word in rest.split()[0:7:2]]
            kind = "error" if counts[3] > 0 else "failure" if counts[1] > 0 else "passed"
            outcomes[readable(name)] = (kind, rest)
    return outcomes


def check_suite(suite, console):
    outcomes = console_outcomes(console)
    names = [case.name for case in suite]
    expect(len(names) == len(outcomes), "%d testcases, %d documents on the console" % (len(names), len(outcomes)))
    for case in suite:
        kind, text = outcomes.get(case.name, (None, None))
        expect(kind is not None, "testcase %r is not on the console" % case.name)
        expect(isinstance(case.time, float) and case.time >= 0, "time of %r" % case.name)
        results = case.result
        if kind == "passed":
            expect(not results, "%r passed, but the report has %r" % (case.name, results))
            continue
        expect(len(results) == 1, "%r: %r" % (case.name, results))
        result = results[0]
        expect(isinstance(result, Error if kind == "error" else Failure), "%r: %r" % (case.name, result))
        expect(result.message == text.decode("utf-8"), "%r: message %r, console %r" % (case.name, result.message, text))
    expect(suite.tests == len(names), "tests attribute")
    expect(suite.failures == sum(1 for v in outcomes.values() if v[0] == "failure"), "failures attribute")
    expect(suite.errors == sum(1 for v in outcomes.values() if v[0] == "error"), "errors attribute")


def main():
    runner, suite_source, work = [os.path.abspath(argument) for argument in sys.argv[1:4]]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copytree(suite_source, os.path.join(work, "suite"))
    # Names that are not clean UTF-8 must not make the report unreadable.
    with open(os.path.join(os.fsencode(work), b"suite", b"control\x01name.html"), "wb") as f:
        f.write(WRONG)
    with open(os.path.join(os.fsencode(work), b"suite", b"caf\xe9.html"), "wb") as f:
        f.write(RIGHT)
    with open(os.path.join(work, "single.html"), "wb") as f:
        f.write(WRONG)

    run = subprocess.run([runner, "--junit=report.xml", "--exit-code", "-j2", "-Dravix", "suite", "out",
                          "-Dravix", "single.html", "single-out.html"], cwd=work, capture_output=True, timeout=300)
    expect(run.returncode == 2, "exit code %d" % run.returncode)
    report = JUnitXml.fromfile(os.path.join(work, "report.xml"))
    suites = list(report)
    expect([s.name for s in suites] == ["suite", "single.html"], "suites %r" % [s.name for s in suites])

    # The folder's console part ends where the single document's run begins.
    folder_console = run.stdout[:run.stdout.index(b"\n\n")]
    check_suite(suites[0], folder_console)
    names = [case.name for case in suites[0]]
    expect("control\ufffdname.html" in names and "caf\u00e9.html" in names, "odd names: %r" % names)
    single = list(suites[1])
    expect(len(single) == 1 and single[0].name == "single.html", "single document: %r" % single)
    expect(isinstance(single[0].result[0], Failure), "single document result %r" % single[0].result)
    # The failure names the cell that was wrong, what it expected and what it got.
    expect(single[0].result[0].text == "table 1, row 3, column 3: expected 3, actual 2\n"
                                       "annotated document: single-out.html", repr(single[0].result[0].text))
    # So does every failure and error of the folder: the wrong cell of the golden suite's wrong
    # document, and both errors and the wrong cell of its document with exceptions.
    texts = {case.name: case.result[0].text for case in suites[0] if case.result}
    expect(texts["nested/deeper/wrong.html"].startswith("table 1, row 3, column 3: expected 5, actual 4\n"),
           repr(texts["nested/deeper/wrong.html"]))
    exception_lines = texts["nested/exception.html"].split("\n")
    expect(len(exception_lines) == 4 and exception_lines[0].startswith("table 1, row 3, column 1: An unhandled exception")
           and exception_lines[1] == "table 1, row 3, column 3: expected 3, actual 2"
           and exception_lines[2].startswith("table 2, row 1, column 1: "), repr(exception_lines))

    # Without --junit, the report goes where the test driver asks for it.
    environment = dict(os.environ, XML_OUTPUT_FILE=os.path.join(work, "driver.xml"))
    run = subprocess.run([runner, "-Dravix", "suite", "out2"], cwd=work, capture_output=True, env=environment,
                         timeout=300)
    expect(run.returncode == 0, "exit code %d without --exit-code" % run.returncode)
    check_suite(list(JUnitXml.fromfile(os.path.join(work, "driver.xml")))[0], run.stdout)
    print("the JUnit reports read back as the console said")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except AssertionError as failure:
        print("FAIL:", failure)
        sys.exit(1)
