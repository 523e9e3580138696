#!/usr/bin/env python3
# run.py: the whole-process benchmark of the hosts (bench tooling, not part
# of the libraries). Generates the inputs with gen.py (fixed seed) at 1x,
# 10x and 100x, runs each road, and prints per size the best wall time of
# REPEAT runs, lines or instructions per second, the peak memory of the
# child (getrusage) in bytes per input byte, and the 100x/1x time ratio.
# Peer tools (makensis, rs274) run on inputs of the same size when installed.
# The motion road also measures the largest valid program (254 blocks).
#   run.py BUILD_DIR WORK_DIR
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
REPEAT = int(os.environ.get("BENCH_REPEAT", "3"))
# Peer tools run once per size, each run limited to PEER_LIMIT seconds of
# wall time: a peer whose time grows with the square of its input would
# otherwise hold the benchmark for the better part of an hour at 100x.
PEER_LIMIT = float(os.environ.get("BENCH_PEER_LIMIT", "120"))
SCALES = (1, 10, 100)
TIME = "/usr/bin/time"  # GNU time (package time)
# Runs of each road on the largest valid motion program, the best counted.
VALID_REPEAT = int(os.environ.get("BENCH_VALID_REPEAT", "30"))
VALID_BLOCKS = 254


def gen(*args):
    subprocess.run([sys.executable, os.path.join(HERE, "gen.py")] + [str(a) for a in args], check=True)


def wait_limited(proc, limit):
    """Waits for the child; with a limit, kills its process group once the
    limit has passed and returns None."""
    if limit is None:
        return os.wait4(proc.pid, 0)
    deadline = time.perf_counter() + limit
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            return pid, status, usage
        if time.perf_counter() > deadline:
            os.killpg(proc.pid, 9)
            os.wait4(proc.pid, 0)
            return None
        time.sleep(0.02)


def run_one(cmd, env, cwd, limit, wrapped):
    """Runs cmd once; returns (exit code, standard error, processor time,
    wall time, peak KiB or None), or None past the limit. Wrapped, the child
    runs under GNU time for its peak size (a child forked from this script
    would count the script's own size in its ru_maxrss); unwrapped, the
    processor time is the child's alone (GNU time's own start costs about a
    millisecond, as much as a whole run of the smallest inputs)."""
    with tempfile.TemporaryFile() as errfile, tempfile.NamedTemporaryFile() as rss:
        argv = ([TIME, "-f", "%M", "-o", rss.name] if wrapped else []) + cmd
        start = time.perf_counter()
        proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=errfile, env=env, cwd=cwd,
                                start_new_session=limit is not None)
        waited = wait_limited(proc, limit)
        if waited is None:
            return None
        _, status, usage = waited
        wall = time.perf_counter() - start
        errfile.seek(0)
        err = errfile.read().decode(errors="replace")
        kib = int(open(rss.name).read().split()[-1]) if wrapped else None
    return os.waitstatus_to_exitcode(status), err, usage.ru_utime + usage.ru_stime, wall, kib


def measure(cmds, env=None, allowed=(0,), cwd=None, repeat=None, limit=None, chatty=False):
    """Runs the commands one after the other REPEAT times; returns the best
    total processor time (user + system of the children: the machine is
    shared, so wall time is shown beside it but not used for the figures),
    the best total wall time and the largest peak resident size in bytes
    (from one run of each command under GNU time before the timed runs).
    Returns None when a run outlasts the limit. Our hosts write nothing to
    standard error on success; a chatty peer may."""
    best, best_wall, peak = None, None, 0
    for r in range(-1, repeat or REPEAT):
        total, wall = 0.0, 0.0
        for cmd in cmds:
            one = run_one(cmd, env, cwd, limit, wrapped=r < 0)
            if one is None:
                return None
            code, err, sec, took, kib = one
            if code not in allowed or (code == 0 and err and not chatty):
                raise RuntimeError("%s: exit %d\n%s" % (" ".join(cmd), code, err[-2000:]))
            if kib is not None:
                peak = max(peak, kib * 1024)
            total += sec
            wall += took
        if r < 0:
            continue
        best = total if best is None else min(best, total)
        best_wall = wall if best_wall is None else min(best_wall, wall)
    return best, best_wall, peak


class Table:
    def __init__(self):
        self.rows = []

    def road(self, name, unit, target, results):
        """results: list of (scale, count, input_bytes, seconds, wall, peak)."""
        if not results:
            return
        t1 = results[0][3]
        for scale, count, nbytes, sec, wall, peak in results:
            self.rows.append((name, "%dx" % scale, count, unit, sec, wall, count / sec,
                              peak / max(nbytes, 1), "%.1f" % (sec / t1) if scale != 1 else ""))
        print_rows(self.rows[-len(results):], header=False)
        # Peak memory grown from 1x to 100x per input byte grown: what the
        # road needs per input byte, without the fixed start-up size of the
        # process (shared libraries, data files) that dominates at 1x.
        first, last = results[0], results[-1]
        grown = (last[5] - first[5]) / max(last[2] - first[2], 1)
        print("   %dx/1x time ratio %.1f; memory grown 1x->%dx per input byte grown: %.1f B" %
              (last[0], last[3] / first[3], last[0], grown))
        if target:
            print("   target: %s" % target)
        sys.stdout.flush()


    def single(self, name, count, unit, nbytes, sec, wall, peak):
        """One input of one size: the row alone."""
        self.rows.append((name, "1x", count, unit, sec, wall, count / sec, peak / max(nbytes, 1), ""))
        print_rows(self.rows[-1:], header=False)
        sys.stdout.flush()


def print_rows(rows, header=True):
    if header:
        print("%-26s %5s %9s %-5s %9s %9s %12s %8s %8s" %
              ("road", "size", "count", "unit", "cpu s", "wall s", "per cpu s", "B/in-B", "t/t(1x)"))
    for r in rows:
        print("%-26s %5s %9d %-5s %9.4f %9.4f %12.0f %8.1f %8s" % r)


# ---- logicc ----------------------------------------------------------------
# Each road generates its inputs for both coprocessor generations of the
# older family (the benchmark CPUs of 256 MiB block limit), runs logicc
# on them and adds its rows. The newer family's ladder and IL/ST compiles
# are further entries of LOGIC_ROADS.
LOGIC_CPUS = ((3, "MOX-1B"), (2, "KVTC2-R1B"))
LOGIC_TARGET = ">= 1,000,000 instr/s at 100x"
# A generation-2 jump names its label by absolute position (the label's
# offset + 4072 in a 16-bit field), so a generation-2 block whose code
# jumps ends before about 61 KB: with the conversion's jumps around each
# box, about 6,600 instructions of the benchmark's mix. Its inputs are
# blocks of at most 5,000 instructions (2 at 10x, 20 at 100x), converted
# by one logicc run.
LD2IL_GEN2_BLOCK = 5000


def logic_dir(work, kind, gen_no, scale):
    """The folder of one input, emptied (bench_logic reads every block in it)."""
    d = os.path.join(work, "%s%d_%d" % (kind, gen_no, scale))
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    return d


def older_ladder_roads(table, logicc, work, env):
    """logicc compile and decompile of ladder blocks (contacts, coils, adds,
    timers, DINT functions)."""
    for gen_no, cpu in LOGIC_CPUS:
        comp, decomp = [], []
        for s in SCALES:
            n = 1000 * s
            d = logic_dir(work, "logic", gen_no, s)
            blk = os.path.join(d, "bench.blk")
            gen("logic", gen_no, n, blk)
            sec, wall, peak = measure([[logicc, "compile", "--cpu", cpu, "-o", d, blk]], env)
            comp.append((s, n, os.path.getsize(blk), sec, wall, peak))
            pdt = os.path.join(d, "BENCH.pdt")
            sec, wall, peak = measure([[logicc, "decompile", "--cpu", cpu, "-o",
                                        os.path.join(d, "back.blk"), pdt]], env)
            decomp.append((s, n, os.path.getsize(pdt), sec, wall, peak))
        table.road("logicc compile gen%d" % gen_no, "instr", LOGIC_TARGET, comp)
        table.road("logicc decompile gen%d" % gen_no, "instr", LOGIC_TARGET, decomp)


def ld_to_il_roads(table, logicc, work, env):
    """logicc compile --type 3: ladder blocks of contacts, nested branches
    feeding coil chains, function boxes behind contacts and timers with a
    reset sub-expression, converted to IL."""
    for gen_no, cpu in LOGIC_CPUS:
        res = []
        for s in SCALES:
            n = 1000 * s
            d = logic_dir(work, "ld2il", gen_no, s)
            if gen_no == 3:
                blocks = [os.path.join(d, "bench.blk")]
                gen("ld2il", gen_no, n, blocks[0])
            else:
                blocks = []
                for part, first in enumerate(range(0, n, LD2IL_GEN2_BLOCK), 1):
                    blocks.append(os.path.join(d, "b%03d.blk" % part))
                    gen("ld2il", gen_no, min(LD2IL_GEN2_BLOCK, n - first), blocks[-1], part)
            sec, wall, peak = measure([[logicc, "compile", "--cpu", cpu, "--type", "3", "-o", d]
                                       + blocks], env)
            res.append((s, n, sum(os.path.getsize(b) for b in blocks), sec, wall, peak))
        table.road("logicc --type 3 gen%d" % gen_no + (" blks" if gen_no == 2 else ""), "instr",
                   LOGIC_TARGET, res)
        if gen_no == 2:
            print("   (blocks of at most %d instructions: a generation-2 block whose code jumps "
                  "ends before about 61 KB)" % LD2IL_GEN2_BLOCK)


def il_decompile_roads(table, logicc, work, env):
    """logicc decompile of IL blocks (accumulator regions and hints, IL
    functions, IL-direct functions, the 32-bit stores), compiled first."""
    for gen_no, cpu in LOGIC_CPUS:
        res = []
        for s in SCALES:
            n = 1000 * s
            d = logic_dir(work, "il", gen_no, s)
            blk = os.path.join(d, "bench.blk")
            gen("il", gen_no, n, blk)
            subprocess.run([logicc, "compile", "--cpu", cpu, "-o", d, blk], env=env, check=True,
                           stdout=subprocess.DEVNULL)
            pdt = os.path.join(d, "BENCH.pdt")
            sec, wall, peak = measure([[logicc, "decompile", "--cpu", cpu, "-o",
                                        os.path.join(d, "back.blk"), pdt]], env)
            res.append((s, n, os.path.getsize(pdt), sec, wall, peak))
        table.road("logicc decompile IL gen%d" % gen_no, "instr", LOGIC_TARGET, res)


# The newer family's block file holds at most 0x20000 bytes: about 13,000
# ladder elements or 7,800 IL instructions of the benchmark's mixes. Their
# inputs are blocks of at most VESK_LADDER_BLOCK elements (9 at 100x) and
# VESK_IL_BLOCK instructions (2 at 10x, 15 at 100x), compiled by one
# logicc run.
VESK_LADDER_BLOCK = 12000
VESK_IL_BLOCK = 7000


def vesk_roads(table, logicc, work, env):
    """logicc vesk-pdt of ladder blocks drawn in the matrix text form
    (series and parallel contacts, nested branches, coils of every kind,
    boxes passing values through the data-flow area, jumps and labels,
    MCR pairs), and of structured-text blocks from their IL (variables,
    array elements, structure members, parameters, calls)."""
    for kind, unit, block, suffix in (("vesk-ladder", "elem", VESK_LADDER_BLOCK, ".lad"),
                                      ("vesk-il", "instr", VESK_IL_BLOCK, ".il")):
        res = []
        for s in SCALES:
            n = 1000 * s
            d = logic_dir(work, kind.replace("-", ""), 0, s)
            words, nbytes = [], 0
            for part, first in enumerate(range(0, n, block), 1):
                gen(kind, min(block, n - first), d, part)
                stem = os.path.join(d, "b%03d" % part)
                words.append(stem + ".txt")
                if suffix == ".il":
                    words.append(stem + ".il")
                nbytes += os.path.getsize(stem + ".txt") + os.path.getsize(stem + suffix)
            sec, wall, peak = measure([[logicc, "vesk-pdt", "-o", d] + words], env)
            res.append((s, n, nbytes, sec, wall, peak))
        table.road("logicc vesk-pdt " + ("ladder" if suffix == ".lad" else "IL"), unit,
                   LOGIC_TARGET.replace("instr", unit), res)
        print("   (blocks of at most %d %s: a block file of the newer family holds at most "
              "131,072 bytes)" % (block, "elements" if suffix == ".lad" else "instructions"))


# ORDER LOGIC ROADS: the older family's, then the newer family's.
LOGIC_ROADS = [older_ladder_roads, ld_to_il_roads, il_decompile_roads, vesk_roads]


# A run's fixed cost: the processor time of a run that does nothing
# (--version; the target is for these) and of a minimal real run that reads
# its input and writes its output file, flushed to disk, best of
# FIXED_REPEAT runs; beside them a statically linked program that does
# nothing, the machine's floor.
FIXED_REPEAT = int(os.environ.get("BENCH_FIXED_REPEAT", "50"))
FIXED_TARGET_MS = 2.0


def fixed_cost(bin_, work, env):
    d = os.path.join(work, "fixed")
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    inputs = {"t.blk": "block T main ld\nrung\n  LD %I1\n  ST %Q1\n",
              "t.rul": "program\nendprogram\n",
              "t.txt": "N1 G01 X10 F100\n",
              "t.nsi": "OutFile t.exe\nSection\nSectionEnd\n",
              "t.ngc": "G21 G01 X10 F100\nM2\n"}
    for name, body in inputs.items():
        with open(os.path.join(d, name), "w") as f:
            f.write(body)
    defaults = os.path.join(os.path.dirname(HERE), "examples", "motion_compiler", "defaults.json")
    logicc, pvrc, motionc = (os.path.join(bin_, h) for h in ("logicc", "pvrc", "motionc"))
    # (name, command, held to the target)
    runs = [("logicc --version", [logicc, "--version"], True),
            ("logicc compile, one rung", [logicc, "compile", "--cpu", "MOX-1L", "-o", d, "t.blk"], False),
            ("pvrc --version", [pvrc, "--version"], True),
            ("pvrc compile, one line", [pvrc, "compile", "-o", "t.obs", "t.rul"], False),
            ("motionc --version", [motionc, "--version"], True),
            ("motionc compile, one block", [motionc, "compile", "--defaults", defaults, "-o",
                                            "t.json", "t.txt"], False)]
    empty = os.path.join(d, "empty")
    with open(empty + ".c", "w") as f:
        f.write("int main(void) { return 0; }\n")
    if shutil.which("cc") and subprocess.run(["cc", "-O2", "-static", "-o", empty, empty + ".c"],
                                             stderr=subprocess.DEVNULL).returncode == 0:
        runs.insert(0, ("floor: static program, no work", [empty], False))
    if shutil.which("makensis"):
        runs += [("peer: makensis -VERSION", ["makensis", "-VERSION"], False),
                 ("peer: makensis, one section", ["makensis", "-V1", "t.nsi"], False)]
    if shutil.which("rs274"):
        runs += [("peer: rs274 -g, one block", ["rs274", "-g", "t.ngc", "t.out"], False)]
    print("%-34s %9s %9s" % ("fixed cost (best of %d)" % FIXED_REPEAT, "cpu ms", "wall ms"))
    for name, cmd, held in runs:
        sec, wall, _ = measure([cmd], env, cwd=d, repeat=FIXED_REPEAT, chatty=name.startswith("peer"))
        print("%-34s %9.2f %9.2f%s" % (name, sec * 1e3, wall * 1e3,
                                       "" if not held or sec * 1e3 <= FIXED_TARGET_MS
                                       else "   above the %.0f ms target" % FIXED_TARGET_MS))
    print("   target: at most %.0f ms of processor time for every host's --version" % FIXED_TARGET_MS)
    print()
    sys.stdout.flush()


# The largest input a real CPU takes on each logic road, every road beside
# `true` (a process that does nothing: the floor) in the same run, paired:
# true, road, true, road, ... LARGEST_REPEAT times each; the processor time
# of each run, its median and best, and the road's ratio to true's median.
LARGEST_REPEAT = int(os.environ.get("BENCH_LARGEST_REPEAT", "20"))
LARGEST_TARGET = 4.0
LARGEST_CPU = "KVQ-2L"  # generation 3, a block file of at most 131,072 bytes
# An LD or IL block of the older family holds at most 65,535 bytes with its
# header (its header's size fields and its rung map's rung starts are 16
# bits; a larger one is refused with 8272): 3,442 rungs of LD / ADD / ST
# (19 bytes of code a rung) make 65,522, the largest real block; the
# single-rung recompile takes its last rung.
LARGEST_RUNGS = 3442
# Converted to IL (--type 3) a rung takes 77 bytes: 849 of them make 65,517
# with the header (850 would be refused with 8272).
LD2IL_LARGEST_RUNGS = 849
# The newer family's block file of at most 131,072 bytes holds 13,241
# ladder elements or 7,990 IL instructions of the benchmark's mixes.
VESK_LADDER_LARGEST = 13241
VESK_IL_LARGEST = 7990
# The matrix harness numbers rungs with two digits: 99 rungs, of as many
# elements (13,167) as the largest newer-family ladder block holds.
MATRIX_RUNGS = 99


def largest_roads(logicc, work, env):
    d = os.path.join(work, "largest")
    shutil.rmtree(d, ignore_errors=True)
    os.makedirs(d)
    big, ld2il = (os.path.join(d, n) for n in ("big.blk", "ld2il.blk"))
    gen("largest", LARGEST_RUNGS, big)
    gen("largest", LD2IL_LARGEST_RUNGS, ld2il)
    text = open(ld2il).read().replace("block LARGEST", "block TOIL", 1)
    open(ld2il, "w").write(text)
    gen("vesk-ladder", VESK_LADDER_LARGEST, d, 1)
    gen("vesk-il", VESK_IL_LARGEST, d, 2)
    matrix_in = os.path.join(d, "matrix.txt")
    gen("matrix", MATRIX_RUNGS, matrix_in)
    cpu = ["--cpu", LARGEST_CPU]
    # The block file the decompile and the single-rung recompile start from.
    subprocess.run([logicc, "compile"] + cpu + ["-o", d, big], env=env, check=True)
    roads = [
        ("compile, %d rungs" % LARGEST_RUNGS, [logicc, "compile"] + cpu + ["-o", d, big], big),
        ("compile --type 3, %d rungs" % LD2IL_LARGEST_RUNGS,
         [logicc, "compile"] + cpu + ["--type", "3", "-o", d, ld2il], ld2il),
        ("decompile, %d rungs" % LARGEST_RUNGS,
         [logicc, "decompile"] + cpu + ["-o", os.path.join(d, "back.blk"),
                                        os.path.join(d, "LARGEST.pdt")],
         os.path.join(d, "LARGEST.pdt")),
        ("rung %d of %d" % (LARGEST_RUNGS, LARGEST_RUNGS),
         [logicc, "rung"] + cpu + ["-o", d, big, str(LARGEST_RUNGS)], big),
        ("vesk-pdt ladder, %d elements" % VESK_LADDER_LARGEST,
         [logicc, "vesk-pdt", "-o", d, os.path.join(d, "b001.txt")], os.path.join(d, "b001.lad")),
        ("vesk-pdt IL, %d instructions" % VESK_IL_LARGEST,
         [logicc, "vesk-pdt", "-o", d, os.path.join(d, "b002.txt"), os.path.join(d, "b002.il")],
         os.path.join(d, "b002.il")),
        ("matrix, %d rungs" % MATRIX_RUNGS,
         [logicc, "matrix", matrix_in, os.path.join(d, "MATRIX.blk")], matrix_in),
    ]
    floor = [shutil.which("true") or "/bin/true"]
    times = {name: [] for name, _, _ in roads}
    times["true"] = []
    for _ in range(LARGEST_REPEAT):
        for name, cmd, _ in roads:
            for key, c in (("true", floor), (name, cmd)):
                code, err, sec, _, _ = run_one(c, env, d, None, wrapped=False)
                if code != 0:
                    raise RuntimeError("%s: exit %d\n%s" % (" ".join(c), code, err[-2000:]))
                times[key].append(sec)
    median = lambda v: sorted(v)[len(v) // 2]
    base = median(times["true"])
    print("%-44s %7s %10s %9s %7s" % ("largest real input (%s)" % LARGEST_CPU, "input",
                                       "median ms", "best ms", "/ true"))
    print("%-44s %7s %10.2f %9.2f %7s" % ("true (the floor of a process)", "", base * 1e3,
                                       min(times["true"]) * 1e3, "1.00"))
    for name, _, path in roads:
        m = median(times[name])
        print("%-44s %6.0fK %10.2f %9.2f %7.2f%s" %
              ("logicc " + name, os.path.getsize(path) / 1024, m * 1e3, min(times[name]) * 1e3,
               m / base, "" if m / base <= LARGEST_TARGET else "  above the target"))
    print("   target: each within %.0f times true (processor time, medians of %d paired runs)" %
          (LARGEST_TARGET, LARGEST_REPEAT))
    print()
    sys.stdout.flush()


def main():
    build = os.path.abspath(sys.argv[1])
    work = os.path.abspath(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    bin_ = os.path.join(build, "bin")
    # The logic roads need a CPU definition whose block size limit leaves
    # room for 100,000 instructions: a copy of the data files with two
    # more rows in the CPU table, for the benchmark only.
    data = os.path.join(work, "data")
    shutil.rmtree(data, ignore_errors=True)
    shutil.copytree(os.path.join(build, "lib"), data,
                    ignore=shutil.ignore_patterns("*.so*", "*.a"))
    db = os.path.join(data, "sorn_instructions.txt")
    text = open(db).read()
    marker = "name       plc_type  rack_code  max_pdt_size  db\n"
    assert marker in text
    text = text.replace(marker, marker +
                        "MOX-1B     1         0          268435456     moxlist\n"
                        "KVTC2-R1B  0         1          268435456     kvtc2list\n", 1)
    open(db, "w").write(text)
    # The database image beside the text, made again from the changed text
    # (an image of another text is not used: the text would be read).
    subprocess.run([os.path.join(bin_, "sorn_image"), db,
                    os.path.join(data, "sorn_instructions.bin")], check=True)
    env = dict(os.environ, PLC_DATA_DIR=data)
    # BENCH_ONLY=largest (or fixed): that part alone.
    only = os.environ.get("BENCH_ONLY", "")
    if only in ("", "fixed"):
        fixed_cost(bin_, work, env)
    if only in ("", "largest"):
        largest_roads(os.path.join(bin_, "logicc"), work, env)
    if only:
        return
    table = Table()
    print_rows([], header=True)

    # pvrc compile + link: 12,000 source lines at 1x.
    res, peer = [], []
    for s in SCALES:
        lines = 12000 * s
        prefix = os.path.join(work, "script%d" % s)
        for f in os.listdir(work):
            if f.startswith("script%d_" % s):
                os.remove(os.path.join(work, f))
        out = subprocess.run([sys.executable, os.path.join(HERE, "gen.py"), "script", str(lines), prefix],
                             check=True, capture_output=True, text=True).stdout
        sources = out.split()
        count = sum(sum(1 for _ in open(f)) for f in sources)
        nbytes = sum(os.path.getsize(f) for f in sources)
        objects = [f[:-4] + ".obs" for f in sources]
        sec, wall, peak = measure([[os.path.join(bin_, "pvrc"), "compile"] + sources,
                             [os.path.join(bin_, "pvrc"), "link", "-o", prefix + ".pvx"] + objects], env)
        res.append((s, count, nbytes, sec, wall, peak))
    table.road("pvrc compile+link", "lines", ">= 500,000 lines/s at 1x; t(100x) <= 120 t(1x)", res)
    script_res = res
    if shutil.which("makensis"):
        res = []
        for s in SCALES:
            src = os.path.join(work, "nsis%d.nsi" % s)
            gen("nsis", 12000 * s, src)
            count = sum(1 for _ in open(src))
            m = measure([["makensis", "-V1", src]], env, cwd=work, repeat=1, limit=PEER_LIMIT,
                        chatty=True)
            if m is None:
                print("   makensis %dx: over the %d s limit (BENCH_PEER_LIMIT); larger sizes skipped" % (s, PEER_LIMIT))
                break
            sec, wall, peak = m
            res.append((s, count, os.path.getsize(src), sec, wall, peak))
        table.road("peer: makensis", "lines", "", res)
        peer.append(("pvrc compile+link / makensis", script_res, res))
    else:
        print("   makensis not installed: no peer figures for setup scripts")

    # motionc check: 100,000 lines at 100x.
    res = []
    defaults = os.path.join(os.path.dirname(HERE), "examples", "motion_compiler", "defaults.json")
    for s in SCALES:
        src = os.path.join(work, "motion%d.txt" % s)
        gen("motion", 1000 * s, src)
        # Exit status 1: blocks after the first 254 repeat block numbers.
        sec, wall, peak = measure([[os.path.join(bin_, "motionc"), "check", "--defaults", defaults, src]],
                                  env, allowed=(0, 1))
        res.append((s, 1000 * s, os.path.getsize(src), sec, wall, peak))
    table.road("motionc check", "lines", ">= 1,500,000 lines/s at 100x", res)
    motion_res = res
    if shutil.which("rs274"):
        res = []
        for s in SCALES:
            src = os.path.join(work, "motion%d.ngc" % s)
            gen("ngc", 1000 * s, src)
            m = measure([["rs274", "-g", src, os.path.join(work, "rs274.out")]], env, cwd=work,
                        repeat=1, limit=PEER_LIMIT, chatty=True)
            if m is None:
                print("   rs274 %dx: over the %d s limit (BENCH_PEER_LIMIT); larger sizes skipped" % (s, PEER_LIMIT))
                break
            sec, wall, peak = m
            res.append((s, 1000 * s, os.path.getsize(src), sec, wall, peak))
        table.road("peer: rs274 -g", "lines", "", res)
        peer.append(("motionc check / rs274", motion_res, res))
    else:
        print("   rs274 not installed: no peer figures for motion programs")

    # The largest valid motion program (block numbers are one byte and
    # unique: 254 blocks of a realistic mix of words), whole process: check,
    # compile, and totext of the program file it writes; rs274 on the same
    # blocks. A run takes a millisecond or two, so each is the best of
    # VALID_REPEAT runs.
    motionc = os.path.join(bin_, "motionc")
    valid = os.path.join(work, "motion_valid.txt")
    valid_json = os.path.join(work, "motion_valid.json")
    gen("motion-valid", valid)
    valid_times = {}
    for name, cmd in (("check", [motionc, "check", "--defaults", defaults, valid]),
                      ("compile", [motionc, "compile", "--defaults", defaults, "-o", valid_json, valid]),
                      ("totext", [motionc, "totext", "--defaults", defaults, valid_json])):
        sec, wall, peak = measure([cmd], env, repeat=VALID_REPEAT)
        valid_times[name] = sec
        table.single("motionc %s 254 blocks" % name, VALID_BLOCKS, "blocks",
                     os.path.getsize(valid), sec, wall, peak)
    print("   program file: %d bytes (target: below 40 KB); in process: bench_motion below" %
          os.path.getsize(valid_json))
    if shutil.which("rs274"):
        src = os.path.join(work, "motion_valid.ngc")
        gen("ngc-valid", src)
        m = measure([["rs274", "-g", src, os.path.join(work, "rs274.out")]], env, cwd=work,
                    repeat=VALID_REPEAT, limit=PEER_LIMIT, chatty=True)
        if m is not None:
            sec, wall, peak = m
            table.single("peer: rs274 -g 254 blocks", VALID_BLOCKS, "blocks", os.path.getsize(src),
                         sec, wall, peak)
            for name in ("check", "compile", "totext"):
                print("peer ratio %-30s 254 blocks: %.3f (whole-process time, ours / peer; "
                      "target for compile and totext: 0.1)" %
                      ("motionc %s / rs274" % name, valid_times[name] / sec))

    # The logic roads, 1,000 instructions at 1x and 100,000 at 100x.
    logicc = os.path.join(bin_, "logicc")
    for road in LOGIC_ROADS:
        road(table, logicc, work, env)
    print("   peak memory target: below 50 bytes per input byte on every road")

    for name, ours, theirs in peer:
        for a, b in zip(ours, theirs):
            print("peer ratio %-30s %4dx: %.2f (time per line, ours / peer)" %
                  (name, a[0], (a[3] / a[1]) / (b[3] / b[1])))


if __name__ == "__main__":
    main()
