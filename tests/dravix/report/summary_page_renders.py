#!/usr/bin/python3
"""The summary page of a folder run, rendered by a real browser.

Runs the golden suite with the test runner, checks that the page's tags nest properly, takes a
screenshot of it with headless Chromium and reads the PNG back (with zlib only): the test fails
unless the picture has the requested size and shows the page's header and a row of each outcome
colour, so a page that does not render (or renders blank, or as an error page) fails.

Usage: summary_page_renders.py RUNNER SUITE_FOLDER WORK_FOLDER
"""
import html.parser
import os
import shutil
import struct
import subprocess
import sys
import zlib

WIDTH, HEIGHT = 1100, 700
# Colours the page must show: the header band, and the rows of passed, wrong and failed documents.
EXPECTED_COLOURS = {
    "header": (0x24, 0x29, 0x2F),
    "passed row": (0xCF, 0xFF, 0xCF),
    "wrong row": (0xFF, 0xCF, 0xCF),
    "exception or failed row": (0xFF, 0xFF, 0xCF),
}
VOID_ELEMENTS = {"meta", "br", "hr", "img", "input", "link"}


class NestingChecker(html.parser.HTMLParser):
    """Fails on an end tag that does not close the innermost open element."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.problems = []

    def handle_starttag(self, tag, attrs):
        if tag not in VOID_ELEMENTS:
            self.open.append(tag)

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            self.problems.append("</%s> closes %s at line %d" % (tag, self.open[-1:] or "nothing", self.getpos()[0]))
        else:
            self.open.pop()


def read_png(path):
    """Width, height and rows of (r, g, b) tuples of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    position, idat, header = 8, b"", None
    while position < len(data):
        length, kind = struct.unpack(">I4s", data[position:position + 8])
        body = data[position + 8:position + 8 + length]
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        position += 12 + length
    width, height, depth, colour_type, _, _, interlace = header
    if depth != 8 or colour_type not in (2, 6) or interlace != 0:
        raise ValueError("unexpected PNG format %r" % (header,))
    channels = 4 if colour_type == 6 else 3
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous, at = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[at], bytearray(raw[at + 1:at + 1 + stride])
        at += 1 + stride
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                predictor = left if pa <= pb and pa <= pc else (up if pb <= pc else up_left)
                line[i] = (line[i] + predictor) & 0xFF
        rows.append([tuple(line[i:i + 3]) for i in range(0, stride, channels)])
        previous = line
    return width, height, rows


def screenshot_colours(page, shot, work, width, height):
    """Takes a screenshot of the page file with headless Chromium into shot and reads it back: what
    is wrong with the picture (no screenshot, another size), as lines, and how many pixels of each
    colour it shows."""
    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--hide-scrollbars", "--force-color-profile=srgb"]
    # Chromium does not start as root without it, and it turns off Chromium's protection.
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        flags.append("--no-sandbox")
    subprocess.run(["chromium"] + flags + ["--user-data-dir=" + os.path.join(work, "profile"),
                    "--window-size=%d,%d" % (width, height), "--screenshot=" + shot,
                    "file://" + os.path.abspath(page)],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)
    if not os.path.exists(shot):
        return ["chromium wrote no screenshot"], {}
    problems = []
    shot_width, shot_height, rows = read_png(shot)
    if (shot_width, shot_height) != (width, height):
        problems.append("screenshot is %dx%d, not %dx%d" % (shot_width, shot_height, width, height))
    counts = {}
    for row in rows:
        for pixel in row:
            counts[pixel] = counts.get(pixel, 0) + 1
    return problems, counts


def screenshot_problems(page, shot, work, width, height, expected):
    """Takes a screenshot of the page file with headless Chromium into shot and reads it back: what
    is wrong with it, as lines. expected maps a name to a colour and the fewest pixels of it the
    picture must show; the picture must also have the size asked for and show text."""
    problems, counts = screenshot_colours(page, shot, work, width, height)
    if not counts:
        return problems
    for what, (colour, least) in expected.items():
        if counts.get(colour, 0) < least:
            problems.append("too little %s colour #%02x%02x%02x: %d pixels"
                            % ((what,) + colour + (counts.get(colour, 0),)))
    if len(counts) < 20:
        problems.append("the picture has only %d colours: no text was drawn" % len(counts))
    return problems


def verdict(problems, success):
    """Prints each problem, or the line of success when there is none; the exit code."""
    for problem in problems:
        print("FAIL:", problem)
    if problems:
        return 1
    print(success)
    return 0


def main():
    runner, suite, work = [os.path.abspath(argument) for argument in sys.argv[1:4]]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copytree(suite, os.path.join(work, "suite"))
    subprocess.run([runner, "-Dravix", "suite", "out", "--jobs=2"], cwd=work, check=True,
                   stdout=subprocess.DEVNULL, timeout=120)
    page = os.path.join(work, "out", "dravix-summary.html")

    checker = NestingChecker()
    with open(page, encoding="utf-8") as f:
        checker.feed(f.read())
    checker.close()
    problems = checker.problems + (["unclosed: %s" % checker.open] if checker.open else [])

    shot = os.path.join(work, "summary.png")
    # A row or the header band is hundreds of pixels wide and over twenty high.
    problems += screenshot_problems(page, shot, work, WIDTH, HEIGHT,
                                    {what: (colour, 5000) for what, colour in EXPECTED_COLOURS.items()})
    return verdict(problems, "the summary page rendered: %s" % shot)


if __name__ == "__main__":
    sys.exit(main())
