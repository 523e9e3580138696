#!/usr/bin/env python3
"""Checks a library's folders against the folder table of its reference.

usage: layout-check.py [--calls] TOP LIBRARY
  --calls  also print the calls counted between the table's rows
           (caller -> owner).

The table (TABLE_AT names where it stands: the first table under the
library's heading whose first column is "folder" or "directory") lists the
library's folders from the bottom up (`./` for the library's own top folder,
`X/` (headers) and `X/` (sources) for the headers and the sources of one
folder on two rows). Its "uses" column says what each row may use:

  nothing ...            nothing of the library but the row itself
  `a/`, `b/` (...)       those folders (a parenthesis is a remark)
  the above              the rows above it that share its top folder, and
                         what those rows use
  all of `x/`            every row under x/, and what those rows use
  the library            every row but host/ and fuzz/
  A and B                both

A table without a "uses" column lets every row use the rows before it. Each
source file (host/ and fuzz/ too) may include and call only its own row, the
rows it uses and what lies outside the library (the stand-ins of
interfaces/, the tests' access views a fuzz target reads, the system).

Includes are resolved as the build resolves them: "x.h" beside the
including file first, then, as <x.h> is, in the build's include folders
(the library's top folder, interfaces/, and tests/LIBRARY/ for a fuzz
target); "../x.h" is relative to the including file. Calls are found with a
C++ lexer (comments, strings, character and raw string literals, digit
separators and line splices as the compiler reads them; the includes of
every branch of an #if but one under "0", the code of one branch, the first
but for one under "0"): every function and member the library and interfaces/ define
is indexed by its qualified name and the file that defines it, and every
call (plain, qualified, through an object or pointer) is resolved to the
definitions it may reach: a plain call to a name its function declares
(a parameter, a variable, a lambda) reaches none, else the members of the
caller's class, else the functions of the caller's file and namespaces,
else every function of that name; a call through an object reaches the
members of that name, none where the standard library's classes have a
member of that name (STANDARD_MEMBERS). A function's address (&Class::member,
&function: a member pointer, a dispatch table, std::invoke) counts as a
call, and a qualified call through an alias (using A = B; typedef B A;, the
file's own or a header's) as a call through the name it stands for. A call is refused when none of the
definitions it may reach lies in a row the caller may use. A class that
befriends a class whose code lies in a row its own row does not use is
refused too (the friend reaches its private parts). A call through a
virtual member reaches the row that declares the interface too (but not
where the interface is nested in a spread class, whose code belongs to the
rooms that define it). A member or free function declared in one folder's
header and defined in another folder is refused too, but for the spread
classes and functions of SPREAD.

A class member declared with a trailing "// room: PATH..." comment is state
that its room owns: PATHs are relative to the library's folder, a folder
ending in "/" (its own files, not its sub-folders'), else a file. The
member's name may stand only in those files and in the header that declares
it; a use anywhere else in the library is refused (another room asks the
owner through its members). A room path that names nothing is refused too,
and so is a data member without a room in a class that gives one to any of
its members (a deleted comment would open its record to every room).

What the build shows is checked from the build as well
(build-layout-check.py: the files each object read, the symbols it uses):
this lexer's calls are a second reading that needs no build, and the rooms,
friends and definitions outside their folder are this check's alone.

Every folder of the library holding sources must be in the table and every
row must hold sources. The violations of today's tree stand in KNOWN, one
entry each with its reason; an entry that no longer applies is refused too,
so that the list only shrinks.
"""
import collections
import pathlib
import re
import sys

# Where each library's folder table stands: a file (from the top folder)
# and the heading of the section holding it, {library} standing for the
# library's name.
TABLE_AT = ("{library}/README.md", "## {library}")

# The classes (and the namespaces of free functions) whose members are
# declared in one header and defined across several folders by design:
# (library, qualified name): why.
SPREAD = {
    ("logic_compiler", "EVesk_Compiler"):
        "the newer family's one compiler object: every vesk/ folder defines "
        "the members of its road (the README's vesk/ rows)",
}

# Today's violations, each to be mended where its code moves: (library,
# kind, file, name): why. "includes": FILE includes NAME; "calls": FILE calls
# NAME, which no row FILE may use defines; "defines": FILE defines NAME, which
# a header of another folder declares; "uses": FILE names NAME, a member that
# another room owns. An entry that no longer applies is
# refused: drop it when its code has moved.
KNOWN = {}

HEADER_SUFFIXES = (".h", ".inc")
# A member declaration with its room: "Type m_name;  // room: a/ b/c.cpp"
# (an initialiser in braces or after "=" may stand before the ";").
ROOM = re.compile(r"^[^/\n]*?\b([A-Za-z_]\w*)\s*(?:\[[^\]\n]*\]\s*)?"
                  r"(?:\{[^{}\n]*\}|=[^;\n]*)?;\s*//\s*room:(.*)$")
SOURCE_SUFFIXES = (".cpp",) + HEADER_SUFFIXES


# ---------------------------------------------------------------- lexer

TOKEN = re.compile(r"""
    (?P<nl>\n)
  | (?P<ws>[ \t\r\f\v]+|\\\n)
  | (?P<comment>//(?:[^\n\\]|\\[\s\S])*|/\*[\s\S]*?\*/|/\*[\s\S]*)
  | (?P<raw>(?:u8|u|U|L)?R"(?P<delim>[^()\\\s"]{0,16})\([\s\S]*?\)(?P=delim)")
  | (?P<str>(?:u8|u|U|L)?"(?:[^"\\\n]|\\[\s\S])*"?)
  | (?P<chr>(?:u8|u|U|L)?'(?:[^'\\\n]|\\[\s\S])*'?)
  | (?P<num>\.?[0-9](?:[eEpP][+-]|'[0-9A-Za-z_]|[0-9A-Za-z_.])*)
  | (?P<id>[A-Za-z_$][A-Za-z0-9_$]*)
  | (?P<op>::|->\*?|\.\.\.|\.\*|<=>|<<=|<<|<=|>=|==|!=|&&|\|\||\+\+|--|[-+*/%&|^!=]=|[\s\S])
""", re.X)
READING, PENDING, DONE = "reading", "pending", "done"   # a conditional's branches
HEADER_NAME = re.compile(r"\s*(?:/\*[\s\S]*?\*/\s*)*(\"[^\"\n]*\"|<[^>\n]*>)")


class Lexed:
    """The tokens of one file outside preprocessor directives, as
    (kind, text, line), and its includes as (line, form, name)."""

    def __init__(self, text):
        self.tokens = []
        self.includes = []
        self.macro_words = []   # ("id", word, line) of #define bodies
        self.problems = []
        self._lex(text)

    def _lex(self, text):
        pos, line, n = 0, 1, len(text)
        at_line_start = True
        directive = None      # the tokens of the directive being read
        branches = []         # per open #if: [READING, PENDING or DONE, under "0"]
        while pos < n:
            m = TOKEN.match(text, pos)
            kind = m.lastgroup
            value = m.group(kind)
            start_line = line
            line += value.count("\n")
            pos = m.end()
            if kind == "nl":
                if directive is not None:
                    self._directive(directive, branches)
                    directive = None
                at_line_start = True
                continue
            if kind in ("ws", "comment"):
                if kind == "comment" and value.startswith("/*") and not value.endswith("*/"):
                    self.problems.append((start_line, "a comment that never ends"))
                continue
            if at_line_start and value == "#":
                directive = [(start_line, value)]
                at_line_start = False
                # The header name of an include is read as it stands.
                head = re.match(r"[ \t]*(include|include_next|import)\b", text[pos:pos + 40])
                if head:
                    name = HEADER_NAME.match(text, pos + head.end())
                    if name:
                        directive.append((start_line, head.group(1)))
                        directive.append((start_line, name.group(1)))
                        line += text.count("\n", pos, name.end())
                        pos = name.end()
                continue
            at_line_start = False
            if directive is not None:
                directive.append((start_line, value))
                continue
            if any(level[0] != READING for level in branches):
                continue
            if kind == "str" and (len(value) < 2 or not value.endswith('"')) \
                    or kind == "chr" and (len(value) < 2 or not value.endswith("'")):
                self.problems.append((start_line, "a literal that never ends"))
            if kind in ("raw", "str"):
                kind = "str"
            self.tokens.append((kind, value, start_line))
        if directive is not None:
            self._directive(directive, branches)

    def _directive(self, directive, branches):
        words = [t for _, t in directive[1:]]
        if not words:
            return
        name = words[0]
        # Of each conditional the tokens of one branch are read, as a build
        # reads one (the others would repeat its braces): the first, but for
        # one under "0". Includes count in every branch but those under "0".
        never = words[1:] == ["0"]
        if name in ("if", "ifdef", "ifndef"):
            branches.append([PENDING if never else READING, never])
        elif name in ("elif", "else", "elifdef", "elifndef") and branches:
            level = branches[-1]
            if level[0] == READING:
                level[0] = DONE
            elif level[0] == PENDING and not never:
                level[0] = READING
            level[1] = never
        elif name == "endif" and branches:
            branches.pop()
        elif name == "define" and all(level[0] == READING for level in branches):
            # A macro names what it expands to where it is defined: a room's
            # state hidden in one is used by the file that defines it.
            self.macro_words += [("id", word, line) for line, word in directive[3:]
                                 if re.fullmatch(r"[A-Za-z_]\w*", word)]
        elif name in ("include", "include_next", "import") and len(words) > 1 \
                and not any(level[1] for level in branches):
            header = words[1]
            if header[:1] in '"<' and len(header) > 2:
                self.includes.append((directive[0][0], header[0], header[1:-1]))


# ---------------------------------------------------------------- parser

# Words that are never the name of a called function.
NOT_CALLED = {
    "if", "for", "while", "switch", "return", "sizeof", "alignof", "alignas", "decltype",
    "typeid", "static_assert", "noexcept", "catch", "throw", "new", "delete", "requires",
    "co_await", "co_return", "co_yield", "operator", "__attribute__", "__has_feature",
    "__has_include", "__builtin_expect", "defined", "static_cast", "dynamic_cast",
    "const_cast", "reinterpret_cast", "bit_cast", "template", "typename", "using", "case",
    "default", "do", "else", "goto", "this", "nullptr", "true", "false", "and", "or", "not",
    "void", "bool", "char", "char8_t", "char16_t", "char32_t", "wchar_t", "short", "int",
    "long", "signed", "unsigned", "float", "double", "auto", "const", "volatile", "struct",
    "class", "union", "enum", "namespace", "explicit", "inline", "static", "virtual",
    "constexpr", "consteval", "constinit", "mutable", "extern", "friend", "typedef",
    "register", "thread_local", "public", "private", "protected", "override", "final",
    "va_arg", "offsetof", "assert",
}
# Words before a name that leave it an expression, not a declaration.
EXPRESSION_WORDS = {"return", "else", "case", "throw", "new", "delete", "co_return",
                    "co_yield", "co_await", "do", "and", "or", "not", "goto"}
# Groups before a declarator that are not its parameters.
NOT_DECLARATOR = {"alignas", "__attribute__", "decltype", "__declspec", "noexcept",
                  "static_assert", "requires", "sizeof", "alignof", "throw"}
CLASS_KEYS = {"class", "struct", "union"}
# Words of a class-scope statement that declares no data member.
NOT_FIELD = {"using", "typedef", "friend", "static", "static_assert", "template", "operator"}
# Words before a name that are no type of a declaration.
NOT_TYPES = {"sizeof", "alignof", "typeid", "decltype", "noexcept", "static_assert", "public",
             "private", "protected", "operator", "template", "typename", "using", "namespace",
             "this", "nullptr", "true", "false"}
# What follows the name of a declared variable or parameter.
LOCAL_FOLLOWERS = {"=", ";", "{", ",", ")", "[", ":"}
# Members of the standard library's classes: a call of one of these through
# an object may reach the standard library, whatever the library defines
# under the same name (only plain and qualified calls of such a name are
# followed).
STANDARD_MEMBERS = set("""
    all any append assign at back base before_begin begin bucket bucket_count capacity
    category cbegin cend clear close code compare compare_exchange_strong
    compare_exchange_weak contains copy count crbegin crend c_str data detach emplace
    emplace_after emplace_back emplace_front emplace_hint empty end ends_with eof
    equal_range erase erase_after exceptions exchange extension extract fail fetch_add
    fetch_and fetch_or fetch_sub filename fill find find_first_not_of find_first_of
    find_last_not_of find_last_of flags flip flush front gcount generic_string get
    get_allocator get_deleter get_id getline good has_extension has_filename
    has_parent_path has_value hash_function ignore imbue index insert insert_after
    insert_or_assign is_absolute is_open is_relative join joinable key_comp key_eq length
    lexically_normal lexically_relative load lock lower_bound make_preferred max_size
    merge message native native_handle none notify_all notify_one open owner_before
    parent_path peek pop pop_back pop_front precision push push_back push_front put
    rbegin rdbuf rdstate read rehash release remove remove_filename remove_if
    remove_prefix remove_suffix rend replace replace_extension replace_filename reserve
    reset resize reverse rfind seekg seekp set setf setstate shrink_to_fit size sort
    splice starts_with stem store str string substr swap sync target tellg tellp test
    time_since_epoch to_string to_ullong to_ulong top try_emplace try_lock unique unlock
    unsetf upper_bound use_count value value_or valueless_by_exception wait what width
    write wstring u8string
""".split())


Def = collections.namedtuple("Def", "qual line local member virtual body", defaults=(None,))
Call = collections.namedtuple("Call", "line form parts ns cls locals")


class Scope:
    __slots__ = ("kind", "ns", "cls", "local", "resume", "stmt", "locals")

    def __init__(self, kind, ns, cls, local, resume=False, stmt=None, locals_=None):
        self.kind, self.ns, self.cls, self.local = kind, ns, cls, local
        self.resume, self.stmt = resume, stmt
        # The names a function declares (parameters, variables, lambdas):
        # a plain call of one of them calls no function of the library.
        self.locals = set() if locals_ is None else locals_


class Parsed:
    """What one file defines, declares and calls."""

    def __init__(self, lexed):
        self.toks = lexed.tokens
        self.definitions = []   # Def
        self.declarations = []  # Def (a declaration: virtual marks an interface member)
        self.calls = []         # Call
        self.aliases = {}       # name -> the qualified name it stands for
        self.friends = []       # (line, qualified name of a befriended class)
        self.fields = []        # (class, line of its ';', name): a data member
        self.problems = list(lexed.problems)
        self._aliases()
        self._parse()

    def _aliases(self):
        """using A = N::B; and typedef N::B A; anywhere in the file (a
        call through A:: reaches B's members)."""
        toks, n = self.toks, len(self.toks)
        for i in range(n):
            t = toks[i][1]
            if t == "using" and i + 2 < n and toks[i + 1][0] == "id" and toks[i + 2][1] == "=":
                name, j = toks[i + 1][1], i + 3
            elif t == "typedef":
                name, j = None, i + 1
            else:
                continue
            if j < n and toks[j][1] in ("class", "struct", "typename"):
                j += 1
            parts = []
            while j < n and toks[j][0] == "id":
                parts.append(toks[j][1])
                if j + 1 < n and toks[j + 1][1] == "::":
                    j += 2
                    continue
                j += 1
                break
            if not parts:
                continue
            if name is None:  # typedef N::B A;
                if j + 1 < n and toks[j][0] == "id" and toks[j + 1][1] == ";":
                    name = toks[j][1]
                else:
                    continue
            elif j >= n or toks[j][1] != ";":
                continue
            if parts[-1] != name:
                self.aliases[name] = tuple(parts)

    # -- helpers over the token array
    def text(self, i):
        return self.toks[i][1] if 0 <= i < len(self.toks) else ""

    def kind(self, i):
        return self.toks[i][0] if 0 <= i < len(self.toks) else ""

    def line(self, i):
        return self.toks[i][2] if 0 <= i < len(self.toks) else 0

    def _match_angle(self, i, step):
        """Walking from the '<' (step 1) or the '>' (step -1) at i, the index
        of the bracket that matches it, or -1 where i brackets no type-like
        argument list. A parenthesised function type inside (void(int)) is
        stepped over."""
        opens, closes = ("<", ">") if step > 0 else (">", "<")
        paren = {"(": step, ")": -step}
        depth, j, n = 0, i, len(self.toks)
        while 0 <= j < n and abs(j - i) < 64:
            t = self.text(j)
            if t == opens:
                depth += 1
            elif t == closes:
                depth -= 1
                if depth == 0:
                    return j
            elif paren.get(t) == 1:
                depth_p, j = 1, j + step
                while 0 <= j < n and depth_p:
                    depth_p += paren.get(self.text(j), 0)
                    j += step
                continue
            elif not (self.kind(j) in ("id", "num") or t in ("::", ",", "*", "&", "&&", "...")):
                return -1
            j += step
        return -1

    def _match_angle_back(self, i):
        """The index of the '<' that opens the template arguments closed by
        the '>' at i, or -1."""
        return self._match_angle(i, -1)

    def _match_angle_forward(self, i):
        """The index after the '>' closing the '<' at i, or -1."""
        j = self._match_angle(i, 1)
        return j + 1 if j >= 0 else -1

    def _qualifiers_before(self, i):
        """The names qualifying the name at i (A::B::name gives [A, B])."""
        parts, j = [], i - 1
        while self.text(j) == "::":
            k = j - 1
            if self.text(k) == ">":
                k = self._match_angle_back(k) - 1
                if k < 0:
                    break
            if self.kind(k) != "id":
                break
            parts.insert(0, self.text(k))
            j = k - 1
        return parts

    # -- calls
    def _call_at(self, i, scope):
        """Records the call whose name stands at i, or the local name
        declared there."""
        if self.kind(i) != "id":
            return
        name = self.text(i)
        if name in NOT_CALLED or name.startswith("__builtin"):
            return
        before = self.text(i - 1)
        after = i + 1
        if self.text(after) == "<":
            after = self._match_angle_forward(after)
            if after < 0:
                return
        if self.text(after) != "(":
            if self._address_taken(i):
                # &Class::member, &function: a member pointer or a function
                # pointer reaches the function as a call does (a table of
                # them, std::invoke, (this->*p)()).
                quals = self._qualifiers_before(i)
                if quals and quals[0] == "std":
                    return
                form, parts = ("qual", tuple(quals) + (name,)) if quals else ("plain", (name,))
                self.calls.append(Call(self.line(i), form, parts, scope.ns, scope.cls,
                                       scope.locals))
            elif self._declares(i) and self.text(i + 1) in LOCAL_FOLLOWERS:
                scope.locals.add(name)
            return
        if before == "~":
            return
        form, parts = "plain", (name,)
        if before in (".", "->") and self.text(i - 2) != "this":
            form = "member"
        elif before == "::":
            quals = self._qualifiers_before(i)
            if quals and quals[0] == "std":
                return
            form, parts = "qual", tuple(quals) + (name,)
        elif before not in (".", "->") and self._declares(i):
            # Type name(args): a variable, or a member function of a class
            # the function declares, which a call through an object of that
            # name (".name") reaches rather than the library's members.
            scope.locals.update((name, "." + name))
            return
        self.calls.append(Call(self.line(i), form, parts, scope.ns, scope.cls, scope.locals))

    def _address_taken(self, i):
        """True where the (qualified) name at i stands after a unary '&'."""
        j = i - 1
        while self.text(j) == "::" and self.kind(j - 1) == "id":
            j -= 2
        if self.text(j) != "&":
            return False
        before = self.text(j - 1)
        if before == ")" and self._closes_cast(j - 1):
            return True  # (void)&f, (T*)&g
        return not (self.kind(j - 1) in ("id", "num", "str", "chr") and before not in
                    EXPRESSION_WORDS or before in (")", "]", ">", "*", "&"))

    def _closes_cast(self, k):
        """True where the ')' at k closes a cast: a type alone in
        parentheses that follow no name, call or subscript."""
        j, words = k - 1, 0
        while j >= 0 and self.text(j) != "(":
            t = self.text(j)
            if self.kind(j) == "id" and t not in EXPRESSION_WORDS:
                words += 1
            elif t not in ("::", "*", "&", "<", ">", ","):
                return False
            j -= 1
        if j < 0 or not words:
            return False
        opener = self.text(j - 1)
        return not (self.kind(j - 1) == "id" and opener not in EXPRESSION_WORDS
                    or opener in (")", "]", ">"))

    def _declares(self, i):
        """True where the name at i follows a type, as a declaration's does."""
        before = self.text(i - 1)
        if self.kind(i - 1) == "id":
            return before not in EXPRESSION_WORDS and before not in NOT_TYPES
        if before in ("*", "&", "&&"):
            j = i - 2
            while self.text(j) in ("*", "&", "const"):
                j -= 1
            return self.text(j) == ">" or (self.kind(j) == "id" and self.text(j) not in
                                            EXPRESSION_WORDS and self.text(j) not in NOT_TYPES)
        if before == ">":
            j = self._match_angle_back(i - 1)
            return j > 0 and self.kind(j - 1) == "id"
        return False

    # -- statements at namespace and class scope
    def _declarator(self, stmt):
        """(index into stmt of the '(' opening a declarator's parameters,
        index of its ')'), or None."""
        depth = 0
        k, n = 0, len(stmt)
        while k < n:
            past = self._past_header(stmt, k)
            if past != k:
                k = past
                continue
            t = self.text(stmt[k])
            if depth == 0 and t == "=":
                return None
            if t in ("(", "["):
                if depth == 0 and t == "(" and k > 0:
                    prev_i = stmt[k - 1]
                    prev = self.text(prev_i)
                    if (self.kind(prev_i) == "id" and prev not in NOT_DECLARATOR) \
                            or prev == ">" or self._is_operator_name(stmt, k):
                        close = self._close(stmt, k)
                        return (k, close) if close is not None else None
                depth += 1
            elif t in (")", "]"):
                depth -= 1
            k += 1
        return None

    def _is_operator_name(self, stmt, k):
        for back in range(1, 4):
            if k - back >= 0 and self.text(stmt[k - back]) == "operator":
                return True
        return False

    def _close(self, stmt, k):
        depth = 0
        for m in range(k, len(stmt)):
            t = self.text(stmt[m])
            depth += {"(": 1, ")": -1}.get(t, 0)
            if depth == 0:
                return m
        return None

    def _declared_name(self, stmt, k):
        """The qualified name of the declarator whose '(' is stmt[k]."""
        i = stmt[k] - 1
        if self.text(i) == ">" and self.text(i + 1) == "(":
            j = self._match_angle_back(i)
            if j > 0:
                i = j - 1
        for back in range(0, 3):
            if self.text(i - back) == "operator":
                return None  # operators are not tracked
        if self.kind(i) != "id" or self.text(i - 1) == "~":
            return None
        return tuple(self._qualifiers_before(i)) + (self.text(i),)

    def _scan_statement(self, stmt, skip, scope):
        for i in stmt:
            if i != skip:
                self._call_at(i, scope)

    def _parse(self):
        n = len(self.toks)
        stack = [Scope("ns", (), None, False)]
        stmt = []
        i = 0
        while i < n:
            t = self.text(i)
            top = stack[-1]
            if top.kind == "code":
                if t == "{":
                    stack.append(Scope("code", top.ns, top.cls, top.local, locals_=top.locals))
                elif t == "}":
                    stack.pop()
                    if top.resume:
                        stmt = top.stmt
                else:
                    self._call_at(i, top)
                i += 1
                continue
            if t in ("public", "private", "protected") and self.text(i + 1) == ":":
                stmt = []
                i += 2
                continue
            if t == ";":
                self._end_declaration(stmt, top)
                stmt = []
            elif t == "{":
                stmt = self._open(stmt, i, stack)
            elif t == "}":
                if len(stack) == 1:
                    self.problems.append((self.line(i), "a '}' that closes nothing"))
                else:
                    self._scan_statement(stmt, None, Scope("code", top.ns, top.cls, top.local))
                    stack.pop()
                stmt = []
            else:
                stmt.append(i)
            i += 1
        if len(stack) > 1:
            self.problems.append((self.line(n - 1), "a '{' that is never closed"))

    def _past_header(self, stmt, k):
        """The index past a template header (template <...>) or an attribute
        ([[...]]) that starts at stmt[k], or k."""
        n = len(stmt)
        if k + 1 >= n:
            return k
        t, after = self.text(stmt[k]), self.text(stmt[k + 1])
        if t == "template" and after == "<":
            depth, k = 0, k + 1
            while k < n:
                depth += {"<": 1, ">": -1}.get(self.text(stmt[k]), 0)
                k += 1
                if depth == 0:
                    break
        elif t == "[" and after == "[":
            k += 2
            while k < n and not (self.text(stmt[k]) == "]" and self.text(stmt[k - 1]) == "]"):
                k += 1
            k += 1
        return k

    def _lead(self, stmt):
        """The index of the statement's first word past template headers,
        attributes and the words that do not say what it declares."""
        k = 0
        while k < len(stmt):
            past = self._past_header(stmt, k)
            if past == k and self.text(stmt[k]) not in ("export", "typedef", "inline"):
                return k
            k = past if past != k else k + 1
        return k

    def _assigns(self, stmt):
        """True where the statement has an '=' outside parentheses."""
        depth = 0
        for j in stmt:
            t = self.text(j)
            depth += {"(": 1, ")": -1}.get(t, 0)
            if t == "=" and depth == 0:
                return True
        return False

    def _open(self, stmt, i, stack):
        """A '{' at namespace or class scope: pushes what it opens and gives
        back the statement to go on with."""
        top = stack[-1]
        lead = self._lead(stmt)
        first = self.text(stmt[lead]) if lead < len(stmt) else ""
        if first == "namespace":
            names = [self.text(j) for j in stmt[lead + 1:] if self.kind(j) == "id"
                     and self.text(j) != "inline"]
            local = top.local or not names
            ns = top.ns + (tuple(names) if names else ("(anonymous)",))
            stack.append(Scope("ns", ns, None, local))
            return []
        if first == "extern" and len(stmt) == lead + 2 and self.kind(stmt[lead + 1]) == "str":
            # extern "C" { ... }
            stack.append(Scope("ns", top.ns, top.cls, top.local))
            return []
        # An '=' outside parentheses makes the brace an initialiser's; one
        # inside them is a parameter's default (int line = __builtin_LINE()).
        assigns = self._assigns(stmt)
        if first in CLASS_KEYS and self._declarator(stmt) is None and not assigns:
            name = self._class_name(stmt[lead + 1:])
            cls = (top.cls or top.ns) + (name,)
            stack.append(Scope("class", top.ns, cls, top.local))
            return []
        if first == "enum" or assigns:
            stack.append(Scope("code", top.ns, top.cls, top.local, True, stmt))
            return []
        found = self._declarator(stmt)
        if found is None:
            stack.append(Scope("code", top.ns, top.cls, top.local, True, stmt))
            return []
        k, close = found
        tail = [self.text(j) for j in stmt[close + 1:]]
        if ":" in tail and (self.kind(i - 1) == "id" or self.text(i - 1) == ">"):
            # a brace of a constructor's member initialisers
            stack.append(Scope("code", top.ns, top.cls, top.local, True, stmt))
            return []
        name = self._declared_name(stmt, k)
        cls = top.cls
        if name:
            qual = (top.cls or top.ns) + name
            if top.kind == "ns" and len(name) > 1:
                cls = qual[:-1]  # a member defined out of its class
            static = top.kind == "ns" and any(self.text(j) == "static" for j in stmt[:k])
            # body: the line of its '{' when nothing follows it there (a
            # place to add a statement)
            body = self.line(i) if self.line(i + 1) > self.line(i) else None
            self.definitions.append(Def(qual, self.line(stmt[k]), top.local or static,
                                        top.kind == "class" or len(name) > 1, False, body))
        body = Scope("code", top.ns, cls, top.local)
        self._scan_statement(stmt, stmt[k] - 1, body)
        stack.append(body)
        return []

    def _class_name(self, rest):
        words = []
        for j in rest:
            t = self.text(j)
            if t in (":", "{"):
                break
            if self.kind(j) == "id" and t not in ("final", "alignas"):
                words.append(t)
            elif t == "(":
                words = words[:-1]  # an attribute macro's arguments follow
        return words[-1] if words else "(anonymous)"

    def _end_declaration(self, stmt, top):
        found = self._declarator(stmt)
        skip = None
        if found:
            k, close = found
            skip = stmt[k] - 1
            name = self._declared_name(stmt, k)
            words = {self.text(j) for j in stmt}
            self._friend(stmt, top)
            if name and "friend" not in words and "using" not in words \
                    and "typedef" not in words:
                qual = (top.cls or top.ns) + name
                tail = [self.text(j) for j in stmt[close + 1:]]
                virtual = "virtual" in words or "override" in tail
                if tail[-2:] not in (["=", "default"], ["=", "delete"]):
                    self.declarations.append(Def(qual, self.line(stmt[k]), top.local,
                                                 top.kind == "class" or len(name) > 1, virtual))
        else:
            self._friend(stmt, top)
            self._field(stmt, top)
        self._scan_statement(stmt, skip, Scope("code", top.ns, top.cls, top.local))

    def _field(self, stmt, top):
        """A data member of a class (not a type, an alias, a friend, a static
        or an assertion): its class, the line of its end and its name."""
        words = [self.text(j) for j in stmt]
        if top.kind != "class" or not words or NOT_FIELD & set(words) \
                or words[0] in CLASS_KEYS | {"enum"} and len(words) <= 3:
            return
        names = [j for j in stmt if self.kind(j) == "id"]
        cut = [j for j in stmt if self.text(j) in ("=", "{", "[", ":")]
        if cut:
            names = [j for j in names if j < cut[0]]
        if names:
            self.fields.append((top.cls, self.line(stmt[-1]), self.text(names[-1])))

    def _friend(self, stmt, top):
        """friend class N::X; inside a class: X's code may use the class's
        private parts, as a call into it would."""
        words = [self.text(j) for j in stmt]
        if top.kind != "class" or not words or words[0] != "friend" or "(" in words:
            return
        parts = [w for w in words[1:] if w not in CLASS_KEYS and w != "::"]
        if parts and all(re.match(r"[A-Za-z_]\w*$", w) for w in parts):
            self.friends.append((self.line(stmt[0]), tuple(parts)))


# ---------------------------------------------------------------- table

class Row:
    """A row of the folder table: a folder (or the headers or the sources of
    one) and the rows it uses."""

    def __init__(self, index, folder, part, uses_text, line):
        self.index, self.folder, self.part = index, folder, part
        self.uses_text, self.line = uses_text, line
        self.uses = set()     # indexes of the rows it may use
        self.closes = set()   # rows whose uses it takes as well
        self.held = False

    @property
    def name(self):
        shown = "./" if self.folder == "." else self.folder + "/"
        return f"{shown} ({self.part})" if self.part else shown

    @property
    def group(self):
        return self.folder.split("/")[0]


FOLDER = r"`(\.|[\w/]+?)/?`"


def table_place(library):
    """The file (from the top folder) and the heading of the library's
    folder table."""
    return tuple(part.format(library=library) for part in TABLE_AT)


def read_table(top, library, problems):
    """The rows of the library's folder table, bottom first, or None."""
    file_name, heading = table_place(library)
    try:
        lines = (top / file_name).read_text(encoding="utf-8").splitlines()
    except OSError as e:
        problems.append((file_name, 0, f"cannot be read ({e.strerror})"))
        return None
    if heading not in lines:
        problems.append((file_name, 0, f"has no heading '{heading}' (TABLE_AT)"))
        return None
    level = len(heading) - len(heading.lstrip("#"))
    columns, table = None, []
    for number, line in enumerate(lines[lines.index(heading) + 1:], lines.index(heading) + 2):
        marks = len(line) - len(line.lstrip("#"))
        if marks and line[marks:marks + 1] == " " and marks <= level:
            break  # the next section
        cells = [c.strip() for c in line.strip().strip("|").split("|")]
        if columns is None:
            if line.startswith("|") and cells[0] in ("folder", "directory"):
                columns = [c.lower() for c in cells]
            continue
        if not line.startswith("|"):
            break
        if set(cells[0]) <= set("-: "):
            continue
        folders = re.findall(FOLDER, cells[0])
        part = re.search(r"\((headers|sources)\)", cells[0])
        uses = cells[columns.index("uses")] if "uses" in columns else None
        if not folders:
            problems.append((file_name, number, f"a row of the table under '{heading}' "
                             "names no folder"))
        for folder in folders:
            table.append(Row(len(table), folder, part and part.group(1), uses, number))
    if columns is None:
        problems.append((file_name, 0, f"no folder table under '{heading}'"))
        return None
    for row in table:
        if row.uses_text is None:
            row.uses = {r.index for r in table[:row.index]}
        else:
            read_uses(row, table, file_name, problems)
    # "the above" and "all of" take what the rows they name use.
    changed = True
    while changed:
        changed = False
        for row in table:
            for other in row.closes:
                more = table[other].uses - row.uses - {row.index}
                if more:
                    row.uses |= more
                    changed = True
    return table


def read_uses(row, table, file_name, problems):
    text = re.sub(r"\([^()]*\)", "", row.uses_text).strip()
    if text.startswith("nothing"):
        return
    for part in re.split(r",\s*|\s+and\s+", text):
        part = part.strip()
        folder = re.fullmatch(FOLDER, part)
        whole = re.fullmatch(r"all of " + FOLDER, part)
        if part == "the library":
            row.uses |= {r.index for r in table if r.group not in ("host", "fuzz")}
        elif part == "the above":
            above = {r.index for r in table[:row.index] if r.group == row.group}
            row.uses |= above
            row.closes |= above
        elif whole:
            named = {r.index for r in table if r.index != row.index and (
                r.folder == whole.group(1) or r.folder.startswith(whole.group(1) + "/"))}
            row.uses |= named
            row.closes |= named
        elif folder and any(r.folder == folder.group(1) for r in table):
            row.uses |= {r.index for r in table if r.folder == folder.group(1)}
        else:
            problems.append((file_name, row.line, f"the uses of {row.name} name '{part}', "
                             "which is no row of the table (nothing, `folder/`, the above, "
                             "all of `folder/`, the library)"))
    row.uses.discard(row.index)


# ---------------------------------------------------------------- the tree

_cache = {}


def parsed(path):
    """The file lexed and parsed (kept while its text stays the same)."""
    text = path.read_text(encoding="utf-8", errors="replace")
    key = (str(path), text)
    if key not in _cache:
        lexed = Lexed(text)
        _cache[key] = (lexed, Parsed(lexed))
    return _cache[key]


def sources(folder):
    for path in sorted(folder.rglob("*")):
        if path.suffix in SOURCE_SUFFIXES and path.is_file() and "corpus" not in path.parts:
            yield path


Site = collections.namedtuple("Site", "d file row")   # a definition, its file, its row


class Tree:
    """A library's files by row, and the index of what they define."""

    def __init__(self, top, library):
        self.top, self.library = pathlib.Path(top).resolve(), library
        self.root = self.top / library
        self.problems = []   # (file, line, text)
        self.table = read_table(self.top, library, self.problems)
        self.rows = {}       # file (from the top) -> Row
        self.files = {}      # file (from the top) -> (Lexed, Parsed)
        if self.table is None:
            return
        for path in sources(self.root):
            relative = path.relative_to(self.root).as_posix()
            row = self.row_of(relative)
            shown = f"{library}/{relative}"
            if row is None:
                self.problems.append((shown, 0, "its folder is not in the table"))
                continue
            row.held = True
            self.rows[shown] = row
            self.files[shown] = parsed(path)
            for line, text in self.files[shown][0].problems + self.files[shown][1].problems:
                self.problems.append((shown, line, f"cannot be read as C++: {text}"))
        for row in self.table:
            if not row.held:
                self.problems.append((table_place(library)[0], row.line,
                                      f"the table lists {row.name}, "
                                      "which holds no sources of the library"))
        self._index()

    def row_of(self, relative):
        """The row of a file of the library (relative to its top folder):
        the row of the file's own folder, or None where the table does not
        name that folder (a sub-folder is no part of the row above it)."""
        path = pathlib.PurePosixPath(relative)
        folder = path.parent.as_posix()
        part = "headers" if relative.endswith(HEADER_SUFFIXES) else "sources"
        return next((r for r in self.table if r.folder == folder and r.part in (None, part)),
                    None)

    def resolve(self, shown, form, name):
        """The file an include names, as the build finds it, or None (a
        system header)."""
        path = self.top / shown
        places = [path.parent] if form == '"' else []
        if shown.split("/")[1] == "fuzz":
            places.append(self.top / "tests" / self.library)
        places += [self.root, self.top / "interfaces"]
        for place in places:
            if (place / name).is_file():
                return pathlib.Path(*resolve_dots((place / name).parts))
        return None

    def _index(self):
        self.defined = collections.defaultdict(list)    # simple name -> [Site]
        self.declared = collections.defaultdict(list)   # qualified name -> [Site]
        self.aliases = {}                               # a header's aliases
        for shown, row in self.rows.items():
            p = self.files[shown][1]
            if shown.endswith(HEADER_SUFFIXES):
                self.aliases.update(p.aliases)
            for d in p.definitions:
                self.defined[d.qual[-1]].append(Site(d, shown, row))
            for d in p.declarations:
                self.declared[d.qual].append(Site(d, shown, row))
        # What the stand-ins define lies outside the library (row None).
        for path in sources(self.top / "interfaces"):
            p = parsed(path)[1]
            shown = path.relative_to(self.top).as_posix()
            for d in p.definitions + [d for d in p.declarations if d.virtual]:
                self.defined[d.qual[-1]].append(Site(d, shown, None))
        # A virtual member counts where its interface is declared (a call
        # through it reaches whoever implements it), but not one of a spread
        # class, which belongs to the rooms that define its code.
        for qual, sites in self.declared.items():
            for site in sites:
                if site.d.virtual and site.d.member and not spread(self.library, qual):
                    self.defined[qual[-1]].append(site)

    def expand(self, parts, caller):
        """A qualified name with an alias (the caller's own, or one a header
        of the library declares) for its first part replaced."""
        for _ in range(8):
            target = self.files[caller][1].aliases.get(parts[0]) or self.aliases.get(parts[0])
            if target is None:
                break
            parts = target + parts[1:]
        return parts

    def reached(self, call, caller):
        """The definitions a call may reach."""
        sites = self.defined.get(call.parts[-1], [])
        if call.form == "qual":
            call = call._replace(parts=self.expand(call.parts, caller))
            n = len(call.parts)
            return [s for s in sites if s.d.qual[-n:] == call.parts]
        if call.form == "member":
            if call.parts[-1] in STANDARD_MEMBERS or "." + call.parts[-1] in call.locals:
                return []
            return [s for s in sites if s.d.member and (not s.d.local or s.file == caller)]
        # A plain call: a name the function declares, the caller's class,
        # what the caller's file and namespaces hold, then any function of
        # that name (a base class's, one a using brings in).
        if call.parts[-1] in call.locals:
            return []
        mine = [s for s in sites if call.cls and s.d.qual[:-1] == call.cls]
        if mine:
            return mine
        near = [s for s in sites if s.d.local and s.file == caller or not s.d.local
                and not s.d.member and call.ns[:len(s.d.qual) - 1] == s.d.qual[:-1]]
        if near:
            return near
        return [s for s in sites if not s.d.local and (call.cls or not s.d.member)]

    def allowed(self, row, other):
        return other is None or other is row or other.index in row.uses

    def include_problems(self):
        for shown, row in self.rows.items():
            for line, form, name in self.files[shown][0].includes:
                target = self.resolve(shown, form, name)
                if target is None or self.root not in target.parents:
                    continue  # a system header, a stand-in, a test's view
                relative = target.relative_to(self.root).as_posix()
                other = self.row_of(relative)
                if other is not None and not self.allowed(row, other):
                    yield ("includes", shown, relative, line,
                           f"includes {self.library}/{relative} of {other.name}, "
                           f"which {row.name} does not use")

    def call_problems(self, counts):
        for shown, row in self.rows.items():
            for call in self.files[shown][1].calls:
                sites = self.reached(call, shown)
                owners = {s.row for s in sites}
                if not sites or row in owners:
                    continue
                fine = [o for o in owners if self.allowed(row, o)]
                if fine:
                    if None not in fine:
                        counts[(row.name, min(fine, key=lambda o: o.index).name)] += 1
                    continue
                owner = min(owners, key=lambda o: o.index)
                name = "::".join(min(s.d.qual for s in sites if s.row is owner))
                counts[(row.name, owner.name)] += 1
                yield ("calls", shown, name, call.line,
                       f"calls {name} of {owner.name}, which {row.name} does not use")

    def friend_problems(self):
        """A class that befriends a class of a row its own row does not use
        (a lower room naming a higher one)."""
        for shown, row in self.rows.items():
            for line, parts in self.files[shown][1].friends:
                n = len(parts)
                owners = {s.row for sites in self.defined.values() for s in sites
                          if s.d.member and s.row is not None and s.d.qual[-n - 1:-1] == parts}
                if not owners or row in owners or any(self.allowed(row, o) for o in owners):
                    continue
                owner = min(owners, key=lambda o: o.index)
                name = "::".join(parts)
                yield ("befriends", shown, name, line,
                       f"befriends {name} of {owner.name}, which {row.name} does not use")

    def rooms(self):
        """The members declared with a room: name -> (the files and folders
        that may name it, the headers that declare it), and the problems of
        the declarations."""
        owners, problems = {}, []
        for shown in self.rows:
            if not shown.endswith(HEADER_SUFFIXES):
                continue
            text = (self.top / shown).read_text(encoding="utf-8", errors="replace")
            walled = set()
            for number, line in enumerate(text.split("\n"), 1):
                m = ROOM.match(line)
                if not m:
                    continue
                walled.add(number)
                paths = m.group(2).split()
                places, headers = owners.setdefault(m.group(1), (set(), set()))
                headers.add(shown)
                if not paths:
                    problems.append((shown, number, f"the room of {m.group(1)} names no path"))
                for path in paths:
                    if not (self.root / path.rstrip("/")).exists() or path.endswith("/") \
                            != (self.root / path.rstrip("/")).is_dir():
                        problems.append((shown, number, f"the room of {m.group(1)} names "
                                         f"{path}, which is no folder or file of the library"))
                    places.add(path)
            # A class that walls off one record walls off all its state: a
            # data member without its comment (one deleted) is refused.
            fields = self.files[shown][1].fields
            for cls in {c for c, line, _ in fields if line in walled}:
                for c, line, name in fields:
                    if c == cls and line not in walled:
                        problems.append((shown, line, f"{name}, a member of "
                                         f"{'::'.join(cls)}, whose state is walled off in "
                                         "rooms, names no room (// room: PATH...)"))
        return owners, problems

    def room_problems(self):
        owners, problems = self.rooms()
        self.problems.extend(problems)
        for shown in self.rows:
            relative = shown.split("/", 1)[1]
            folder = relative.rsplit("/", 1)[0] + "/" if "/" in relative else ""
            seen = set()
            lexed = self.files[shown][0]
            for kind, text, line in lexed.tokens + lexed.macro_words:
                if kind != "id" or text not in owners or (text, line) in seen:
                    continue
                places, headers = owners[text]
                if shown in headers or relative in places or folder in places:
                    continue
                seen.add((text, line))
                yield ("uses", shown, text, line,
                       f"uses {text}, the state of {' '.join(sorted(places))} "
                       f"(declared in {', '.join(sorted(headers))}): ask its owner")

    def spread_problems(self):
        for shown, row in self.rows.items():
            for d in self.files[shown][1].definitions:
                if d.local or spread(self.library, d.qual):
                    continue
                homes = {s.row.folder for s in self.declared.get(d.qual, [])
                         if s.file.endswith(HEADER_SUFFIXES)}
                if homes and row.folder not in homes:
                    name = "::".join(d.qual)
                    yield ("defines", shown, name, d.line,
                           f"defines {name}, which a header of "
                           f"{', '.join(sorted(h + '/' for h in homes))} declares "
                           "(a folder's code stays in its folder)")


def resolve_dots(parts):
    out = []
    for p in parts:
        if p == "..":
            if out:
                out.pop()
        elif p != ".":
            out.append(p)
    return out


def spread(library, qual):
    return any((library, "::".join(qual[:n])) in SPREAD for n in range(1, len(qual)))


def check(top, library, counts=None):
    """The layout problems of LIBRARY in the tree at TOP, as (file, line,
    text); counts, when given, gets the calls between rows."""
    tree = Tree(top, library)
    problems = list(tree.problems)
    if tree.table is None:
        return problems
    counts = collections.Counter() if counts is None else counts
    found = list(tree.include_problems()) + list(tree.call_problems(counts)) \
        + list(tree.spread_problems()) + list(tree.room_problems()) \
        + list(tree.friend_problems())
    problems = list(tree.problems)
    used = set()
    for kind, shown, name, line, text in found:
        key = (library, kind, shown.split("/", 1)[1], name)
        if key in KNOWN:
            used.add(key)
        else:
            problems.append((shown, line, text))
    for key in sorted(k for k in KNOWN if k[0] == library and k not in used):
        problems.append((f"{library}/{key[2]}", 0, f"no longer {key[1]} {key[3]}: "
                         "drop its entry from KNOWN in scripts/layout-check.py"))
    return problems


def shown(problem):
    """A problem as the compilers print theirs: FILE:LINE: text."""
    file, line, text = problem
    return f"{file}:{line}: {text}" if line else f"{file}: {text}"


def main(argv):
    args = [a for a in argv[1:] if a != "--calls"]
    if len(args) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    counts = collections.Counter()
    problems = check(args[0], args[1], counts)
    if "--calls" in argv:
        for (caller, owner), count in sorted(counts.items()):
            print(f"{caller:22} -> {owner:22} {count}")
    for problem in problems:
        print(shown(problem), file=sys.stderr)
    if problems:
        file_name, heading = table_place(args[1])
        print(f"{len(problems)} layout problem(s) in {args[1]}; its table: {file_name}, "
              f"'{heading}'", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
