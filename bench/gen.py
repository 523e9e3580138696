#!/usr/bin/env python3
# gen.py: benchmark input generator (bench tooling, not part of the libraries).
# Writes inputs of a given size from a fixed seed, so every run of the
# benchmark reads the same bytes:
#   gen.py script LINES PREFIX        setup scripts of LINES lines in all,
#                                     PREFIX_NNN.rul of 12,000 lines each
#   gen.py nsis LINES OUT.nsi         an installer script of the same line count
#   gen.py motion BLOCKS OUT.txt      a motion program of BLOCKS blocks
#   gen.py ngc BLOCKS OUT.ngc         the same blocks for a G-code interpreter
#   gen.py motion-valid OUT.txt       the largest valid motion program (254
#                                     blocks of a realistic mix of words)
#   gen.py ngc-valid OUT.ngc          the same blocks for a G-code interpreter
#   gen.py logic GEN INSTR OUT.blk    a ladder block of INSTR instructions
#                                     (GEN 3 or 2: the coprocessor generation)
#   gen.py ld2il GEN INSTR OUT.blk [PART]
#                                     a ladder block of INSTR instructions for
#                                     the LD-to-IL conversion (--type 3); PART
#                                     (1, 2, ...) names it BNNN and draws
#                                     other operands, for runs of many blocks
#   gen.py il GEN INSTR OUT.blk       an IL block of INSTR instructions (hint
#                                     lines not counted)
#   gen.py largest RUNGS OUT.blk      a ladder block of RUNGS rungs of LD / ADD
#                                     / ST (3,442 of them make 65,522 bytes
#                                     with the header, the most an LD block
#                                     holds: the largest real block of the
#                                     older family)
#   gen.py matrix RUNGS OUT.txt       a harness text of placed ladder
#                                     elements for logicc matrix: RUNGS rungs
#                                     (at most 99: a position has two digits)
#                                     of parallel rows of contacts and a coil
#   gen.py vesk-ladder ELEMENTS DIR PART
#                                     a ladder block BNNN (NNN the PART, 1,
#                                     2, ...) of the newer family:
#                                     DIR/bNNN.txt (its description) and
#                                     DIR/bNNN.lad (its matrix text) of
#                                     ELEMENTS ladder elements
#   gen.py vesk-il INSTR DIR PART     a structured-text block BNNN of the
#                                     newer family: DIR/bNNN.txt (description
#                                     and declarations) and DIR/bNNN.il of
#                                     INSTR IL instructions
import functools
import random
import sys

SEED = 20261214


def script_file(rnd, part, parts, lines, out):
    # One source of LINES lines: prototypes and functions of FUNC_LINES
    # lines each (loops, branches, switch, string work, calls within the
    # file), a padding function of straight-line statements, and in part 0
    # the main program, which calls the first function of every part.
    w = []
    w.append("// generated benchmark script, part %d of %d" % (part, parts))
    w.append("number g%d_total, g%d_flag;" % (part, part))
    w.append("string g%d_text[256], g%d_name;" % (part, part))
    w.append("number g%d_table(16);" % part)
    func_lines = 40
    program_lines = parts + 4 if part == 0 else 0
    nfunc = max(1, (lines - 12 - program_lines - parts) // (func_lines + 1))
    w.append("prototype number Pad%d();" % part)
    for f in range(nfunc):
        w.append("%sprototype number F%d_%d(number, string);" % ("export " if f == 0 else "", part, f))
    if part == 0:
        for k in range(1, parts):
            w.append("external prototype number F%d_0(number, string);" % k)
    for f in range(nfunc):
        callee = rnd.randrange(nfunc)
        k = rnd.randrange(1, 1000)
        body = [
            "function number F%d_%d(value, label)" % (part, f),
            "  number i, j, acc;",
            "  string part[64];",
            "begin",
            "  acc = value * %d + %d;" % (k, rnd.randrange(100)),
            "  part = label + \"-%d\";" % f,
            "  for i = 0 to %d" % rnd.randrange(2, 20),
            "    acc += i * %d;" % rnd.randrange(1, 9),
            "    g%d_table(i %% 16) = acc;" % part,
            "  endfor;",
            "  if acc > %d then" % rnd.randrange(1000, 100000),
            "    acc = acc - %d;" % rnd.randrange(1, 500),
            "  elseif acc < %d then" % rnd.randrange(0, 100),
            "    acc = acc + %d;" % rnd.randrange(1, 500),
            "  else",
            "    acc = (acc << 1) & 0x7FFF;",
            "  endif;",
            "  j = 0;",
            "  while j < %d" % rnd.randrange(1, 10),
            "    j++;",
            "    g%d_total += j;" % part,
            "  endwhile;",
            "  switch (acc % 4)",
            "  case 0:",
            "    g%d_name = part;" % part,
            "  case 1, 2:",
            "    g%d_name = \"case %d\";" % (part, k),
            "  default:",
            "    g%d_name = \"\";" % part,
            "  endswitch;",
            "  repeat",
            "    j--;",
            "  until j <= 0;",
            "  NumToStr(g%d_text, acc);" % part,
            "  if value > 0 && g%d_flag = 0 then" % part,
            "    acc = F%d_%d(value - 1, part);" % (part, callee),
            "  endif;",
            "  g%d_text = g%d_text + part;" % (part, part),
            "  return acc + StrLengthChars(g%d_text);" % part,
            "end;",
        ]
        assert len(body) == func_lines
        w.extend(body)
    w.append("function number Pad%d()" % part)
    w.append("  number acc;")
    w.append("begin")
    w.append("  acc = 0;")
    while len(w) < lines - 2 - program_lines:
        w.append("  acc = acc + %d * g%d_total;" % (rnd.randrange(1, 1000), part))
    w.append("  return acc;")
    w.append("end;")
    if part == 0:
        w.append("program")
        w.append("  g0_flag = 1;")
        for k in range(parts):
            w.append("  g0_total += F%d_0(%d, \"main\");" % (k, rnd.randrange(100)))
        w.append("  g0_total += Pad0();")
        w.append("endprogram")
    assert len(w) == lines, (len(w), lines)
    out.write("\n".join(w) + "\n")


SCRIPT_PART_LINES = 12000  # an object holds at most 65,535 code blocks


def script(lines, prefix):
    # Writes PREFIX_NNN.rul, one source per 12,000 lines (the last one
    # shorter), and prints their names.
    rnd = random.Random(SEED)
    parts = max(1, (lines + SCRIPT_PART_LINES - 1) // SCRIPT_PART_LINES)
    for part in range(parts):
        n = min(SCRIPT_PART_LINES, lines - part * SCRIPT_PART_LINES)
        name = "%s_%03d.rul" % (prefix, part)
        with open(name, "w") as out:
            script_file(rnd, part, parts, n, out)
        print(name)


def nsis(lines, out):
    rnd = random.Random(SEED)
    w = ['Name "bench"', 'OutFile "bench.exe"', 'RequestExecutionLevel user',
         'Var total', 'Var acc']
    func_lines = 20
    nfunc = max(1, (lines - 12) // (func_lines + 1))
    for f in range(nfunc):
        w += ["Function F%d" % f,
              "  Exch $0",
              "  Push $1",
              "  IntOp $1 $0 * %d" % rnd.randrange(1, 1000),
              "  IntOp $1 $1 + %d" % rnd.randrange(100),
              "  IntCmp $1 %d lower%d higher%d" % (rnd.randrange(1000, 100000), f, f),
              "  IntOp $1 $1 - %d" % rnd.randrange(1, 500),
              "  Goto done%d" % f,
              "  lower%d:" % f,
              "  IntOp $1 $1 + %d" % rnd.randrange(1, 500),
              "  Goto done%d" % f,
              "  higher%d:" % f,
              "  IntOp $1 $1 << 1",
              "  IntOp $1 $1 & 0x7FFF",
              "  done%d:" % f,
              '  StrCpy $acc "case %d"' % f,
              "  IntOp $total $total + $1",
              "  Pop $1",
              "  Exch $0",
              "FunctionEnd"]
        w.append("")
    w.append("Section main")
    while len(w) < lines - 1:
        w += ["  Push %d" % rnd.randrange(100), "  Call F%d" % rnd.randrange(nfunc), "  Pop $0"]
    if len(w) > lines - 1:  # the last call overshot: plain lines in its place
        w[-3:] = ["  IntOp $total $total + 1"] * (lines - 1 - (len(w) - 3))
    w.append("SectionEnd")
    out.write("\n".join(w) + "\n")


def motion_blocks(blocks):
    rnd = random.Random(SEED)
    for n in range(blocks):
        x = rnd.randrange(-500000, 500000) / 1000
        y = rnd.randrange(-500000, 500000) / 1000
        z = rnd.randrange(-100000, 100000) / 1000
        f = rnd.randrange(100, 500000) / 100
        # Block numbers are one byte (1 to 254) and must be unique, so a
        # program of more than 254 blocks draws an error on each further
        # block: the numbers run 1 to 254 and start again.
        yield "N%d G01 X%.3f Y%.3f Z%.3f F%.2f" % (n % 254 + 1, x, y, z, f)


def motion(blocks, out):
    for line in motion_blocks(blocks):
        out.write(line + "\n")


def ngc(blocks, out):
    out.write("G21 G90 G17\n")
    for line in motion_blocks(blocks):
        out.write(line + "\n")
    out.write("M2\n")


# The largest valid motion program: block numbers are one byte (1 to 254)
# and unique, so a program holds at most 254 blocks. A realistic mix of
# what the controller takes: set-up G groups, rapid, linear and circular
# moves on three to four axes with path and axis feeds, dwell blocks,
# subprogram calls with loop counts, M functions and D, skippable blocks
# and comments. Each block is yielded as (our text, G-code text) so that a
# G-code interpreter reads the same blocks (G71 as G21, M1= as a coolant M
# word, an axis feed as the path feed, a subprogram call as a comment).
VALID_BLOCKS = 254


def motion_valid_blocks():
    rnd = random.Random(SEED + 1)
    x = y = 0.0
    z = 50.0
    yield "N1 G90 G17 G71", "N1 G90 G17 G21"
    for n in range(2, VALID_BLOCKS + 1):
        r = rnd.random()
        if n == VALID_BLOCKS:
            r = 0.60  # the last block is a plain rapid move, never skippable
        comment = rnd.random() < 0.05
        if r < 0.55:  # linear move
            nx = rnd.randrange(-500000, 500000) / 1000
            ny = rnd.randrange(-500000, 500000) / 1000
            nz = rnd.randrange(-100000, 100000) / 1000
            f = rnd.randrange(100, 500000) / 100
            ours = "N%d G01 X%.3f Y%.3f Z%.3f F%.2f" % (n, nx, ny, nz, f)
            theirs = "N%d G01 X%.3f Y%.3f Z%.3f F%.2f" % (n, nx, ny, nz, f)
            if rnd.random() < 0.2:
                a = rnd.randrange(0, 360000) / 1000
                ours += " A%.3f FA%.2f" % (a, f)
                theirs += " A%.3f" % a
            x, y, z = nx, ny, nz
        elif r < 0.65:  # rapid move
            nx = rnd.randrange(-500000, 500000) / 1000
            ny = rnd.randrange(-500000, 500000) / 1000
            nz = rnd.randrange(0, 100000) / 1000
            ours = theirs = "N%d G00 X%.3f Y%.3f Z%.3f" % (n, nx, ny, nz)
            x, y, z = nx, ny, nz
        elif r < 0.73:  # arc in the XY plane
            g = rnd.choice((2, 3))
            nx = x + rnd.randrange(-50000, 50000) / 1000
            ny = y + rnd.randrange(-50000, 50000) / 1000
            f = rnd.randrange(100, 100000) / 100
            radius = ((nx - x) ** 2 + (ny - y) ** 2) ** 0.5 / 2 + 10
            ours = "N%d G%02d X%.3f Y%.3f F%.2f" % (n, g, nx, ny, f)
            theirs = "N%d G%02d X%.3f Y%.3f R%.3f F%.2f" % (n, g, nx, ny, radius, f)
            x, y = nx, ny
        elif r < 0.79:  # dwell
            t = rnd.randrange(1, 10000) / 1000
            ours = "N%d G04 X%.3f" % (n, t)
            theirs = "N%d G04 P%.3f" % (n, t)
        elif r < 0.84:  # subprogram call with loop count
            ours = "N%d L%d P%d" % (n, rnd.randrange(1, 100), rnd.randrange(1, 10000))
            theirs = "N%d (%s)" % (n, ours.split(" ", 1)[1])
        elif r < 0.92:  # M functions, D, a move
            nz = rnd.randrange(-100000, 100000) / 1000
            ours = "N%d G01 Z%.3f FZ%.2f M1=%d M2=%d D%d" % (
                n, nz, rnd.randrange(100, 50000) / 100, rnd.randrange(0, 100),
                rnd.randrange(0, 100), rnd.randrange(0, 33))
            theirs = "N%d G01 Z%.3f F%.2f M8" % (n, nz, rnd.randrange(100, 50000) / 100)
            z = nz
        elif r < 0.96:  # axis feeds only
            nx = rnd.randrange(-500000, 500000) / 1000
            ny = rnd.randrange(-500000, 500000) / 1000
            f = rnd.randrange(100, 500000) / 100
            ours = "N%d G01 X%.3f FX%.2f Y%.3f FY%.2f" % (n, nx, f, ny, f)
            theirs = "N%d G01 X%.3f Y%.3f F%.2f" % (n, nx, ny, f)
            x, y = nx, ny
        else:  # skippable block
            nx = rnd.randrange(-500000, 500000) / 1000
            f = rnd.randrange(100, 500000) / 100
            ours = "/ N%d G01 X%.3f F%.2f" % (n, nx, f)
            theirs = "/N%d G01 X%.3f F%.2f" % (n, nx, f)
        if comment:
            ours += " ; step %d" % n
            theirs += " (step %d)" % n
        yield ours, theirs


def motion_valid(out):
    for ours, _ in motion_valid_blocks():
        out.write(ours + "\n")


def ngc_valid(out):
    for _, theirs in motion_valid_blocks():
        out.write(theirs + "\n")
    out.write("M2\n")


def logic(gen, instructions, out):
    # A ladder main block of rungs of contacts and coils, integer adds,
    # timers and DINT functions; generation 2 moves a DINT in place of
    # the DINT add.
    rnd = random.Random(SEED)
    bit = functools.partial(random_bit, rnd, gen=gen)
    out.write("block BENCH main ld\n")
    n = 0
    rung = 0
    while n < instructions:
        rung += 1
        # Mostly contacts and coils, with an integer add, a timer and a
        # DINT function now and then: the decompiler refuses block files
        # above 512,000 bytes, so 100,000 instructions must stay below
        # about 5 bytes each.
        kind = {5: 1, 11: 2, 15: 3}.get(rung % 16, 0)
        r = rnd.randrange(1, 4000)
        out.write("rung\n")
        if kind == 0:
            lines = ["LD " + bit("I"), "AND " + bit("I"), "ANDN " + bit("M"), "OR " + bit("M"),
                     "ST " + bit("Q")]
        elif kind == 1:
            lines = ["LD " + bit("I"),
                     "ADD %%R%d %%R%d -> %%R%d" % (r, r + 1, r + 2)]
        elif kind == 2 and gen == 3:
            # A timer's output is its control block's first word: the
            # line names the control block (three words) and the preset.
            lines = ["LD " + bit("I"),
                     "TMR %%R%d %%R%d" % (r, r + 3)]
        elif kind == 2:
            # The decompiler does not yet take generation-2 timers and
            # counters back: a second add in their place.
            lines = ["LD " + bit("I"),
                     "ADD %%R%d %%R%d -> %%R%d" % (r, r + 1, r + 2)]
        else:
            if gen == 3:
                lines = ["ADD_DINT %%R%d:4 DINT#%d -> %%R%d:4" % (r, rnd.randrange(70000, 900000), r + 10)]
            else:
                lines = ["MOVE_DINT %%R%d:4 -> %%R%d:4" % (r, r + 10)]
        for line in lines:
            out.write("  " + line + "\n")
        n += len(lines)


def largest(rungs, out):
    # The largest real block of the older family: rungs of a contact, an
    # integer add and a coil (19 bytes of code a rung), as many as an LD
    # block's 16-bit size holds.
    rnd = random.Random(SEED)
    out.write("block LARGEST main ld\n")
    for _ in range(rungs):
        r = rnd.randrange(1, 4000)
        out.write("rung\n  LD %%I%d\n  ADD %%R%d %%R%d -> %%R%d\n  ST %%Q%d\n" %
                  (rnd.randrange(1, 1000), r, r + 1, r + 2, rnd.randrange(1, 1000)))


# The harness of logicc matrix: a position's rung, row and column have two
# digits each, so a block holds at most 99 rungs.
MATRIX_ROWS = 12
MATRIX_COLUMNS = 12


def matrix(rungs, out):
    # Each rung: MATRIX_ROWS parallel rows of contacts (normally open and
    # closed) joined by vertical links, MATRIX_COLUMNS columns wide, ending
    # in a coil on the first row.
    rnd = random.Random(SEED + 6)
    bit = functools.partial(random_bit, rnd)
    for r in range(1, rungs + 1):
        for row in range(1, MATRIX_ROWS + 1):
            for col in range(1, MATRIX_COLUMNS + 1):
                last = col == MATRIX_COLUMNS
                if last and row > 1:
                    continue
                kind = "coil" if last else rnd.choice(("contact", "ncontact"))
                operand = bit("Q" if last else rnd.choice("IM"))
                out.write("rung %d, row %d, col %d\n%s\n%%%s %s\nconnected left\n" %
                          (r, row, col, kind, operand[1], operand[2:]))
                if not last:
                    out.write("connected right\n")
                if col == MATRIX_COLUMNS - 1 and row < MATRIX_ROWS:
                    out.write("connected down\n")
                if col == MATRIX_COLUMNS - 1 and row > 1:
                    out.write("connected up\n")
                out.write("end\n")


# Generation 2 holds 512 bits of %I and of %Q: its references stay there.
BIT_AREA_TOP = {2: {"I": 513, "Q": 513}}


def random_bit(rnd, area, gen=3):
    """A bit reference of AREA (I, Q, M) from 1 to 999 (generation 2: %I
    and %Q to 512)."""
    return "%%%s%d" % (area, rnd.randrange(1, BIT_AREA_TOP.get(gen, {}).get(area, 1000)))


def block_of_groups(out, instructions, header, group):
    """Writes the HEADER lines, then group(1), group(2), ... (lists of
    lines: "rung" opens a rung, the others are instruction or hint lines)
    until the block holds INSTRUCTIONS instructions (hints not counted)."""
    for line in header:
        out.write(line + "\n")
    n = 0
    k = 0
    while n < instructions:
        k += 1
        lines = group(k)
        for line in lines:
            out.write((line if line == "rung" else "  " + line) + "\n")
        n += sum(1 for line in lines if line != "rung" and not line.startswith("hint "))


def ld2il(gen, instructions, out, part=0):
    # A ladder main block for the LD-to-IL conversion: rungs of contacts
    # and coils, nested branches (ANDBLK, ORBLK) feeding a chain of coils,
    # function boxes behind contacts (integer and DINT functions, a move
    # and a compare), and timers whose reset is a sub-expression of its
    # own (the shape the conversion takes for a box with a further boolean
    # input). The accumulator line names the conversion's temporaries
    # (generation 2 holds 1,024 bits of %M).
    rnd = random.Random(SEED + 2 + 1000 * part)
    bit = functools.partial(random_bit, rnd, gen=gen)

    def rung(k):
        kind = k % 8
        r = rnd.randrange(1, 4000)
        if kind in (0, 4):
            lines = ["LD " + bit("I"), "AND " + bit("I"), "ANDN " + bit("M"),
                     "OR " + bit("M"), "ST " + bit("Q")]
        elif kind == 1:
            lines = ["LD " + bit("I"), "LD " + bit("I"), "OR " + bit("I"),
                     "LD " + bit("I"), "ANDN " + bit("I"), "ORBLK", "ANDBLK",
                     "ST " + bit("Q"), "ST " + bit("Q"), "STN " + bit("Q")]
        elif kind == 2:
            lines = ["LD " + bit("I"), "AND " + bit("M"),
                     "ADD %%R%d %%R%d -> %%R%d" % (r, r + 1, r + 2), "ST " + bit("Q")]
        elif kind == 3:
            timer = "TON" if gen == 3 else "TMRB"
            lines = ["LD " + bit("I"), "LD " + bit("I"),
                     "%s %%R%d - %%R%d" % (timer, r, r + 3), "ST " + bit("Q")]
        elif kind == 5:
            if gen == 3:
                box = "ADD_DINT %%R%d:4 DINT#%d -> %%R%d:4" % (r, rnd.randrange(70000, 900000), r + 10)
            else:
                box = "ADD_DINT2 %%R%d:4 DINT#%d -> %%R%d:4" % (r, rnd.randrange(1, 30000), r + 10)
            lines = ["LD " + bit("I"), "ANDN " + bit("I"), box]
        elif kind == 6:
            lines = ["LD " + bit("I"), "MOVE_INT %%R%d 3 -> %%R%d" % (r, r + 10)]
        else:
            lines = ["LD " + bit("I"), "EQ %%R%d %%R%d" % (r, r + 1), "ST " + bit("Q")]
        return ["rung"] + lines

    block_of_groups(out, instructions,
                    ["block %s main ld" % ("B%03d" % part if part else "BENCH"),
                     "accumulators %M1001 4 %R9001 4 " +
                     ("%M1101 8" if gen == 3 else "%M1009 8")], rung)  # gen. 2: %M to 1024


def il(gen, instructions, out):
    # An IL main block with its accumulator regions: mostly boolean logic,
    # and every fifth group one of: an XOR and a nested block, integer
    # loads and stores through the integer accumulator with accumulator
    # math, a ladder function with its ENO stored, an IL-direct DINT
    # compare, the 32-bit stores behind their hints (DINT on both
    # generations, REAL on generation 3), an IL-direct add with nested
    # accumulator math. The decompiler refuses block files above 512,000
    # bytes, so 100,000 instructions must stay below about 5 bytes each:
    # a boolean instruction takes 2 or 3, the others 8 to 20.
    rnd = random.Random(SEED + 3)
    bit = functools.partial(random_bit, rnd, gen=gen)

    def group(k):
        kind = {3: 1, 8: 2, 13: 3, 18: 4, 23: 5, 28: 6}.get(k % 32, 0)
        r = rnd.randrange(1, 4000)
        if kind == 0:
            if k % 2:
                return ["LD " + bit("I"), "AND " + bit("M"), "ORN " + bit("I"), "ST " + bit("Q")]
            return ["LDN " + bit("M"), "OR " + bit("I"), "ANDN " + bit("I"), "STN " + bit("Q")]
        if kind == 1:
            return ["LD " + bit("I"), "LD " + bit("I"), "XORBLK", "LD " + bit("I"), "ANDNBLK",
                    "ST " + bit("Q")]
        if kind == 2:
            accum = "ILADDACC" if gen == 3 else "ILACCADD"
            return ["LD_INT %%R%d" % r, "%s %%R%d" % (accum, r + 1), "ST_INT %%R%d" % (r + 2)]
        if kind == 3:
            return ["LD " + bit("I"), "ADD %%R%d %%R%d -> %%R%d" % (r, r + 1, r + 2), "ST " + bit("Q")]
        if kind == 4:
            return ["ILEQ_DINT %%R%d:4 %%R%d:4" % (r, r + 2), "AND " + bit("I"), "ST " + bit("Q")]
        if kind == 5:
            lines = ["LD_INT %%R%d" % r, "ST_DINT %%R%d:4" % (r + 4)]
            if gen == 3:
                lines.append("ST_REAL %%R%d:4" % (r + 6))
            return lines
        nest = "ILADDNEST" if gen == 3 else "ILNESTADD"
        return ["ILADD2 %%R%d %%R%d" % (r, r + 1), "hint 0 6", "LD_INT %%R%d" % (r + 2), nest,
                "ST_INT %%R%d" % (r + 3)]

    block_of_groups(out, instructions,
                    ["block BENCH main il", "accumulators %M1001 4 %R9001 4"], group)

def vesk_ladder(elements, folder, part):
    # A ladder block of the newer family in the matrix text form: rungs of
    # series contacts of every kind, parallel contacts, nested branches,
    # coils of every kind, boxes passing a value to the next box through
    # the data-flow area, a jump over a rung to its label and an MCR pair
    # around a rung. ELEMENTS counts the cells that are instructions
    # (contacts, coils, box heads, jumps, labels, MCR and ENDMCR), not the
    # wires, box segments and data cells.
    rnd = random.Random(SEED + 4 + 1000 * part)
    bit = functools.partial(random_bit, rnd)
    contacts = ("C", "C", "C", "CN", "CN", "CP", "CM")
    coils = ("Q", "Q", "QN", "QS", "QR", "QP", "QM")

    def contact():
        return "%s:%s" % (rnd.choice(contacts), bit(rnd.choice("IM")))

    def coil():
        return "%s:%s" % (rnd.choice(coils), bit(rnd.choice("QM")))

    def reg():
        return "%%R%d" % rnd.randrange(1, 4000)

    def rung(k):
        kind = k % 10
        if kind in (0, 5):  # series contacts
            row = [contact() for _ in range(rnd.randrange(2, 6))]
            return ["* " + " ".join(row + [coil()])], len(row) + 1
        if kind in (1, 6):  # two contacts in parallel, in series with a third
            return ["* %s -/LRB %s %s" % (contact(), contact(), coil()),
                    "| %s -/LT" % contact()], 4
        if kind == 2:  # a nested branch
            return ["* %s %s -/LRB %s" % (contact(), contact(), coil()),
                    "| %s -/LRB -/LT" % contact(),
                    "| %s -/LT" % contact()], 5
        if kind == 3:  # two boxes, the first one's output into the second
            box = rnd.choice(("ADD", "SUB"))
            return ["* %s B:%s -     B:ADD %s" % (contact(), box, coil()),
                    "| I:%s S/R   -     S/LR  O:%s" % (reg(), reg()),
                    "| I:%s S     I:%s S" % (reg(), reg())], 4
        if kind == 4:  # a box with data inputs and an output
            return ["* %s %s B:%s %s" % (contact(), contact(), rnd.choice(("ADD", "SUB", "MOVE")),
                                         coil()),
                    "| . I:%s S/R O:%s" % (reg(), reg()),
                    "| . I:%s S" % reg()], 4
        if kind == 7:  # a jump over a rung to its label
            return ["* %s JMP:J%d" % (contact(), k),
                    "* %s %s" % (contact(), coil()),
                    "* LBL:J%d" % k], 5
        if kind == 8:  # an MCR pair around a rung
            return ["* %s MCR:M%d" % (contact(), k),
                    "* %s %s %s" % (contact(), contact(), coil()),
                    "* ENDMCR:M%d" % k], 6
        # two parallel sections in series (one vertical wire joins and forks them)
        return ["* %s -/LRB %s -/LRB %s" % (contact(), contact(), coil()),
                "| %s -/LTR %s -/LT" % (contact(), contact())], 5

    stem = "%s/b%03d" % (folder, part)
    with open(stem + ".lad", "w") as out:
        n = k = 0
        while n < elements:
            k += 1
            rows, count = rung(k)
            out.write("\n".join(rows) + "\n")
            n += count
    with open(stem + ".txt", "w") as out:
        out.write("name B%03d\ntype 1\nmatrix b%03d.lad\n" % (part, part))


# The declarations of the newer family's IL benchmark block: the block's
# own parameters, a structure and a function-block type, variables at
# memory references (elementary, arrays of one and two dimensions, a
# structure, an instance, a pointer word), symbolic variables, and the
# block the IL calls.
VESK_IL_DECLARATIONS = """type 9
subtype 1
param Level Out 7 16
input Run 1 1
struct Point
member Point x INT 0
member Point y INT 2
member Point on BOOL 4 3
fbtype Pulse
var Flags WORD %R6
var I INT %R7
var J INT %R8
var Ptr DINT %W3
var Count DINT symbolic
var Elapsed INT symbolic
var Done BOOL symbolic
block Pump 2 1 INT,BOOL DINT
"""
VESK_IL_VARIABLES = 16  # of each kind: Speed1.., Start1.., Table1.., Grid1.., Pos1.., Pulser1..


def vesk_il(instructions, folder, part):
    # A structured-text block of the newer family in the IL text form:
    # boolean logic on variables, structure members and bits of a word;
    # INT arithmetic on variables, array elements of constant and computed
    # indices and the block's own parameter; DINT loads and stores through
    # two-dimensional arrays, a pointer and a symbolic variable; a compare
    # and a conditional jump over two instructions to its label; calls of
    # functions (an in/out argument among them), of SIZEOF, of a function
    # block with its instance and of another block; a temporary. INSTR
    # counts the IL operators: the op, jump, call, alloc and release lines
    # (not the labels).
    rnd = random.Random(SEED + 5 + 1000 * part)
    n = VESK_IL_VARIABLES
    stem = "%s/b%03d" % (folder, part)

    def pick(name):
        return "%s%d" % (name, rnd.randrange(1, n + 1))

    with open(stem + ".txt", "w") as out:
        out.write("name B%03d\n" % part + VESK_IL_DECLARATIONS)
        for v in range(1, n + 1):
            out.write("var Speed%d INT %%R%d\n" % (v, 10 + v))
            out.write("var Start%d BOOL %%M%d\n" % (v, 10 + v))
            out.write("var Table%d INT %%R%d [10]\n" % (v, 100 + 10 * v))
            out.write("var Grid%d DINT %%R%d [3,4]\n" % (v, 300 + 24 * v))
            out.write("var Pos%d Point %%R%d\n" % (v, 800 + 4 * v))
            out.write("var Pulser%d Pulse %%R%d\n" % (v, 900 + 8 * v))

    def group(k):
        kind = k % 10
        if kind in (0, 5):
            return ["op 1 1 " + pick("Start"), "op 9 1 %s.on" % pick("Pos"),
                    "op 10 1 Flags.%d" % rnd.randrange(16), "op 3 1 " + pick("Start")]
        if kind in (1, 6):
            return ["op 1 16 " + pick("Speed"), "op 5 16 %s[I]" % pick("Table"), "op 6 16 Level",
                    "op 3 16 %s[%d]" % (pick("Table"), rnd.randrange(10))]
        if kind == 2:
            return ["op 1 64 %s[%d,J]" % (pick("Grid"), rnd.randrange(3)), "op 3 64 Count",
                    "op 1 64 @Ptr",
                    "op 3 64 %s[%d,%d]" % (pick("Grid"), rnd.randrange(3), rnd.randrange(4))]
        if kind == 3:
            return ["op 1 16 %s.y" % pick("Pos"), "op 5 16 INT#%d" % rnd.randrange(1, 1000),
                    "op 3 16 %s.x" % pick("Pos")]
        if kind == 4:
            return ["op 1 16 " + pick("Speed"), "op 14 16 INT#%d" % rnd.randrange(1, 1000),
                    "jump 53 L%d" % k, "op 1 16 I", "op 3 16 " + pick("Speed"), "L%d:" % k]
        if kind == 7:
            return ["call 750 %s INT#%d => %s" % (pick("Speed"), rnd.randrange(1, 100), pick("Speed")),
                    "call 751 %s 1 2 => I" % pick("Start"),
                    "call 752 %s I => %s I" % (pick("Speed"), pick("Speed"))]
        if kind == 8:
            pulser = pick("Pulser")
            return ["call 638 %s %s INT#5 => Done Elapsed" % (pulser, pick("Start")),
                    "call Pump %s %s => Count" % (pick("Speed"), pick("Start")),
                    "call 736 %s => Count" % pick("Table")]
        return ["alloc 1 64", "op 1 64 Count", "op 3 64 temp 1", "op 1 64 temp 1",
                "op 3 64 %s[1,1]" % pick("Grid"), "release 1 64"]

    with open(stem + ".il", "w") as out:
        count = k = 0
        while count < instructions:
            k += 1
            lines = group(k)
            out.write("\n".join(lines) + "\n")
            count += sum(1 for line in lines
                         if line.split()[0] in ("op", "jump", "call", "alloc", "release"))
        out.write("return\n")


def main(argv):
    kind = argv[1]
    if kind in ("vesk-ladder", "vesk-il"):
        {"vesk-ladder": vesk_ladder, "vesk-il": vesk_il}[kind](int(argv[2]), argv[3], int(argv[4]))
        return
    if kind in ("logic", "ld2il", "il"):
        extra = [int(a) for a in argv[5:]]
        with open(argv[4], "w") as out:
            {"logic": logic, "ld2il": ld2il, "il": il}[kind](int(argv[2]), int(argv[3]), out, *extra)
        return
    if kind in ("largest", "matrix"):
        with open(argv[3], "w") as out:
            {"largest": largest, "matrix": matrix}[kind](int(argv[2]), out)
        return
    if kind in ("motion-valid", "ngc-valid"):
        with open(argv[2], "w") as out:
            {"motion-valid": motion_valid, "ngc-valid": ngc_valid}[kind](out)
        return
    size = int(argv[2])
    if kind == "script":
        script(size, argv[3])
        return
    with open(argv[3], "w") as out:
        {"nsis": nsis, "motion": motion, "ngc": ngc}[kind](size, out)


if __name__ == "__main__":
    main(sys.argv)
