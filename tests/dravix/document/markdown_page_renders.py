#!/usr/bin/python3
"""The page made of a Markdown document, rendered by a real browser.

Runs a Markdown document of right, wrong and failing cells with the test runner, checks that the
output is a complete page whose tags nest properly (a doctype, a UTF-8 charset, the first heading
as its title), takes a screenshot of it with headless Chromium and reads the PNG back: the test
fails unless the picture shows the marks of each kind in their colours, on the page's white, with
text drawn, so that a page whose stylesheet hid the marks, or that did not render, fails.

Usage: markdown_page_renders.py RUNNER DOCUMENT WORK_FOLDER
"""
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "report"))
from summary_page_renders import NestingChecker, screenshot_problems, verdict  # noqa: E402

WIDTH, HEIGHT = 1000, 700
# A marked cell is some ten thousand pixels; the page's background most of the picture.
EXPECTED_COLOURS = {
    "right cell": ((0xCF, 0xFF, 0xCF), 2000),
    "wrong cell": ((0xFF, 0xCF, 0xCF), 2000),
    "exception cell": ((0xFF, 0xFF, 0xCF), 2000),
    "page background": ((0xFF, 0xFF, 0xFF), WIDTH * HEIGHT // 3),
}


def main():
    runner, document, work = [os.path.abspath(argument) for argument in sys.argv[1:4]]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    page = os.path.join(work, "page.html")
    subprocess.run([runner, "-Dravix", document, page], cwd=work, check=True, stdout=subprocess.DEVNULL, timeout=120)

    problems = []
    with open(page, encoding="utf-8") as f:
        text = f.read()
    if not text.startswith("<!DOCTYPE html>\n"):
        problems.append("the page does not start with a doctype")
    if '<meta charset="utf-8">' not in text:
        problems.append("the page declares no UTF-8 charset")
    title = re.search(r"<title>(.*?)</title>", text)
    if title is None or title.group(1) != "Checkout":
        problems.append("the title is %r, not the first heading" % (title and title.group(1)))
    checker = NestingChecker()
    checker.feed(text)
    checker.close()
    problems += checker.problems + (["unclosed: %s" % checker.open] if checker.open else [])

    shot = os.path.join(work, "page.png")
    problems += screenshot_problems(page, shot, work, WIDTH, HEIGHT, EXPECTED_COLOURS)
    return verdict(problems, "the Markdown page rendered: %s" % shot)


if __name__ == "__main__":
    sys.exit(main())
