#!/usr/bin/env python3
"""Keeps the folder order of logic_compiler/vesk/.

vesk/ is one class (EVesk_Compiler) behind one header, so its include graph
alone does not show which folder uses which. This check reads, for every
source file of vesk/, the files it includes and the member functions of
EVesk_Compiler it calls, finds the folder that defines each of those members
(the file holding `EVesk_Compiler::name(`; members defined in the class
header belong to vesk/ itself), and refuses every include or
call of a folder above the caller's own in LEVELS. The class headers
(CLASS_HEADERS) may be included from every folder. The README's folder table
of logic_compiler lists the vesk/ folders in the same order (its `vesk/`
(headers) row aside); an order that differs from LEVELS is refused too.

Usage: vesk_layout_check.py SOURCE_DIR [--matrix]
  --matrix  print the calls counted between folders (caller -> owner).
"""
import os
import re
import sys
from collections import Counter, defaultdict

# Bottom first: a folder may include and call its own level and the levels
# before it. Folders on one line share a level.
LEVELS = [
    ["types"],
    ["report"],
    ["files"],
    ["."],
    ["operands"],
    ["il"],
    ["boxes"],
    ["ladder"],
]

CLASS = "EVesk_Compiler"
# The class and the helpers its sources share: every folder includes them
# (the calls they stand for are checked one by one).
CLASS_HEADERS = {"evesk_compiler.h", "evesk_compiler_internal.h"}


def level_of(folder):
    for index, folders in enumerate(LEVELS):
        if folder in folders:
            return index
    return None


def strip_code(text):
    """Blanks comments, string and character literals, keeping line breaks."""
    out = []
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            j = text.find("\n", i)
            j = n if j < 0 else j
            i = j
        elif text.startswith("/*", i):
            j = text.find("*/", i + 2)
            j = n if j < 0 else j + 2
            out.append("\n" * text.count("\n", i, j))
            i = j
        elif c == '"' and text.startswith('R"', i - 1):
            m = re.match(r'"([^(\s]*)\(', text[i:])
            end = text.find(")" + m.group(1) + '"', i) if m else -1
            j = n if end < 0 else end + len(m.group(1)) + 2
            out.append('""' + "\n" * text.count("\n", i, j))
            i = j
        elif c in "\"'":
            j = i + 1
            while j < n and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            out.append(c + c)
            i = j + 1
        else:
            out.append(c)
            i += 1
    return "".join(out)


KEYWORDS = {"return", "else", "case", "throw", "new", "delete", "co_return", "do", "not", "and", "or"}


def is_declaration(code, at):
    """True where the name at `at` follows a type (a declaration), not an
    expression."""
    before = code[code.rfind("\n", 0, at) + 1:at].rstrip()
    if not before:
        # A declaration may wrap its return type onto the line before.
        before = code[:at].rstrip()
        last = before.rfind("\n")
        before = before[last + 1:]
        if before.endswith((";", "{", "}", ")", ",", "(")) or before.lstrip().startswith("#"):
            return False
    if before.endswith(("*", "&")):
        return True
    m = re.search(r"(\w+)\s*(?:<[^<>()]*>)?$", before)
    if m and before.endswith(">") and not m.group(0).endswith(">"):
        return False
    return bool(m) and m.group(1) not in KEYWORDS


def readme_order(readme):
    """The vesk/ folders of the README's logic_compiler table, bottom first,
    as LEVELS names them ("." for vesk/ itself); None without a table."""
    try:
        with open(readme, encoding="utf-8") as f:
            text = f.read()
    except OSError:
        return None
    section = re.search(r"^## logic_compiler\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    if not section:
        return None
    order = []
    for line in section.group(1).splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        m = re.fullmatch(r"`vesk/(\w*)/?`(.*)", cells[0]) if line.startswith("|") else None
        # The class headers may be included from every folder: no level.
        if m and "(headers)" not in m.group(2):
            order.append(m.group(1) or ".")
    return order or None


def main(argv):
    if len(argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    top = os.path.join(argv[1], "logic_compiler", "vesk")
    files = {}
    for root, _, names in os.walk(top):
        for name in sorted(names):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(root, name)
                folder = os.path.relpath(root, top)
                with open(path, encoding="utf-8") as f:
                    raw = f.read()
                files[os.path.relpath(path, top)] = (folder, raw, strip_code(raw))

    problems = []
    levels = [folder for level in LEVELS for folder in level]
    readme = readme_order(os.path.join(argv[1], "README.md"))
    if readme is None:
        problems.append("README.md: no vesk/ rows in the folder table of '## logic_compiler'")
    elif readme != levels:
        problems.append(f"README.md: the vesk/ rows of its folder table go {' '.join(readme)}, "
                        f"LEVELS goes {' '.join(levels)}")
    for rel, (folder, _, _) in files.items():
        if level_of(folder) is None:
            problems.append(f"vesk/{rel}: its folder '{folder}' has no level in LEVELS")

    # Members by the folders that define them.
    owners = defaultdict(set)
    definition = re.compile(r"\b" + CLASS + r"::(~?\w+)\s*\(")
    for rel, (folder, _, code) in files.items():
        for m in definition.finditer(code):
            if m.group(1) not in (CLASS, "~" + CLASS):
                owners[m.group(1)].add(folder)
    # Members declared and defined in the class header itself.
    header = files.get("evesk_compiler.h")
    if header:
        for m in re.finditer(r"\b(\w+)\s*\([^;{}]*\)\s*(?:const\s*)?(?:noexcept\s*)?\{", header[2]):
            if m.group(1) not in owners and m.group(1) not in ("if", "for", "while", "switch"):
                owners[m.group(1)].add(".")

    # Calls by name, on this or on another object; those through the rung
    # walk's interface (m_rungWalk->, set up by the ladder for the boxes)
    # are the one sanctioned way up.
    call = re.compile(r"(?<![\w:~])(?<!m_rungWalk->)(\w+)\s*\(|\b" + CLASS + r"::(\w+)\s*\(")
    include = re.compile(r'^\s*#\s*include\s*"vesk/([^"]+)"', re.M)
    matrix = Counter()
    for rel, (folder, raw, code) in sorted(files.items()):
        mine = level_of(folder)
        if mine is None:
            continue
        for m in include.finditer(raw):
            if m.group(1) in CLASS_HEADERS:
                continue
            target = os.path.dirname(m.group(1)) or "."
            theirs = level_of(target)
            if theirs is not None and theirs > mine:
                line = raw.count("\n", 0, m.start()) + 1
                problems.append(f"vesk/{rel}:{line}: includes vesk/{m.group(1)} of a higher folder")
        for m in call.finditer(code):
            name = m.group(1) or m.group(2)
            where = owners.get(name)
            if not where:
                continue
            if not m.group(2) and is_declaration(code, m.start()):
                continue
            # A definition of the member (its qualified name after nothing
            # but its return type on the line) is no call.
            if m.group(2):
                start = code.rfind("\n", 0, m.start()) + 1
                if re.fullmatch(r"[\w:<>*&,\s]*", code[start:m.start()]):
                    continue
            lowest = min(where, key=level_of)
            if lowest != folder:
                matrix[(folder, lowest)] += 1
            if level_of(lowest) > mine:
                line = code.count("\n", 0, m.start()) + 1
                problems.append(f"vesk/{rel}:{line}: calls {name} of vesk/{lowest}, a higher folder")

    if "--matrix" in argv:
        for (caller, owner), count in sorted(matrix.items()):
            print(f"{caller:10} -> {owner:10} {count}")
    for p in problems:
        print(p, file=sys.stderr)
    if problems:
        print(f"{len(problems)} layout problem(s); the order is LEVELS in {__file__}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
