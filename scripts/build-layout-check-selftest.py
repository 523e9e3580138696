#!/usr/bin/env python3
"""Tests scripts/build-layout-check.py with wrong changes compiled.

usage: build-layout-check-selftest.py TOP BUILD

BUILD is a built tree of TOP (its compile_commands.json names each object's
command). The unchanged build must pass the check. Then each change of
CHANGES is made to a copy of the sources; each file it changes is compiled
from the copy with its object's own command, and the check runs on the
build's objects with the changed files' objects beside them: a wrong change
must fail with its message, a harmless one pass.
"""
import concurrent.futures
import importlib.util
import json
import os
import pathlib
import shlex
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent
FOLDERS = ("interfaces", "logic_compiler", "script_compiler", "motion_compiler", "tests")


def load(name):
    found = importlib.util.spec_from_file_location(name.replace("-", "_"), HERE / name)
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


blc = load("build-layout-check.py")
lc = blc.layout_module()


class Copy:
    """A copy of the sources, each change's files written anew."""

    def __init__(self, top, where):
        self.top, self.where = top, where
        for folder in FOLDERS:
            shutil.copytree(top / folder, where / folder, ignore=shutil.ignore_patterns(
                "build*", "corpus", "*.md"))
        for library in blc.LIBRARIES:
            shutil.copy(top / library / "README.md", where / library / "README.md")
        self.saved = {}

    def read(self, relative):
        return (self.where / relative).read_text(encoding="utf-8")

    def write(self, relative, text):
        self.saved.setdefault(relative, self.read(relative))
        (self.where / relative).write_text(text, encoding="utf-8")

    def append(self, relative, text):
        self.write(relative, self.read(relative) + "\n" + text + "\n")

    def first(self, folder, suffix=".cpp"):
        """The first file of a folder (not its sub-folders), from the top."""
        found = sorted(p for p in (self.where / folder).iterdir() if p.suffix == suffix)
        if not found:
            raise SystemExit(f"self-test: no {suffix} file in {folder}")
        return found[0].relative_to(self.where).as_posix()

    def include(self, including, included):
        """An include of INCLUDED (from the top) as a path from INCLUDING."""
        rel = os.path.relpath(self.where / included, (self.where / including).parent)
        return f'#include "{rel}"'

    def undo(self):
        for relative, text in self.saved.items():
            (self.where / relative).write_text(text, encoding="utf-8")
        self.saved = {}


# ---------------------------------------------------------------- the changes

def boxes_member(c):
    """A member of EVesk_Compiler without arguments that only vesk/boxes/
    defines (a row above vesk/core/)."""
    tree = lc.Tree(c.where, "logic_compiler")
    header = c.read("logic_compiler/vesk/evesk_compiler.h")
    for name, sites in sorted(tree.defined.items()):
        if sites and all(s.row and s.row.folder == "vesk/boxes"
                         and s.d.qual[-2:-1] == ("EVesk_Compiler",) for s in sites) \
                and f" {name}();" in header:
            return name
    raise SystemExit("self-test: vesk/boxes/ defines no member of EVesk_Compiler without "
                     "arguments")


def macro_hidden_include(c):
    f = c.first("logic_compiler/codegen")
    target = c.first("logic_compiler/listcompile", ".h")
    rel = c.include(f, target).split(" ", 1)[1]
    c.append(f, f"#define LAYOUT_PROBE {rel}\n#include LAYOUT_PROBE")
    return [f], f"logic_compiler/codegen/ reads {target}"


def macro_hidden_include_in_a_header(c):
    """The hidden include in a base/ header that a listcompile/ source
    includes: the object is listcompile/'s, which may read the file, but
    the include is base/'s."""
    f = c.first("logic_compiler/listcompile")
    header = next((n for n in blc.INCLUDE.findall(c.read(f)) if n.startswith("base/")), None)
    if header is None:
        raise SystemExit(f"self-test: {f} includes no header of base/")
    target = "logic_compiler/listcompile/layout_probe.h"
    (c.where / target).write_text("// a header nothing else includes\n", encoding="utf-8")
    c.append(f"logic_compiler/{header}",
             '#define LAYOUT_PROBE "../listcompile/layout_probe.h"\n#include LAYOUT_PROBE')
    return [f], f"reads {target}, which no include line names"


def include_across(including_folder, included, said):
    """An include of INCLUDED (a header, or the first of a folder)."""
    def change(c):
        f = c.first(including_folder)
        header = included if included.endswith(".h") else c.first(included, ".h")
        c.append(f, c.include(f, header))
        return [f], said
    return change


def higher_global(c):
    low, high = c.first("logic_compiler/codegen"), c.first("logic_compiler/listcompile")
    c.append(high, "int g_layoutProbe = 1;")
    c.append(low, "extern int g_layoutProbe;\nint LayoutProbeRead() { return g_layoutProbe; }")
    return [low, high], "logic_compiler/codegen/ uses g_layoutProbe, defined in " \
                        "logic_compiler/listcompile/"


def function_named_bare(c):
    low, high = c.first("logic_compiler/codegen"), c.first("logic_compiler/listcompile")
    c.append(high, "void LayoutProbeHigher(int) {}")
    c.append(low, "void LayoutProbeHigher(int);\nvoid (*g_layoutProbeFn)(int) = "
                  "LayoutProbeHigher;")
    return [low, high], "logic_compiler/codegen/ uses LayoutProbeHigher(int), defined in " \
                        "logic_compiler/listcompile/"


def call_in_destructor(c):
    f = "logic_compiler/vesk/core/evesk_compiler.cpp"
    name = boxes_member(c)
    text = c.read(f)
    at = text.index("EVesk_Compiler::~EVesk_Compiler() {") + len(
        "EVesk_Compiler::~EVesk_Compiler() {")
    c.write(f, text[:at] + f"\n  {name}();" + text[at:])
    return [f], f"logic_compiler/vesk/core/ uses EVesk_Compiler::{name}(), defined in " \
                "logic_compiler/vesk/boxes/"


def local_struct_named_as_higher_member(c):
    f = c.first("logic_compiler/vesk/report")
    name = boxes_member(c)
    c.append(f, f"int LayoutProbeLocal() {{\n  struct Probe {{ int {name}() const {{ return 2; }} }};"
                f"\n  Probe probe;\n  return probe.{name}();\n}}")
    return [f], None


CHANGES = [
    ("an include hidden in a macro", macro_hidden_include),
    ("an include hidden in a macro in a header of a lower row",
     macro_hidden_include_in_a_header),
    ("an include from interfaces/ into a library",
     include_across("interfaces/data", "logic_compiler/base", "interfaces/ reads logic_compiler/")),
    ("an include from one library into another",
     include_across("logic_compiler/base", "script_compiler/base",
                    "logic_compiler/base/ reads script_compiler/")),
    ("an include from a library into tests/",
     include_across("logic_compiler/base", "tests/test_paths.h",
                    "logic_compiler/base/ reads tests/")),
    ("a global variable of a higher folder", higher_global),
    ("a function named without & or ()", function_named_bare),
    ("a call in a destructor's body", call_in_destructor),
    ("a function-local struct's method named as a higher member",
     local_struct_named_as_higher_member),
]


# ---------------------------------------------------------------- compiling

class Commands:
    """Each object's compile command, from compile_commands.json."""

    def __init__(self, build, units):
        entries = json.loads((build / "compile_commands.json").read_text(encoding="utf-8"))
        self.by_object = {}
        for e in entries:
            args = shlex.split(e["command"]) if "command" in e else e["arguments"]
            obj = args[args.index("-o") + 1]
            self.by_object[str(blc.absolute(e["directory"], obj))] = (e["directory"], args)
        # The object that compiles each source (a unity unit's sources are
        # among the files it reads).
        self.of_source = {}
        for unit in units:
            for dep in unit.deps:
                if dep.endswith(blc.SOURCE_SUFFIXES):
                    self.of_source.setdefault(str(blc.absolute(build, dep)),
                                              str(blc.absolute(build, unit.obj)))
        self.build = build

    def compile(self, top, where, relative, out):
        """Compiles the copy's RELATIVE alone with its object's flags into
        OUT (.o and .d): the unit of its object with that file changed."""
        obj = self.of_source.get(str(top / relative))
        if obj is None or obj not in self.by_object:
            return f"no object of the build compiles {relative}"
        directory, args = self.by_object[obj]
        command, skip = [], False
        for i, a in enumerate(args):
            if skip:
                skip = False
                continue
            if a in ("-o", "-c", "-MF", "-MT", "-MQ"):
                skip = True
                continue
            if a in ("-MD", "-MMD"):
                continue
            command.append(a.replace(str(top) + "/", str(where) + "/"))
        command += ["-MD", "-MF", f"{out}.d", "-o", f"{out}.o", "-c", str(where / relative)]
        run = subprocess.run(command, cwd=directory, capture_output=True, text=True)
        if run.returncode != 0:
            return f"{relative} does not compile with the change:\n{run.stderr[-3000:]}"
        return None


def unit_of(out, top, where):
    """The compiled change as a unit of the build: the files it read, the
    copy's paths taken back to the tree's."""
    text = pathlib.Path(f"{out}.d").read_text(encoding="utf-8").replace("\\\n", " ")
    deps = []
    for dep in text.partition(":")[2].split():
        if dep.startswith(str(where) + "/"):
            dep = str(top) + dep[len(str(where)):]
        deps.append(dep)
    return blc.Unit(f"{out}.o", deps)


def selftest(top, build):
    units = [u for u in blc.build_units(build)]
    before = blc.check(top, build, units)
    if before:
        return ["the unchanged build fails the check:\n  "
                + "\n  ".join(f"{o}: {t}" for o, t in before)]
    commands = Commands(build, units)
    failures = []
    with tempfile.TemporaryDirectory(prefix="build-layout-selftest.") as scratch:
        scratch = pathlib.Path(scratch)
        jobs = []
        for n, (what, change) in enumerate(CHANGES):
            where = scratch / f"case{n}"
            copy = Copy(top, where)
            files, expected = change(copy)
            jobs.append((what, where, files, expected))
        # The changed files compile side by side.
        with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
            runs = {(what, f): pool.submit(commands.compile, top, where, f,
                                           str(where / f"out{k}"))
                    for what, where, files, _ in jobs for k, f in enumerate(files)}
        for what, where, files, expected in jobs:
            errors = [r.result() for (w, _), r in runs.items() if w == what and r.result()]
            if errors:
                failures.append(f"{what}: " + "\n".join(errors))
                continue
            extra = [unit_of(str(where / f"out{k}"), top, where) for k in range(len(files))]
            shown = [f"{o}: {t}" for o, t in blc.check(top, build, units + extra)]
            if expected is None and shown:
                failures.append(f"{what}: the check refused it:\n  " + "\n  ".join(shown))
            elif expected is not None and not any(expected in p for p in shown):
                failures.append(f"{what}: the check did not say '{expected}'; it said:\n  "
                                + "\n  ".join(shown or ["nothing"]))
    return failures


def main(argv):
    if len(argv) != 3:
        print(__doc__, file=sys.stderr)
        return 2
    failures = selftest(pathlib.Path(argv[1]).resolve(), pathlib.Path(argv[2]).resolve())
    for f in failures:
        print(f"FAILED: {f}")
    print(f"{len(CHANGES) + 1 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
