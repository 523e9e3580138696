#!/usr/bin/env python3
"""Checks the libraries' folders against their tables from what the build
produced.

usage: build-layout-check.py TOP BUILD
  (the environment's NM and NINJA name the tools, else nm and ninja)

TOP is the source tree, BUILD a build tree of it whose libraries (and hosts)
are built. Where layout-check.py reads the sources with a lexer of its own,
this check reads what the compiler saw and wrote, so that no syntax (a macro,
a name without a call, a destructor) hides a dependency:

  includes  the dependency list the compiler wrote for each object (with
            Ninja the build's log, `ninja -t deps`; else the objects' .d
            files): every file the object's sources read, after macros and
            relative paths;
  symbols   each object's symbol table (`nm`): every function and variable
            it uses and does not define, resolved to the objects that define
            it.

An object belongs to the row of its sources' folder (the build compiles a
folder's files together, never two folders' in one object). The rules are
those of each library's folder table (read by layout-check.py: TABLE_AT):

  - an object of a row includes the files of its own row, of the rows it
    uses and of what those include in turn (a header of a used row may
    include what its own row uses), and uses (calls, names, reads) only
    symbols defined in its own row or in the rows its table cell names;
  - no library includes or uses another library or tests/ (a fuzz target
    may read the tests' access views);
  - interfaces/ (the stand-ins below every library) includes and uses no
    library and nothing of tests/;
  - every file of the tree an object read is named by an include line of
    a file it read: a dependency list does not say which file included
    which, so an include through a macro (whose row could not be told) is
    refused wherever it stands.

What the build cannot show stays with layout-check.py: the room records
inside one folder (a member's `// room:` comment), a class befriending a
higher one, a member declared in one folder and defined in another.
"""
import collections
import concurrent.futures
import importlib.util
import os
import pathlib
import re
import shutil
import subprocess
import sys

LIBRARIES = ("logic_compiler", "script_compiler", "motion_compiler")
STANDINS = "interfaces"
TESTS = "tests"
SOURCE_SUFFIXES = (".cpp", ".cc", ".cxx", ".c")
# nm's letters: defined and visible to other objects; weak (an inline
# function or template instance every user carries); undefined.
STRONG = set("TDBRGSCu")
WEAK = set("WVwvi")
# A class's virtual table, its type information and their names: the
# object that defines the class's first virtual member carries them, and
# every object that builds or checks an object of the class uses them. What
# such a use needs is the class's header, which the include check holds.
CLASS_DATA = ("_ZTV", "_ZTI", "_ZTS", "_ZTT")


def layout_module():
    """layout-check.py, whose table reader this check shares."""
    path = pathlib.Path(__file__).with_name("layout-check.py")
    loader_entry = importlib.util.spec_from_file_location("layout_check", path)
    module = importlib.util.module_from_spec(loader_entry)
    loader_entry.loader.exec_module(module)
    return module


Unit = collections.namedtuple("Unit", "obj deps")   # an object and the files it read


# ---------------------------------------------------------------- the build

def ninja_units(build):
    """(object, [files read]) of every object in the build's log."""
    out = subprocess.run([os.environ.get("NINJA") or "ninja", "-C", str(build), "-t", "deps"], capture_output=True,
                         text=True, check=True).stdout
    units, current = [], None
    for line in out.splitlines():
        if not line.strip():
            current = None
        elif not line.startswith(" ") and ": #deps" in line:
            current = Unit(line.split(": #deps")[0], [])
            units.append(current)
        elif current is not None:
            current.deps.append(line.strip())
    return units


def depfile_units(build):
    """(object, [files read]) from the .d files the compiler left (a build
    with another generator)."""
    units = []
    for d in sorted(build.rglob("*.o.d")):
        text = d.read_text(encoding="utf-8", errors="replace").replace("\\\n", " ")
        _, _, rest = text.partition(":")
        units.append(Unit(str(d)[:-2], rest.split()))
    return units


def build_units(build):
    if (build / "build.ninja").is_file() and shutil.which(os.environ.get("NINJA") or "ninja"):
        return ninja_units(build)
    return depfile_units(build)


def absolute(build, path):
    return pathlib.Path(os.path.normpath(os.path.join(build, path)))


# ---------------------------------------------------------------- rows

class Rows:
    """Where a file of the tree lies: (area, row), area a library, the
    stand-ins, the tests or None (the system, the build tree)."""

    def __init__(self, top, lc, problems):
        self.top = top
        self.tables, self.lc = {}, lc
        for library in LIBRARIES:
            table = lc.read_table(top, library, problems)
            if table is not None:
                self.tables[library] = table
        # An include reaches what the rows it uses include: the uses closed.
        self.reach = {}
        for library, table in self.tables.items():
            for row in table:
                seen, todo = set(), [row.index]
                while todo:
                    for other in table[todo.pop()].uses:
                        if other not in seen:
                            seen.add(other)
                            todo.append(other)
                self.reach[(library, row.index)] = seen

    def place(self, path):
        try:
            relative = path.relative_to(self.top)
        except ValueError:
            return None, None
        area = relative.parts[0] if relative.parts else None
        if area in self.tables:
            inner = relative.relative_to(area).as_posix()
            folder = pathlib.PurePosixPath(inner).parent.as_posix()
            part = "headers" if inner.endswith(self.lc.HEADER_SUFFIXES) else "sources"
            row = next((r for r in self.tables[area] if r.folder == folder
                        and r.part in (None, part)), None)
            return area, row
        if area in (STANDINS, TESTS):
            return area, None
        return None, None

    def shown(self, path):
        return path.relative_to(self.top).as_posix()


class Owner(collections.namedtuple("Owner", "area row")):
    """Who an object belongs to: a library's row or the stand-ins."""

    @property
    def name(self):
        if self.row is None or self.row.folder == ".":
            return f"{self.area}/" + (self.row.name[2:] if self.row else "")
        return f"{self.area}/{self.row.name}"


def unit_owners(rows, units, build, problems):
    """The owner of each object whose sources lie in a library or in the
    stand-ins (tests and the system's are left out): {object: Owner}."""
    owners = {}
    for unit in units:
        if not unit.obj.endswith(".o"):
            continue
        srcs = [absolute(build, d) for d in unit.deps if d.endswith(SOURCE_SUFFIXES)]
        # The log keeps the objects of sources since removed or renamed.
        if not absolute(build, unit.obj).is_file() or not all(s.is_file() for s in srcs):
            continue
        places = {}
        if any(rows.place(src)[0] == TESTS for src in srcs):
            continue  # a test's object (tests may compile a library's source)
        for src in srcs:
            area, row = rows.place(src)
            if area in rows.tables or area == STANDINS:
                places.setdefault(Owner(area, row), src)
        if not places:
            continue
        if len(places) > 1:
            problems.append((unit.obj, "compiles the sources of " + ", ".join(
                sorted(f"{rows.shown(s)} ({o.name})" for o, s in places.items()))
                + ": one object holds one row's sources"))
            continue
        owner = next(iter(places))
        if owner.area in rows.tables and owner.row is None:
            problems.append((rows.shown(places[owner]), "its folder is not in the table"))
            continue
        owners[unit.obj] = owner
    return owners


def may_include(rows, owner, area, row):
    """Whether an object of owner may read a file of (area, row)."""
    if area is None:
        return True
    if owner.area == STANDINS:
        return area == STANDINS
    if area == STANDINS:
        return True
    if area == TESTS:
        return owner.row.folder == "fuzz"
    if area != owner.area:
        return False
    return row is None or row is owner.row or row.index in rows.reach[(owner.area,
                                                                         owner.row.index)]


def may_use(rows, owner, other):
    """Whether an object of owner may use a symbol defined by other."""
    if other.area == STANDINS:
        return True
    if owner.area == STANDINS or other.area != owner.area:
        return False
    return other.row is owner.row or other.row.index in owner.row.uses


# ---------------------------------------------------------------- checks

def include_problems(rows, units, owners, build):
    for unit in units:
        owner = owners.get(unit.obj)
        if owner is None:
            continue
        for dep in unit.deps:
            path = absolute(build, dep)
            area, row = rows.place(path)
            if may_include(rows, owner, area, row):
                continue
            what = row.name if row is not None else f"{area}/"
            if area != owner.area:
                what = f"{area}/" if row is None else f"{area}/{row.name}"
            yield (unit.obj, f"{owner.name} reads {rows.shown(path)} ({what}), "
                             f"which it does not use")


INCLUDE = re.compile(r'^[ \t]*#[ \t]*include(?:_next)?[ \t]*["<]([^">\n]+)[">]', re.M)
_named = {}


def named_includes(path):
    """The header names a file's include lines spell out."""
    if path not in _named:
        try:
            text = path.read_text(encoding="utf-8", errors="replace")
        except OSError:
            text = ""
        _named[path] = INCLUDE.findall(text)
    return _named[path]


def hidden_include_problems(rows, units, owners, build):
    """A file of the tree that an object read but that no include line of
    the files it read names (an include through a macro): the rows of the
    file whose include hid it cannot be told, so the form is refused."""
    for unit in units:
        owner = owners.get(unit.obj)
        if owner is None:
            continue
        read = [absolute(build, d) for d in unit.deps]
        mine = {p for p in read if rows.place(p)[0] is not None}
        reached = {p for p in read if p.suffix in SOURCE_SUFFIXES}
        todo = list(reached)
        while todo:
            here = todo.pop()
            for name in named_includes(here):
                beside = absolute(here.parent, name)
                hits = [beside] if beside in mine else \
                    [p for p in mine if p.as_posix().endswith("/" + name)]
                for hit in hits:
                    if hit not in reached:
                        reached.add(hit)
                        todo.append(hit)
        for path in sorted(mine - reached):
            yield (unit.obj, f"{owner.name} reads {rows.shown(path)}, which no include "
                             "line names (an include through a macro)")


def symbols(objects):
    """{object: (defined strongly, defined weakly, undefined)} from nm, a
    few objects to a run, the runs side by side."""
    def some(batch):
        out = subprocess.run([os.environ.get("NM") or "nm", "-P", "-A", *batch], capture_output=True, text=True,
                             check=True).stdout
        found = {obj: (set(), set(), set()) for obj in batch}
        for line in out.splitlines():
            obj, _, rest = line.partition(": ")
            parts = rest.split()
            if obj not in found or len(parts) < 2:
                continue
            strong, weak, undefined = found[obj]
            name, kind = parts[0], parts[1]
            if name.startswith(CLASS_DATA):
                continue
            if kind == "U":
                undefined.add(name)
            elif kind in STRONG:
                strong.add(name)
            elif kind in WEAK:
                weak.add(name)
        return found
    table, todo = {}, []
    for obj in objects:
        known = _read.get(obj)
        if known and known[0] == os.stat(obj).st_mtime_ns:
            table[obj] = known[1]
        else:
            todo.append(obj)
    batches = [todo[i:i + 16] for i in range(0, len(todo), 16)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=os.cpu_count() or 4) as pool:
        for found in pool.map(some, batches):
            table.update(found)
            for obj, read in found.items():
                _read[obj] = (os.stat(obj).st_mtime_ns, read)
    return table


_read = {}   # object -> (its time, what nm read), for a caller that checks again


def demangled(names):
    if not names or not shutil.which("c++filt"):
        return {n: n for n in names}
    out = subprocess.run(["c++filt"], input="\n".join(names), capture_output=True,
                         text=True).stdout.splitlines()
    return dict(zip(names, out)) if len(out) == len(names) else {n: n for n in names}


def symbol_problems(rows, owners, table):
    strong, weak = collections.defaultdict(set), collections.defaultdict(set)
    for obj, (s, w, _) in table.items():
        for name in s:
            strong[name].add(owners[obj])
        for name in w:
            weak[name].add(owners[obj])
    found = []
    for obj, (_, _, undefined) in sorted(table.items()):
        owner = owners[obj]
        for name in sorted(undefined):
            defining = strong.get(name) or weak.get(name)
            if not defining or owner in defining:
                continue
            if any(may_use(rows, owner, other) for other in defining):
                continue
            found.append((obj, owner, name, sorted(defining, key=lambda o: o.name)))
    names = demangled(sorted({f[2] for f in found}))
    for obj, owner, name, defining in found:
        yield (obj, f"{owner.name} uses {names[name]}, defined in "
                    f"{', '.join(o.name for o in defining)}, which it does not use")


def check(top, build, units=None):
    """The problems of the tree at TOP built in BUILD, as (object, text);
    units: the build's objects and the files they read (the build's own
    when None)."""
    top, build = pathlib.Path(top).resolve(), pathlib.Path(build).resolve()
    problems = []
    lc = layout_module()
    rows = Rows(top, lc, problems)
    if units is None:
        units = build_units(build)
    owners = unit_owners(rows, units, build, problems)
    if not any(o.area in LIBRARIES for o in owners.values()):
        problems.append((str(build), "holds no object of the libraries: build them first"))
        return problems
    problems += list(include_problems(rows, units, owners, build))
    problems += list(hidden_include_problems(rows, units, owners, build))
    objects = [absolute(build, o) for o in owners]
    table = symbols([str(o) for o in objects])
    by_obj = {str(absolute(build, o)): owner for o, owner in owners.items()}
    problems += list(symbol_problems(rows, by_obj, table))
    return problems


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    problems = check(argv[1], argv[2])
    for obj, text in problems:
        print(f"{obj}: {text}", file=sys.stderr)
    if problems:
        print(f"{len(problems)} layout problem(s) in what {argv[2]} built; the rules: each "
              "library's table (scripts/layout-check.py, TABLE_AT)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
