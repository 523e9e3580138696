#!/usr/bin/env python3
"""Checks that the script compiler's message table and its message ids agree.

usage: message-ids-check.py TOP

Every entry of the table (script_compiler/base/messages.cpp) names its id
by a name of script_compiler/base/msgid.h (the compiler refuses any other
name); this keeps the other direction: every id named in msgid.h, apart from
the range bounds (kFirst..., kLast...), has a text in the table or is listed
in the table's kWithoutText.
"""
import pathlib
import re
import sys


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    base = pathlib.Path(sys.argv[1]) / "script_compiler" / "base"
    ids = re.findall(r"inline constexpr int (k\w+) = \d+;", (base / "msgid.h").read_text())
    table = (base / "messages.cpp").read_text(encoding="utf-8")
    problems = []
    if re.search(r"^\s*\{\d+,", table, re.M):
        problems.append("messages.cpp: an entry gives its id as a number, not by its name")
    named = set(re.findall(r"msg::(k\w+)", table))
    for name in ids:
        if name.startswith(("kFirst", "kLast")) or name in named:
            continue
        problems.append(f"msgid.h: {name} has no text in messages.cpp and is not in kWithoutText")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
