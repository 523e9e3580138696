#!/usr/bin/env python3
"""Tests scripts/layout-check.py on broken copies of the tree.

usage: layout-check-selftest.py TOP
       layout-check-selftest.py --without-python TOP CMAKE C_COMPILER CXX_COMPILER

The first form copies the library READMEs and the sources of TOP into a temporary
folder, checks that the copy passes, then makes each change of CHANGES to the
copy in turn (undoing it after): a wrong change must fail the check with its
message, a harmless one must leave it passing. The second form
configures TOP as the test build does, with a Python that does not exist,
and expects the configure to stop.
"""
import importlib.util
import pathlib
import shutil
import subprocess
import sys
import tempfile

HERE = pathlib.Path(__file__).resolve().parent


def load_checker():
    found = importlib.util.spec_from_file_location("layout_check", HERE / "layout-check.py")
    module = importlib.util.module_from_spec(found)
    found.loader.exec_module(module)
    return module


lc = load_checker()


class Copy:
    """A copy of the tree's library READMEs and sources; edits are undone by undo()."""

    def __init__(self, top, where):
        self.top = where
        keep = set(lc.SOURCE_SUFFIXES)

        # Only folders and sources are copied (a file another test writes
        # and removes meanwhile is not read).
        def ignore(folder, names):
            return [n for n in names if n == "corpus" or n.startswith("build")
                    or (pathlib.Path(n).suffix not in keep
                        and not pathlib.Path(folder, n).is_dir())]
        for folder in ("logic_compiler", "script_compiler", "motion_compiler", "interfaces",
                       "tests"):
            shutil.copytree(top / folder, where / folder, ignore=ignore)
        for library in ("logic_compiler", "script_compiler", "motion_compiler"):
            shutil.copy(top / library / "README.md", where / library / "README.md")
        self.saved = {}
        self.cleanups = []

    def path(self, relative):
        return self.top / relative

    def first(self, folder, suffix=".cpp"):
        """The first file of a folder (not its sub-folders) with the suffix,
        from the top."""
        files = sorted(p for p in self.path(folder).iterdir() if p.suffix == suffix)
        if not files:
            raise SystemExit(f"self-test: no {suffix} file in {folder}/ to change")
        return files[0].relative_to(self.top).as_posix()

    def _save(self, relative):
        path = self.path(relative)
        if relative not in self.saved:
            self.saved[relative] = path.read_text(encoding="utf-8") if path.exists() else None
        return path

    def write(self, relative, text):
        path = self._save(relative)
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text, encoding="utf-8")

    def read(self, relative):
        return self.path(relative).read_text(encoding="utf-8")

    def prepend(self, relative, line):
        self.write(relative, line + "\n" + self.read(relative))

    def append(self, relative, text):
        self.write(relative, self.read(relative) + "\n" + text + "\n")

    def replace(self, relative, old, new):
        text = self.read(relative)
        if old not in text:
            raise SystemExit(f"self-test: '{old}' is not in {relative}")
        self.write(relative, text.replace(old, new, 1))

    def remove(self, relative):
        self._save(relative)
        self.path(relative).unlink()

    def into_body(self, relative, line, last=False):
        """Adds LINE as the first statement of the first (or last) function
        of the file whose body opens at the end of a line."""
        lexed, parsed = lc.parsed(self.path(relative))
        bodies = sorted(d.body for d in parsed.definitions if d.body)
        if not bodies:
            raise SystemExit(f"self-test: no function body in {relative} to change")
        at = bodies[-1] if last else bodies[0]
        lines = self.read(relative).split("\n")
        lines.insert(at, line)
        self.write(relative, "\n".join(lines))

    def undo(self):
        for relative, text in self.saved.items():
            path = self.path(relative)
            if text is None:
                path.unlink(missing_ok=True)
            else:
                path.write_text(text, encoding="utf-8")
        self.saved = {}
        for cleanup in self.cleanups:
            cleanup()
        self.cleanups = []


def ladder_member(copy):
    """A member of EVesk_Compiler that only vesk/ladder/ defines."""
    tree = lc.Tree(copy.top, "logic_compiler")
    for name, sites in sorted(tree.defined.items()):
        if name not in lc.STANDARD_MEMBERS and sites and all(
                s.row and s.row.folder == "vesk/ladder" and s.d.qual[-2:-1] == ("EVesk_Compiler",)
                for s in sites):
            return name
    raise SystemExit("self-test: vesk/ladder/ defines no member of EVesk_Compiler")


def member_of(copy, library, folder):
    """(class, member) of a member only FOLDER defines, and that no file
    of the library declares elsewhere."""
    tree = lc.Tree(copy.top, library)
    for name, sites in sorted(tree.defined.items()):
        if name not in lc.STANDARD_MEMBERS and sites and all(
                s.row and s.row.folder == folder and s.d.member and not s.d.local
                for s in sites):
            return "::".join(sites[0].d.qual[:-1]), name
    raise SystemExit(f"self-test: {folder}/ defines no member")


def declared_member(copy, library, folder):
    """(class, member) declared in a header of FOLDER and defined there."""
    tree = lc.Tree(copy.top, library)
    for qual, sites in sorted(tree.declared.items()):
        here = [s for s in tree.defined.get(qual[-1], []) if s.d.qual == qual]
        if len(qual) > 1 and any(s.row.folder == folder and s.file.endswith(".h")
                                 for s in sites) \
                and here and all(s.row and s.row.folder == folder for s in here):
            return "::".join(qual[:-1]), qual[-1]
    raise SystemExit(f"self-test: {folder}/ declares no member it defines")


def header(copy, folder):
    """The first header of FOLDER, as an include names it."""
    return copy.first(folder, ".h").split("/", 1)[1]


# Includes: (library, what, the including folder, the included folder, the
# lines that include its first header {h}, the words of the check or None
# for a harmless include).
INCLUDES = [
    ("logic_compiler", "matrix/ includes listcompile/, above it but not in its uses",
     "matrix", "listcompile", '#include "{h}"', "of listcompile/, which matrix/ does not use"),
    ("logic_compiler", "draw/ (uses nothing of the library) includes base/",
     "draw", "base", '#include "{h}"', "of base/, which draw/ does not use"),
    ("logic_compiler", "vesktypes/ (uses nothing) includes the class header",
     "vesktypes", "vesk", '#include "{h}"', "of vesk/, which vesktypes/ does not use"),
    ("logic_compiler", 'an include of a higher folder through "../"',
     "base", "listcompile", '#include "../{h}"', "of listcompile/, which base/ does not use"),
    ("logic_compiler", "an include of a higher folder in <>",
     "base", "listcompile", "#include <{h}>", "of listcompile/, which base/ does not use"),
    ("logic_compiler", "an include of a higher folder in an #else", "matrix", "listcompile",
     '#ifdef PROBE\n#else\n#include "{h}"\n#endif', "of listcompile/, which matrix/ does not use"),
    ("logic_compiler", "the library includes host/",
     "codegen", "host", '#include "{h}"', "of host/, which codegen/ does not use"),
    ("script_compiler", "a row includes one after it (a table without uses)",
     "base", "lex", '#include "{h}"', "of lex/, which base/ does not use"),
    ("motion_compiler", "./ includes plot/", ".", "plot", '#include "{h}"',
     "of plot/, which ./ does not use"),
    ("logic_compiler", "an include in comments", "matrix", "listcompile",
     '// #include "{h}"\n/* a note:\n#include "{h}"\n*/', None),
    ("logic_compiler", "an include under #if 0", "matrix", "listcompile",
     '#if 0\n#include "{h}"\n#endif', None),
    ("logic_compiler", "an include in a raw string", "matrix", "listcompile",
     'const char* kLayoutProbe = R"x(\n#include "{h}"\n)x";', None),
]


def include_change(library, including, included, lines, words):
    def change(c):
        h = header(c, f"{library}/{included}")
        c.prepend(c.first(f"{library}/{including}"), lines.format(h=h))
        return words and f"includes {library}/{h} {words}"
    return change


# Calls and definitions: (library, what, change(copy) -> the words of the
# check, or None for a harmless change).
def qualified_member_call(c):
    name = ladder_member(c)
    c.into_body(c.first("logic_compiler/vesk/report"), f"  EVesk_Compiler::{name}();")
    return f"calls EVesk_Compiler::{name} of vesk/ladder/, which vesk/report/ does not use"


def plain_member_call(c):
    name = ladder_member(c)
    c.into_body(c.first("logic_compiler/vesk/report"), f"  {name}();")
    return f"calls EVesk_Compiler::{name} of vesk/ladder/, which vesk/report/ does not use"


def call_through_pointer(c):
    cls, name = member_of(c, "logic_compiler", "listcompile")
    c.into_body(c.first("logic_compiler/codegen"), f"  walker->{name}(0);")
    return f"calls {cls}::{name} of listcompile/, which codegen/ does not use"


def free_function_call(c):
    c.append(c.first("logic_compiler/listcompile"), "void LayoutProbeFree(int) {}")
    c.into_body(c.first("logic_compiler/matrix"), "  LayoutProbeFree(1);")
    return "calls LayoutProbeFree of listcompile/, which matrix/ does not use"


def call_after_digit_separator(c):
    c.append(c.first("script_compiler/compiler"), "void layout_probe() {}")
    c.into_body(c.first("script_compiler/inet"), "  long rate = 1'000; layout_probe();")
    return "calls layout_probe of compiler/, which inet/ does not use"


def call_lines_after_digit_separator(c):
    # The separator stands in the file's first function, the call in its
    # last: the lexer reads on past 1'000'000.
    c.append(c.first("script_compiler/compiler"), "void layout_probe() {}")
    where = c.first("script_compiler/inet")
    c.into_body(where, "  layout_probe();", last=True)
    c.into_body(where, "  const long layout_probe_rate = 1'000'000;")
    return "calls layout_probe of compiler/, which inet/ does not use"


def call_through_interface(lower):
    """A call from codegen/ through an interface that base/ (lower: the
    call is fine) or listcompile/ (above codegen/) declares."""
    def change(c):
        interface = "struct LayoutProbe { virtual void LayoutProbeEmit() = 0; };"
        implementation = ("struct LayoutProbeImpl : LayoutProbe "
                          "{ void LayoutProbeEmit() override {} };")
        if lower:
            c.append(c.first("logic_compiler/base", ".h"), interface)
            c.append(c.first("logic_compiler/listcompile"), implementation)
        else:
            c.append(c.first("logic_compiler/listcompile"), interface + "\n" + implementation)
        c.into_body(c.first("logic_compiler/codegen"), "  sink->LayoutProbeEmit();")
        return None if lower else "LayoutProbeEmit of listcompile/, which codegen/ does not use"
    return change


def member_address(body):
    """A member of vesk/ladder/ reached from vesk/report/ through its
    address: BODY(name) is the statement that takes it."""
    def change(c):
        name = ladder_member(c)
        c.into_body(c.first("logic_compiler/vesk/report"), body(name))
        return f"calls EVesk_Compiler::{name} of vesk/ladder/, which vesk/report/ does not use"
    return change


def member_through_alias(c):
    name = ladder_member(c)
    where = c.first("logic_compiler/vesk/report")
    c.append(where, "using LayoutProbeSelf = EVesk_Compiler;")
    c.into_body(where, f"  LayoutProbeSelf::{name}();")
    return f"calls EVesk_Compiler::{name} of vesk/ladder/, which vesk/report/ does not use"


def member_through_typedef(c):
    name = ladder_member(c)
    c.into_body(c.first("logic_compiler/vesk/report"),
                f"  typedef EVesk_Compiler LayoutProbeSelf; LayoutProbeSelf::{name}();")
    return f"calls EVesk_Compiler::{name} of vesk/ladder/, which vesk/report/ does not use"


def friend_of_a_higher_folder(c):
    cls, _ = member_of(c, "logic_compiler", "listcompile")
    c.append(c.first("logic_compiler/matrix", ".h"),
             f"class LayoutProbeFriendly {{\n  friend class {cls};\n  int hidden_ = 0;\n}};\n")
    return f"befriends {cls} of listcompile/, which matrix/ does not use"


def friend_of_a_lower_folder(c):
    cls, _ = member_of(c, "logic_compiler", "base")
    c.append(c.first("logic_compiler/matrix", ".h"),
             f"class LayoutProbeFriendly {{\n  friend class {cls};\n  int hidden_ = 0;\n}};\n")


def member_after_a_default_argument(c):
    # A parameter's default ("= __builtin_LINE()") is no initialiser: the
    # members after it stay the class's own (CellAt is also a member of
    # vesk/report/).
    c.append(c.first("logic_compiler/matrix", ".h"),
             "struct Probe {\n  int Fail(int line = __builtin_LINE()) { return line; }\n"
             "  int CellAt(int row) const { return row; }\n"
             "  int Use() const { return CellAt(1); }\n};\n")


def member_defined_in_another_folder(c):
    cls, name = declared_member(c, "logic_compiler", "base")
    c.append(c.first("logic_compiler/codegen"), f"void {cls}::{name}() {{}}")
    return f"defines {cls}::{name}, which a header of base/ declares"


def calls_in_literals(c):
    name = ladder_member(c)
    c.into_body(c.first("logic_compiler/vesk/report"),
                f"  const char* probe = \"EVesk_Compiler::{name}()\"; char q = '\"'; "
                f"const char* r = R\"({name}())\"; // {name}();")


def local_lambda_named_as_function(c):
    name = ladder_member(c)
    c.into_body(c.first("logic_compiler/vesk/report"), f"  auto {name} = [] {{}};\n  {name}();")


def unreadable_uses(c):
    lines = c.read("logic_compiler/README.md").split("\n")
    at = next(i for i, line in enumerate(lines) if line.startswith("| `matrix/` |"))
    lines[at] = lines[at][:lines[at].rstrip(" |").rfind("|")] + "| whatever it needs |"
    c.write("logic_compiler/README.md", "\n".join(lines))
    return "the uses of matrix/ name 'whatever it needs', which is no row"


def folder_not_in_table(folder):
    def change(c):
        c.write(f"logic_compiler/{folder}/probe.cpp", "int probe() { return 0; }\n")
        return f"logic_compiler/{folder}/probe.cpp: its folder is not in the table"
    return change


def row_without_sources(c):
    for path in sorted(c.path("logic_compiler/archive").iterdir()):
        c.remove(path.relative_to(c.top).as_posix())
    return "the table lists archive/, which holds no sources"


def table_moved(c):
    c.replace("logic_compiler/README.md", "## logic_compiler\n", "## logic compiler\n")
    return "has no heading '## logic_compiler'"


def known_entry_gone(c):
    key = ("logic_compiler", "calls", "vesk/report/evesk_compiler_report.cpp", "NoSuchHelper")
    lc.KNOWN[key] = "a violation mended"
    c.cleanups.append(lambda: lc.KNOWN.pop(key))
    return "no longer calls NoSuchHelper: drop its entry from KNOWN"


def room_member(copy, folder):
    """A member declared with a room that does not take in FOLDER, and
    that no file of FOLDER names today."""
    tree = lc.Tree(copy.top, "logic_compiler")
    owners, _ = tree.rooms()
    for name, (places, _) in sorted(owners.items()):
        if folder + "/" not in places and not any(
                key[2].startswith(folder + "/") and key[3] == name for key in lc.KNOWN):
            return name
    raise SystemExit(f"self-test: no member of a room outside {folder}/")


def use_of_another_room(c):
    name = room_member(c, "vesk/report")
    c.into_body(c.first("logic_compiler/vesk/report"), f"  (void){name};")
    return f"uses {name}, the state of"


def room_member_in_words(c):
    name = room_member(c, "vesk/report")
    c.into_body(c.first("logic_compiler/vesk/report"),
                f"  const char* probe = \"{name}\";  // {name}")


def use_in_its_own_room(c):
    tree = lc.Tree(c.top, "logic_compiler")
    owners, _ = tree.rooms()
    name, folder = next((n, p) for n, (places, _) in sorted(owners.items())
                        for p in sorted(places) if p.endswith("/") and p != "vesk/")
    c.into_body(c.first("logic_compiler/" + folder.rstrip("/")), f"  (void){name};")


def room_that_names_nothing(c):
    h = "logic_compiler/vesk/evesk_compiler.h"
    text = c.read(h)
    at = text.index("// room: ") + len("// room: ")
    c.write(h, text[:at] + "vesk/nowhere/ " + text[at:])
    return "names vesk/nowhere/, which is no folder or file of the library"


def room_state_in_a_macro(c):
    name = room_member(c, "vesk/report")
    c.into_body(c.first("logic_compiler/vesk/report"),
                f"#define LAYOUT_PROBE {name}\n  (void)LAYOUT_PROBE;")
    return f"uses {name}, the state of"


def room_comment_deleted(c):
    h = "logic_compiler/vesk/evesk_compiler.h"
    lines = c.read(h).split("\n")
    at = next(i for i, line in enumerate(lines) if lc.ROOM.match(line))
    name = lc.ROOM.match(lines[at]).group(1)
    lines[at] = lines[at][:lines[at].index("//")].rstrip()
    c.write(h, "\n".join(lines))
    return f"{name}, a member of EVesk_Compiler, whose state is walled off in rooms, names no room"


def local_struct_named_as_higher_member(c):
    name = ladder_member(c)
    c.into_body(c.first("logic_compiler/vesk/report"),
                f"  struct Probe {{ int {name}() const {{ return 0; }} }};\n"
                f"  Probe probe; (void)probe.{name}();")


CHANGES = [(library, what, include_change(library, *rest)) for library, what, *rest in INCLUDES] + [
    ("logic_compiler", "a qualified member call of a higher folder on its own line",
     qualified_member_call),
    ("logic_compiler", "a plain member call of a higher folder", plain_member_call),
    ("logic_compiler", "a member call through a pointer", call_through_pointer),
    ("logic_compiler", "a free function call", free_function_call),
    ("logic_compiler", "a member's address kept and called through (this->*p)",
     member_address(lambda n: f"  auto up = &EVesk_Compiler::{n}; (this->*up)();")),
    ("logic_compiler", "a member pointer in a dispatch table",
     member_address(lambda n: f"  static void (EVesk_Compiler::*const table[])() = "
                              f"{{&EVesk_Compiler::{n}}}; (this->*table[0])();")),
    ("logic_compiler", "a member's address after a cast",
     member_address(lambda n: f"  (void)&EVesk_Compiler::{n};")),
    ("logic_compiler", "a member called through std::invoke",
     member_address(lambda n: f"  std::invoke(&EVesk_Compiler::{n}, this);")),
    ("logic_compiler", "a member called through a class alias (using)", member_through_alias),
    ("logic_compiler", "a member called through a class alias (typedef)",
     member_through_typedef),
    ("logic_compiler", "a class befriending a class of a higher folder",
     friend_of_a_higher_folder),
    ("logic_compiler", "a class befriending a class of a lower folder", friend_of_a_lower_folder),
    ("script_compiler", "a call after a digit separator on its line",
     call_after_digit_separator),
    ("script_compiler", "a call lines after a digit separator", call_lines_after_digit_separator),
    ("logic_compiler", "a call through an interface only a higher folder declares",
     call_through_interface(lower=False)),
    ("logic_compiler", "a call through an interface a lower folder declares",
     call_through_interface(lower=True)),
    ("logic_compiler", "a member declared in base/, defined in codegen/",
     member_defined_in_another_folder),
    ("logic_compiler", "calls in strings, characters and comments", calls_in_literals),
    ("logic_compiler", "a member defined after a parameter's default",
     member_after_a_default_argument),
    ("logic_compiler", "a local lambda named as a member of a higher folder",
     local_lambda_named_as_function),
    ("logic_compiler", "a uses cell the check cannot read", unreadable_uses),
    ("logic_compiler", "a folder the table does not name", folder_not_in_table("newroom")),
    ("logic_compiler", "a sub-folder of a row the table does not name",
     folder_not_in_table("vesk/newroom")),
    ("logic_compiler", "a row without sources", row_without_sources),
    ("logic_compiler", "the table's heading is not where TABLE_AT says", table_moved),
    ("logic_compiler", "an allowed violation that is gone", known_entry_gone),
    ("logic_compiler", "a use of another room's state", use_of_another_room),
    ("logic_compiler", "a room's state named in a string and a comment", room_member_in_words),
    ("logic_compiler", "a use of a room's state inside its room", use_in_its_own_room),
    ("logic_compiler", "a room that names no folder of the library", room_that_names_nothing),
    ("logic_compiler", "a room's state named in a macro", room_state_in_a_macro),
    ("logic_compiler", "a room's comment deleted", room_comment_deleted),
    ("logic_compiler", "a method of a function-local struct named as a higher member",
     local_struct_named_as_higher_member),
]


def run_checker(top, library):
    return subprocess.run([sys.executable, str(HERE / "layout-check.py"), str(top), library],
                          capture_output=True, text=True)


def selftest(top):
    failures = []
    with tempfile.TemporaryDirectory(prefix="layout-selftest.") as where:
        copy = Copy(top, pathlib.Path(where))
        for library in ("logic_compiler", "script_compiler", "motion_compiler"):
            run = run_checker(copy.top, library)
            if run.returncode != 0:
                failures.append(f"the unchanged copy fails the check of {library}:\n{run.stderr}")
        if failures:
            return failures
        for library, what, change in CHANGES:
            expected = change(copy)
            shown = [lc.shown(p) for p in lc.check(copy.top, library)]
            if expected is None and shown:
                failures.append(f"{what}: the check refused it:\n  " + "\n  ".join(shown))
            elif expected is not None and not any(expected in p for p in shown):
                failures.append(f"{what}: the check did not say '{expected}'; it said:\n  "
                                + "\n  ".join(shown or ["nothing"]))
            copy.undo()
        # The command itself: a wrong change exits 1 with the problem on
        # standard error.
        expected = CHANGES[0][2](copy)
        run = run_checker(copy.top, "logic_compiler")
        if run.returncode != 1 or expected not in run.stderr:
            failures.append(f"layout-check.py exits {run.returncode} on a wrong include "
                            f"and prints:\n{run.stderr}")
        copy.undo()
    return failures


def without_python(top, cmake, cc, cxx):
    with tempfile.TemporaryDirectory(prefix="layout-nopython.") as build:
        run = subprocess.run([cmake, "-S", str(top), "-B", build, "-DCMAKE_BUILD_TYPE=Debug",
                              f"-DCMAKE_C_COMPILER={cc}", f"-DCMAKE_CXX_COMPILER={cxx}",
                              "-DPLC_FUZZ=OFF", "-DPLC_SANITIZE=OFF",
                              "-DPython3_EXECUTABLE=/nonexistent/python3"],
                             capture_output=True, text=True)
    said = "the test suite's layout checks need python3"
    if run.returncode == 0 or said not in " ".join(run.stderr.split()):
        return [f"a configure without python3 exits {run.returncode} "
                f"(expected: it stops saying '{said}'):\n{run.stdout}\n{run.stderr}"]
    return []


def main(argv):
    if len(argv) == 2:
        failures = selftest(pathlib.Path(argv[1]).resolve())
        count = len(CHANGES) + 2
    elif len(argv) == 6 and argv[1] == "--without-python":
        failures = without_python(pathlib.Path(argv[2]).resolve(), *argv[3:])
        count = 1
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for f in failures:
        print(f"FAILED: {f}")
    print(f"{count - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
