#!/usr/bin/env python3
"""Checks that no source folder includes a header of a folder above it.

The folders and what each may include are listed in ARCHITECTURE.md; LAYERS below is that list.
Run by the build (target check_layers, part of every build), so an include that goes upward
fails the build with the file, the line and the rule it breaks, and so does a folder of sources
that the list does not place.
"""
import os
import re
import sys

ENGINE = ["dravix/document", "dravix/engine", "dravix/binding", "dravix/fixtures"]
RUNNER = ["dravix/run", "dravix/suite", "dravix/report", "dravix/cli"]

# folder below src/ -> the folders whose headers it may include (besides the standard library's
# and other libraries' own).
LAYERS = {
    "tools": ["tools"],
    "platform": ["tools", "platform"],
    "dravix/document": ["tools", "dravix/document"],
    "dravix/engine": ["tools"] + ENGINE[:2],
    "dravix/binding": ["tools"] + ENGINE[:3],
    "dravix/fixtures": ["tools"] + ENGINE,
    "dravix/run": ["tools"] + ENGINE + ["dravix/run"],
    "dravix/suite": ["tools"] + ENGINE + ["dravix/run", "dravix/suite"],
    "dravix/report": ["tools"] + ENGINE + ["dravix/run", "dravix/report"],
    "dravix/cli": ["tools"] + ENGINE + RUNNER,
    "dravix/compat": ["tools"] + ENGINE,
    "zorvant": ["tools", "platform", "zorvant"] + ENGINE,
    "app": ["tools", "platform", "zorvant"] + ENGINE + RUNNER,
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def folder_of(header):
    """The folder below src/ that a project header lives in, or None for another library's."""
    for folder in sorted(LAYERS, key=len, reverse=True):
        if header.startswith(folder + "/"):
            return folder
    return None


def unlisted_folders(source):
    """A problem line for each folder below src/ that holds sources but is not in LAYERS.

    Such a folder's includes would go unchecked, and an include of its headers would pass as
    another library's, so a new folder fails the check until it is given its place in the order.
    """
    root = os.path.join(source, "src")
    unlisted = []
    for path, folders, names in os.walk(root):
        folders.sort()
        folder = os.path.relpath(path, root).replace(os.sep, "/")
        if folder not in LAYERS and any(name.endswith((".h", ".cpp")) for name in names):
            unlisted.append("src/%s: holds sources but is not a layer of tools/check-layers.py; give it its place "
                            "in LAYERS and in ARCHITECTURE.md" % ("" if folder == "." else folder + "/"))
    return unlisted


def main(source):
    problems = unlisted_folders(source)
    for folder, allowed in sorted(LAYERS.items()):
        path = os.path.join(source, "src", folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            if not name.endswith((".h", ".cpp")):
                continue
            with open(os.path.join(path, name), encoding="utf-8", errors="replace") as f:
                for number, line in enumerate(f, 1):
                    match = INCLUDE.match(line)
                    if not match:
                        continue
                    target = folder_of(match.group(1))
                    if target is not None and target not in allowed:
                        problems.append("src/%s/%s:%d: includes %s, but %s may include only %s" %
                                        (folder, name, number, match.group(1), folder, ", ".join(allowed)))
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")))
