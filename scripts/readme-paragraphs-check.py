#!/usr/bin/env python3
"""Checks that no prose paragraph of a README is too long to read at a glance.

usage: readme-paragraphs-check.py [--limit WORDS] TOP

Reads every README.md that git tracks under TOP (or, outside a git checkout,
every README.md under TOP but build trees) and prints each paragraph of more
than WORDS words (130 by default) with its file and first line. A paragraph
is a run of non-blank lines; a heading, a line of a table, an HTML comment
and a fenced code block are not prose and end the paragraph before them; a
list item starts a paragraph of its own. Words are what split() finds.
"""
import pathlib
import re
import subprocess
import sys

LIMIT = 130
BULLET = re.compile(r"^\s*[-*+]\s")
NUMBERED = re.compile(r"^\s*\d{1,9}[.)]\s")
FENCE = re.compile(r"^\s*(```|~~~)")


def readmes(top):
    """The README.md files under top, from git when it knows them."""
    try:
        names = subprocess.run(["git", "-C", str(top), "ls-files", "*README.md", "README.md"],
                               capture_output=True, text=True, check=True).stdout.split()
        if names:
            return sorted({top / n for n in names})
    except (OSError, subprocess.CalledProcessError):
        pass
    return sorted(p for p in top.rglob("README.md")
                  if not any(part.startswith(("build", ".")) for part in p.relative_to(top).parts))


def paragraphs(text):
    """(first line, words) of each prose paragraph of a Markdown text."""
    found, start, words = [], 0, 0
    fence, in_list = None, False

    def close():
        nonlocal start, words
        if words:
            found.append((start, words))
        start, words = 0, 0

    for number, line in enumerate(text.splitlines(), 1):
        mark = FENCE.match(line)
        if fence:
            if mark and mark.group(1) == fence:
                fence = None
            continue
        if mark:
            close()
            fence = mark.group(1)
            continue
        stripped = line.strip()
        if (not stripped or stripped.startswith(("#", "|", "<!--"))):
            close()
            continue
        # A bullet starts an item anywhere; a number only within a list (in
        # running text "8313. Every ..." is a sentence's end).
        if BULLET.match(line) or (NUMBERED.match(line) and in_list):
            close()
        if not words:
            start = number
            in_list = bool(BULLET.match(line) or NUMBERED.match(line))
        words += len(stripped.split())
    close()
    return found


def main(argv):
    limit = LIMIT
    if len(argv) == 4 and argv[1] == "--limit":
        limit, argv = int(argv[2]), [argv[0], argv[3]]
    if len(argv) != 2:
        sys.exit(__doc__)
    top = pathlib.Path(argv[1])
    problems = 0
    for readme in readmes(top):
        for line, words in paragraphs(readme.read_text(encoding="utf-8")):
            if words > limit:
                print(f"{readme.relative_to(top)}:{line}: a paragraph of {words} words "
                      f"(at most {limit}): split or cut it")
                problems += 1
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
