#!/usr/bin/python3
"""The set-up and tear-down sections of a document, rendered by a real browser.

Runs the golden suite of nested set-ups with the test runner and takes screenshots of one output
document with headless Chromium: its set-up holds a wrong cell, so its section is open and shows
the wrong mark's colour; its tear-down passed, so its section is folded and its right cell (the page's only one) hidden.
The same page with the tear-down's section opened must show more of the right mark's colour, so a
page whose sections did not fold, or did not open, fails.

Usage: document_sections_render.py RUNNER SUITE WORK_FOLDER
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "report"))
from summary_page_renders import NestingChecker, screenshot_colours, verdict  # noqa: E402

WIDTH, HEIGHT = 1000, 700
RIGHT, WRONG = (0xCF, 0xFF, 0xCF), (0xFF, 0xCF, 0xCF)
# A marked cell is a few thousand pixels at this size.
LEAST = 800


def main():
    runner, suite, work = [os.path.abspath(argument) for argument in sys.argv[1:4]]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    subprocess.run([runner, "-Dravix", suite, os.path.join(work, "out")], cwd=work, stdout=subprocess.DEVNULL,
                   timeout=120)
    page = os.path.join(work, "out", "inner", "deeper", "c.html")
    with open(page, encoding="windows-1252") as f:
        text = f.read()
    problems = []
    checker = NestingChecker()
    checker.feed(text)
    checker.close()
    problems += checker.problems + (["unclosed: %s" % checker.open] if checker.open else [])
    if '<details open class="dravix-setup"' not in text or '<details class="dravix-teardown"' not in text:
        problems.append("the set-up is not open or the tear-down not folded")

    folded, folded_counts = screenshot_colours(page, os.path.join(work, "folded.png"), work, WIDTH, HEIGHT)
    opened_page = os.path.join(work, "opened.html")
    with open(opened_page, "w", encoding="windows-1252") as f:
        f.write(text.replace('<details class="dravix-teardown"', '<details open class="dravix-teardown"'))
    opened, opened_counts = screenshot_colours(opened_page, os.path.join(work, "opened.png"), work, WIDTH, HEIGHT)
    problems += folded + opened
    if folded_counts.get(WRONG, 0) < 2 * LEAST:
        problems.append("the open set-up and the document show %d pixels of the wrong mark, not two cells' worth"
                        % folded_counts.get(WRONG, 0))
    if opened_counts.get(RIGHT, 0) < folded_counts.get(RIGHT, 0) + LEAST:
        problems.append("opening the tear-down showed %d more pixels of the right mark, not its cell"
                        % (opened_counts.get(RIGHT, 0) - folded_counts.get(RIGHT, 0)))
    return verdict(problems, "the sections rendered, folded and opened: %s" % work)


if __name__ == "__main__":
    sys.exit(main())
