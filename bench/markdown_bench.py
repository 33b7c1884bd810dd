#!/usr/bin/env python3
"""A Markdown document of tables against the same tables written as HTML, run side by side.

Makes a Markdown document of about 10 MB of pipe tables, with prose, code spans and emphasis
around and in them, and an HTML document of the same tables as a person writes them (one <tr>
a line, <td> cells, the same inline markup), then runs zedozov on each in alternating rounds (the
machine is shared and noisy) and reports the best wall time and the largest peak resident memory
of each, and their ratios. Both runs mark the same cells, which the script checks by their counts
lines.

Usage: bench/markdown_bench.py [zedozov] [rounds] [megabytes]
"""
import os
import subprocess
import sys
import tempfile
import time


def tables(megabytes):
    """Yields (markdown, html) pieces of one table and the prose after it, until the size."""
    size = 0
    table = 0
    while size < megabytes * 1024 * 1024:
        md = ["| fit.Fixture | table %d | | |\n| --- | --- | --- | --- |\n" % table,
              "| item | `code` | *price* | total |\n"]
        html = ["<table>\n<tr><td>fit.Fixture</td><td>table %d</td></tr>\n" % table,
                "<tr><td>item</td><td><code>code</code></td><td><em>price</em></td><td>total</td></tr>\n"]
        for row in range(40):
            cells = ("item %d" % row, "%d" % (row * 7), "%d.%02d" % (row, row % 100), "%d" % (row * row * 7))
            md.append("| %s | `%s` | %s | **%s** |\n" % cells)
            html.append("<tr><td>%s</td><td><code>%s</code></td><td>%s</td><td><strong>%s</strong></td></tr>\n"
                        % cells)
        md.append("\nSome *prose* between the tables.\n\n")
        html.append("</table>\n<p>Some <em>prose</em> between the tables.</p>\n")
        piece = "".join(md)
        size += len(piece)
        table += 1
        yield piece, "".join(html)


def run(zedozov, document, output):
    """Wall time in seconds, peak resident memory in KB and the counts line of one run."""
    start = time.monotonic()
    child = subprocess.Popen([zedozov, "-Dravix", document, output], stdout=subprocess.PIPE)
    printed = child.stdout.read()
    child.stdout.close()
    _, status, usage = os.wait4(child.pid, 0)
    seconds = time.monotonic() - start
    # A run that failed may have printed no counts line at all: its status is checked first, so
    # that the script says what went wrong rather than failing on the missing line.
    if status != 0:
        raise SystemExit("zedozov failed on %s (exit code %d)" % (document, os.waitstatus_to_exitcode(status)))
    lines = printed.decode().splitlines()
    if not lines:
        raise SystemExit("zedozov printed no counts line for %s" % document)
    return seconds, usage.ru_maxrss, lines[0]


def main():
    zedozov = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else "build-bench/src/app/zedozov")
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    megabytes = float(sys.argv[3]) if len(sys.argv) > 3 else 10
    with tempfile.TemporaryDirectory(prefix="dravix-markdown-bench-") as work:
        md_path = os.path.join(work, "tables.md")
        html_path = os.path.join(work, "tables.html")
        with open(md_path, "w") as md, open(html_path, "w") as html:
            md.write("# Tables\n\nThe same tables as the HTML document.\n\n")
            html.write("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Tables</title>\n"
                       "</head>\n<body>\n<h1>Tables</h1>\n<p>The same tables as the HTML document.</p>\n")
            for md_piece, html_piece in tables(megabytes):
                md.write(md_piece)
                html.write(html_piece)
            html.write("</body>\n</html>\n")
        best = {"md": None, "html": None}
        peak = {"md": 0, "html": 0}
        counts = {}
        for _ in range(rounds):
            for kind, path in (("md", md_path), ("html", html_path)):
                seconds, kilobytes, line = run(zedozov, path, os.path.join(work, "out-" + kind + ".html"))
                best[kind] = seconds if best[kind] is None else min(best[kind], seconds)
                peak[kind] = max(peak[kind], kilobytes)
                counts[kind] = line
        if counts["md"] != counts["html"]:
            raise SystemExit("the documents marked different cells: %r against %r" % (counts["md"], counts["html"]))
        print("Markdown %.1f MB, HTML %.1f MB, %s" % (os.path.getsize(md_path) / 1e6, os.path.getsize(html_path) / 1e6,
                                                     counts["md"]))
        print("%-9s %10s %14s" % ("document", "best (s)", "peak RSS (MB)"))
        for kind, name in (("html", "HTML"), ("md", "Markdown")):
            print("%-9s %10.3f %14.1f" % (name, best[kind], peak[kind] / 1024))
        print("Markdown / HTML: time %.2fx, peak memory %.2fx" % (best["md"] / best["html"], peak["md"] / peak["html"]))


if __name__ == "__main__":
    main()
