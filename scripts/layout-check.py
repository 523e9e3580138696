#!/usr/bin/env python3
"""Checks a library's folders against the folder table of its README section.

usage: layout-check.py TOP LIBRARY

The table (the first one in the README's "## LIBRARY" section whose first
column is "folder" or "directory") lists the library's folders from the
bottom up (`./` for the library's own top folder): a source file may include
headers of its own folder and of the folders listed before it, never of one
listed after it. Every folder of the library that holds sources must be in
the table, and every folder of the table must hold sources. An include
without a folder names a header beside the including file (else one of the
top folder). The includes that still go upwards are listed below with their
reason; one listed that no longer exists is reported too, so that the list
only shrinks.
"""
import pathlib
import re
import sys

# (library, including file, included header): why it goes upwards.
KNOWN_UPWARDS = {
}

# Headers every folder of their library may include, whatever its place:
# the newer family's one class, whose members each folder of vesk/ defines
# (the order of the calls between those folders is kept by
# vesk_layout_check.py).
EVERYWHERE = {
    ("logic_compiler", "vesk/evesk_compiler.h"),
    ("logic_compiler", "vesk/evesk_compiler_internal.h"),
}

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def table_folders(readme, library):
    """The folders of the library's table, bottom first."""
    text = readme.read_text(encoding="utf-8")
    section = re.search(r"^## " + re.escape(library) + r"\n(.*?)(?=^## |\Z)", text, re.M | re.S)
    if not section:
        sys.exit(f"{readme}: no section '## {library}'")
    rows = None
    for line in section.group(1).splitlines():
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if rows is None:
            if line.startswith("|") and cells[0] in ("folder", "directory"):
                rows = []
            continue
        if not line.startswith("|"):
            break
        if set(cells[0]) <= set("-: "):
            continue
        rows.append(re.findall(r"`(\.|[\w/]+)/`", cells[0]))
    if not rows:
        sys.exit(f"{readme}: no folder table in '## {library}'")
    return rows


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    top = pathlib.Path(sys.argv[1])
    library = sys.argv[2]
    root = top / library
    rank = {}
    for i, row in enumerate(table_folders(top / "README.md", library)):
        for folder in row:
            rank[folder] = i
    problems = []
    used = set()

    def folder_of(relative):
        # The longest folder of the table that holds the file ("." the top
        # folder, when the table has it).
        parts = pathlib.PurePosixPath(relative).parts[:-1]
        for n in range(len(parts), 0, -1):
            name = "/".join(parts[:n])
            if name in rank:
                return name
        return "." if "." in rank else None

    def header_path(relative, header):
        # A header without a folder: beside the including file, else in
        # the top folder (the path the build's include folders would find).
        if "/" in header:
            return header
        beside = pathlib.PurePosixPath(relative).parent / header
        return beside.as_posix() if (root / beside).is_file() else header

    held = set()

    for path in sorted(root.rglob("*")):
        if path.suffix not in (".cpp", ".h", ".inc") or not path.is_file():
            continue
        relative = path.relative_to(root).as_posix()
        own = folder_of(relative)
        if own is None or (own == "." and "/" in relative):
            problems.append(f"{library}/{relative}: its folder is not in the README's table")
            continue
        held.add(own)
        for header in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
            if not (root / header_path(relative, header)).is_file():
                continue  # no header of the library (one of the stand-ins or the build)
            other = folder_of(header_path(relative, header))
            if other is None or rank[other] <= rank[own] or (library, header) in EVERYWHERE:
                continue
            key = (library, relative, header)
            if key in KNOWN_UPWARDS:
                used.add(key)
                continue
            problems.append(f"{library}/{relative}: includes {header} of {other}/, "
                            f"which the README lists above {own}/")
    for folder in sorted(set(rank) - held):
        problems.append(f"README.md: the table of '## {library}' lists {folder}/, "
                        "which holds no sources of the library")
    for key in sorted(set(KNOWN_UPWARDS) - used):
        if key[0] == library:
            problems.append(f"{library}/{key[1]}: no longer includes {key[2]}; "
                            "drop it from KNOWN_UPWARDS")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
