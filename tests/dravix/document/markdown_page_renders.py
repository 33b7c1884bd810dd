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
from summary_page_renders import NestingChecker, read_png  # noqa: E402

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
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--hide-scrollbars", "--force-color-profile=srgb"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")
    subprocess.run(["chromium"] + flags + ["--user-data-dir=" + os.path.join(work, "profile"),
                    "--window-size=%d,%d" % (WIDTH, HEIGHT), "--screenshot=" + shot, "file://" + page],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
    if not os.path.exists(shot):
        problems.append("chromium wrote no screenshot")
    else:
        width, height, rows = read_png(shot)
        if (width, height) != (WIDTH, HEIGHT):
            problems.append("screenshot is %dx%d, not %dx%d" % (width, height, WIDTH, HEIGHT))
        counts = {}
        for row in rows:
            for pixel in row:
                counts[pixel] = counts.get(pixel, 0) + 1
        for what, (colour, least) in EXPECTED_COLOURS.items():
            if counts.get(colour, 0) < least:
                problems.append("too little %s colour #%02x%02x%02x: %d pixels"
                                % ((what,) + colour + (counts.get(colour, 0),)))
        if len(counts) < 20:
            problems.append("the picture has only %d colours: no text was drawn" % len(counts))
    for problem in problems:
        print("FAIL:", problem)
    if problems:
        return 1
    print("the Markdown page rendered: %s" % shot)
    return 0


if __name__ == "__main__":
    sys.exit(main())
