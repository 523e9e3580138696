#!/usr/bin/env bash
# The drawings in a real browser (a test of the suite): draws the shipped
# ladder examples with logicc draw (block texts, a decompiled block file and
# newer-family matrix texts, with their index.html) and the shipped motion
# programs with motionc plot, checks that every SVG is well-formed XML,
# opens the pages (the ladder index and a page of the motion plots) in
# headless Chromium, takes screenshots that must not be blank, and reads the DOM the browser built: every contact, coil and box of
# the sources must be there with its operand (the decompiled block file's
# too), every power-flow input of every drawn box has a wire to the left
# rail (through wires, contacts and the boxes before it), the generation-2
# counter rung is drawn as ladder, every move of a motion program with its
# block number, the stop of
# a program with errors named; a program with an arc in each plane is
# plotted in each plane, and where the browser drew each arc (its point
# halfway along and its extent) must be the hand-computed half circle.
# Usage: browser-test.sh BUILD_DIR [KEEP_DIR]
# Exit status 77 (skipped) only when no Chromium is installed.
set -euo pipefail
build=$(cd "${1:?usage: browser-test.sh BUILD_DIR [KEEP_DIR]}" && pwd)
here=$(cd "$(dirname "$0")/.." && pwd)
browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "browser-test: no chromium installed (scripts/setup.sh test installs it): skipped"
  exit 77
fi
work=${2:-$(mktemp -d)}
mkdir -p "$work"
[ -n "${2:-}" ] || trap 'rm -rf "$work"' EXIT
logicc="$build/bin/logicc"
motionc="$build/bin/motionc"
lx="$here/examples/logic_compiler"
mx="$here/examples/motion_compiler"

ladder=(ld_rungs.blk il_accum.blk timer_dint.blk moves_search.blk il_direct.blk ld_to_il.blk
        vesk/conveyor.lad vesk/batch.lad walk_rungs.txt)
# A block file drawn through the decompiler beside them (its own name, its
# rung map beside it).
"$logicc" compile --cpu MOX-1L -o "$work/pdt/DECOMPILED.pdt" "$lx/ld_rungs.blk" > /dev/null
(cd "$lx" && "$logicc" draw --cpu MOX-1L -o "$work/ladder" "${ladder[@]}" "$work/pdt/DECOMPILED.pdt")
# The generation-2 blocks: a counter whose rung opens no path for its reset.
(cd "$lx" && "$logicc" draw --cpu KVTC2-R1L -o "$work/ladder2" counter_kvtc2.blk jumps_kvtc2.blk)
mkdir -p "$work/motion"
for p in pick_place contour; do
  "$motionc" plot --defaults "$mx/defaults.json" -o "$work/motion/$p.svg" "$mx/$p.txt"
done
"$motionc" plot --defaults "$mx/defaults.json" --plane XZ -o "$work/motion/pick_place_xz.svg" \
  "$mx/pick_place.txt"
# One program with an arc in each plane, plotted in each plane.
for plane in XY XZ YZ; do
  "$motionc" plot --defaults "$mx/defaults.json" --plane "$plane" -o "$work/motion/planes_$plane.svg" \
    "$mx/planes.txt"
done
status=0
"$motionc" plot --defaults "$mx/defaults.json" -o "$work/motion/errors.svg" "$mx/errors.txt" \
  2> /dev/null || status=$?
[ "$status" -eq 1 ] || { echo "motionc plot of errors.txt: exit $status, expected 1"; exit 1; }
# The motion plots in one page (each plot as written, shown in the page).
# A script of the page asks the browser where it drew each arc: the point
# halfway along the arc's length and the box around it, in page units,
# kept on the arc's group for the DOM dump.
{
  echo '<!DOCTYPE html><html><head><meta charset="utf-8"><title>plots</title></head><body>'
  for p in pick_place contour pick_place_xz planes_XY planes_XZ planes_YZ errors; do
    echo "<h2>$p</h2><div data-plot=\"$p\">"
    tail -n +2 "$work/motion/$p.svg"
    echo "</div>"
  done
  cat << 'SCRIPT'
<script>
for (const g of document.querySelectorAll('g.seg[data-kind="arc"]')) {
  const path = g.querySelector('path');
  const half = path.getPointAtLength(path.getTotalLength() / 2);
  const box = path.getBBox();
  g.setAttribute('data-mid', half.x + ' ' + half.y);
  g.setAttribute('data-box', [box.x, box.y, box.x + box.width, box.y + box.height].join(' '));
}
</script>
SCRIPT
  echo '</body></html>'
} > "$work/motion/index.html"

# The browser: each page's DOM and a screenshot, all at once (a browser
# takes seconds to start).
pages=("$work/ladder/index.html" "$work/ladder2/index.html" "$work/motion/index.html")
pids=()
n=0
for page in "${pages[@]}"; do
  for what in dom png; do
    n=$((n + 1))
    flags=(--headless --no-sandbox --disable-gpu --disable-dev-shm-usage --hide-scrollbars
           --no-first-run --user-data-dir="$work/profile$n" --window-size=1200,2000)
    if [ "$what" = dom ]; then
      timeout 120 "$browser" "${flags[@]}" --dump-dom "file://$page" > "$page.dom" 2> /dev/null &
    else
      timeout 120 "$browser" "${flags[@]}" --screenshot="$page.png" "file://$page" \
        > /dev/null 2>&1 &
    fi
    pids+=($!)
  done
done
for pid in "${pids[@]}"; do wait "$pid" || { echo "the browser failed"; exit 1; }; done
for page in "${pages[@]}"; do
  [ -s "$page.png" ] || { echo "no screenshot of $page"; exit 1; }
  [ -s "$page.dom" ] || { echo "no DOM of $page"; exit 1; }
done

python3 - "$work" "$lx" "$mx" << 'EOF'
import html.parser, os, re, struct, sys, xml.dom.minidom, zlib

work, lx, mx = sys.argv[1:4]
failures = []

def fail(text):
    failures.append(text)

# Every SVG written is well-formed XML.
for root, _, files in os.walk(work):
    for f in files:
        if f.endswith('.svg'):
            try:
                xml.dom.minidom.parse(os.path.join(root, f))
            except Exception as e:
                fail(f'{f}: not well-formed XML: {e}')

def png_pixels(path):
    data = open(path, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n', 'not a PNG'
    pos, idat, width = 8, b'', 0
    while pos < len(data):
        n, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + n]
        if kind == b'IHDR':
            width, height, depth, color = struct.unpack('>IIBB', body[:10])
            assert depth == 8 and color in (2, 6), 'an 8-bit RGB(A) PNG'
            bpp = 3 if color == 2 else 4
        elif kind == b'IDAT':
            idat += body
        pos += 12 + n
    raw, stride, rows, prev = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return rows, bpp

def check_not_blank(path):
    rows, bpp = png_pixels(path)
    dark = total = 0
    colours = set()
    for line in rows[::2]:
        for i in range(0, len(line), bpp * 2):
            px = tuple(line[i:i + 3])
            total += 1
            colours.add(px)
            if sum(px) < 600:
                dark += 1
    if dark < total / 1000 or len(colours) < 3:
        fail(f'{path}: the screenshot is blank ({dark} dark pixels of {total})')

class Dom(html.parser.HTMLParser):
    """Elements of the drawings: (kind, operand, title), and the page's text."""
    def __init__(self):
        super().__init__()
        self.elements, self.text, self.stack = [], [], []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'g':
            self.stack.append(a if a.get('class') in ('el', 'seg', 'mark') else None)
        if tag == 'title':
            self.stack.append('title')
    def handle_endtag(self, tag):
        if tag in ('g', 'title') and self.stack:
            self.stack.pop()
    def handle_data(self, data):
        self.text.append(data)
        if self.stack and self.stack[-1] == 'title' and len(self.stack) > 1 and self.stack[-2]:
            g = self.stack[-2]
            self.elements.append((g.get('data-kind'), g.get('data-op', ''),
                                  g.get('data-block', ''), data))

def dom(page):
    d = Dom()
    d.feed(open(page + '.dom', encoding='utf-8').read())
    return d

def block_text_items(path):
    """The instructions of a block text as the drawing titles spell them."""
    items = []
    for line in open(path, encoding='utf-8'):
        words = []
        for w in line.split():
            if w.startswith('#'):
                break
            words.append(w.upper())
        if not words or words[0] in ('BLOCK', 'ACCUMULATORS', 'RUNG', 'HINT', 'COMMENT'):
            continue
        items.append(' '.join(words))
    return items

def matrix_codes(path):
    codes = []
    for line in open(path, encoding='utf-8'):
        s = line.strip()
        if not s or s[0] not in '*|':
            continue
        for cell in s[1:].split():
            code = cell.split('/')[0] if not cell.startswith('-') else '-'
            if code in ('.', '-', 'S') or code.startswith('S:'):
                continue
            codes.append(code)
    return codes

def same_item(title, item):
    """A title spells the item when they differ only by "->" (inputs first,
    then outputs) and by sizes a control block's operand takes without
    their being written (TMR %R10:6)."""
    def norm(s):
        return re.sub(r'(%[A-Z]+[0-9]+):[0-9]+', r'\1', s.replace(' ->', ''))
    return norm(title) == norm(item)

ladder = dom(os.path.join(work, 'ladder', 'index.html'))
titles = [t for _, _, _, t in ladder.elements]
for f in ('ld_rungs.blk', 'il_accum.blk', 'timer_dint.blk', 'moves_search.blk', 'il_direct.blk',
          'ld_to_il.blk'):
    for item in block_text_items(os.path.join(lx, f)):
        if item in ('ANDBLK', 'ORBLK'):
            continue  # drawn as the paths they join
        if not any(same_item(t, item) for t in titles):
            fail(f'{f}: "{item}" is not drawn')
for f in ('vesk/conveyor.lad', 'vesk/batch.lad', 'walk_rungs.txt'):
    for code in matrix_codes(os.path.join(lx, f)):
        if not any(t.startswith(code + ' ') for t in titles):
            fail(f'{f}: cell "{code}" is not drawn')
# Contacts and coils carry their operand, boxes their mnemonic.
for kind, op, _, title in ladder.elements:
    if kind in ('contact', 'coil') and not op and 'ON' not in title and 'FS' not in title:
        fail(f'{kind} "{title}" without its operand')
# The decompiled block: each item of its text twice (text and block file).
for item in block_text_items(os.path.join(lx, 'ld_rungs.blk')):
    if item in ('ANDBLK', 'ORBLK'):
        continue
    if sum(same_item(t, item) for t in titles) < 2:
        fail(f'DECOMPILED.pdt: "{item}" is not drawn')

class Wiring(html.parser.HTMLParser):
    """Each drawing's wires, rails and elements, as the browser holds them."""
    def __init__(self):
        super().__init__()
        self.drawings = []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'svg':
            self.drawings.append({'wires': [], 'rails': [], 'elements': []})
        elif tag == 'line' and self.drawings and a.get('class') in ('w', 'r'):
            line = tuple(float(a[k]) for k in ('x1', 'y1', 'x2', 'y2'))
            self.drawings[-1]['wires' if a['class'] == 'w' else 'rails'].append(line)
        elif tag == 'g' and a.get('class') == 'el' and self.drawings:
            self.drawings[-1]['elements'].append(a)
        elif tag == 'title' and self.drawings and self.drawings[-1]['elements']:
            self.title = self.drawings[-1]['elements'][-1]
    def handle_data(self, data):
        if getattr(self, 'title', None) is not None:
            self.title.setdefault('title', data)
            self.title = None

def flow_inputs_reach_the_rail(page):
    """Every power-flow input of every box reaches the left rail through
    wires, contacts and the boxes before it (a box's ENO passes on the power
    of its EN)."""
    w = Wiring()
    w.feed(open(page + '.dom', encoding='utf-8').read())
    key = lambda x, y: (round(x, 1), round(y, 1))
    for d in w.drawings:
        if not d['rails']:
            continue
        parent = {}
        def find(p):
            parent.setdefault(p, p)
            while parent[p] != p:
                parent[p] = parent[parent[p]]
                p = parent[p]
            return p
        def join(a, b):
            parent[find(a)] = find(b)
        wires = d['wires']
        for x1, y1, x2, y2 in wires:
            join(key(x1, y1), key(x2, y2))
        # A wire's end on another wire (a T) joins them.
        for x1, y1, x2, y2 in wires:
            for px, py in ((x1, y1), (x2, y2)):
                for a1, b1, a2, b2 in wires:
                    if min(a1, a2) - .05 <= px <= max(a1, a2) + .05 and \
                       min(b1, b2) - .05 <= py <= max(b1, b2) + .05 and \
                       abs((a2 - a1) * (py - b1) - (b2 - b1) * (px - a1)) < .05:
                        join(key(px, py), key(a1, b1))
        boxes = []
        for e in d['elements']:
            x, y, bw, bh = map(float, e['data-bbox'].split())
            wire = float(e.get('data-wire', 'nan'))
            if e.get('data-kind') == 'contact':
                join(key(x, wire), key(x + bw, wire))
            if e.get('data-kind') == 'box' and e.get('data-flow-in'):
                pins = [tuple(map(float, p.split())) for p in e['data-flow-in'].split(';')]
                out = tuple(map(float, e['data-flow-out'].split()))
                boxes.append((e.get('title', '?'), pins, out))
        rail = round(min(x1 for x1, _, _, _ in d['rails']), 1)
        # A part of the wiring has power when it holds a point of the rail,
        # or the ENO of a box whose EN has power.
        fed = {find(p) for p in list(parent) if p[0] == rail}
        for _ in boxes:
            for title, pins, out in boxes:
                if find(key(*pins[0])) in fed:
                    fed.add(find(key(*out)))
        for title, pins, out in boxes:
            for px, py in pins:
                if find(key(px, py)) not in fed:
                    fail(f'{os.path.basename(os.path.dirname(page))}: "{title}": the power-flow input '
                         f'at {px} {py} has no wire to the left rail')

for page in ('ladder/index.html', 'ladder2/index.html'):
    flow_inputs_reach_the_rail(os.path.join(work, page))
packer = dom(os.path.join(work, 'ladder2', 'index.html'))
if not any(k == 'box' and t.startswith('UPCTR ') for k, _, _, t in packer.elements):
    fail('counter_kvtc2.blk: PACKER rung 2 is not drawn as ladder (no UPCTR box)')
if 'drawn as its list' in ''.join(packer.text):
    fail('counter_kvtc2.blk or jumps_kvtc2.blk: a rung drawn as its list')

def program_blocks(path):
    """Block numbers of the lines with a move or a mark, before the first error line."""
    blocks = []
    for line in open(path, encoding='utf-8'):
        code = line.split(';')[0].upper()
        m = re.search(r'\bN(\d+)', code)
        if m and re.search(r'\b[XYZL]-?[\d.]', code):
            blocks.append('N' + m.group(1))
    return blocks

motion = dom(os.path.join(work, 'motion', 'index.html'))
drawn = {b for _, _, b, _ in motion.elements}
for p in ('pick_place', 'contour'):
    for b in program_blocks(os.path.join(mx, p + '.txt')):
        if b not in drawn:
            fail(f'{p}.txt: block {b} is not drawn')

class Arcs(html.parser.HTMLParser):
    """Each arc as the browser drew it: (plot, block, middle, box), in
    program units of the plot's plane (the plot's scale and origin)."""
    def __init__(self):
        super().__init__()
        self.plot, self.map, self.arcs = None, None, []
    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == 'div' and 'data-plot' in a:
            self.plot = a['data-plot']
        if tag == 'svg' and 'data-scale' in a:
            ox, oy = map(float, a['data-origin'].split())
            self.map = (float(a['data-scale']), ox, oy)
        if tag == 'g' and a.get('data-kind') == 'arc' and a.get('class') == 'seg':
            k, ox, oy = self.map
            if 'data-mid' not in a:
                self.arcs.append((self.plot, a['data-block'], None, None))
                return
            mx, my = map(float, a['data-mid'].split())
            x0, y0, x1, y1 = map(float, a['data-box'].split())
            self.arcs.append((self.plot, a['data-block'], ((mx - ox) / k, (oy - my) / k),
                              ((x0 - ox) / k, (x1 - ox) / k, (oy - y1) / k, (oy - y0) / k)))

arcs = Arcs()
arcs.feed(open(os.path.join(work, 'motion', 'index.html.dom'), encoding='utf-8').read())
if sorted(n for p, n, _, _ in arcs.arcs if p == 'contour') != ['N50', 'N70']:
    fail('contour.txt: not its two arcs drawn')
# planes.txt by hand: N30 G17 G02 X0 Y0 to X20 Y0 through X10 Y10; N40 G18
# G02 X20 Z0 to X40 Z0 through X30 Z-10 (clockwise seen from +Y); N50 G19
# G03 Y0 Z0 to Y20 Z0 at X40 through Y10 Z-10 (counter-clockwise seen from
# +X). Seen in each plane: the point halfway along, and the extent (first
# axis from, to; second axis from, to).
planes = {
    'planes_XY': {'N30': ((10, 10), (0, 20, 0, 10)), 'N40': ((30, 0), (20, 40, 0, 0)),
                  'N50': ((40, 10), (40, 40, 0, 20))},
    'planes_XZ': {'N30': ((10, 0), (0, 20, 0, 0)), 'N40': ((30, -10), (20, 40, -10, 0)),
                  'N50': ((40, -10), (40, 40, -10, 0))},
    'planes_YZ': {'N30': ((10, 0), (0, 10, 0, 0)), 'N40': ((0, -10), (0, 0, -10, 0)),
                  'N50': ((10, -10), (0, 20, -10, 0))},
}
for plot, blocks in planes.items():
    for block, (mid, box) in blocks.items():
        found = [(m, b) for p, n, m, b in arcs.arcs if p == plot and n == block]
        if len(found) != 1 or found[0][0] is None:
            fail(f'{plot}: arc {block} not drawn once, or not measured by the browser')
            continue
        m, b = found[0]
        if any(abs(u - v) > 0.05 for u, v in zip(m, mid)):
            fail(f'{plot}: arc {block} halfway at {m}, not at {mid}')
        if any(abs(u - v) > 0.05 for u, v in zip(b, box)):
            fail(f'{plot}: arc {block} spans {b}, not {box}')
text = ''.join(motion.text)
if 'drawn up to line 2' not in text or 'error 30' not in text:
    fail('errors.txt: the first error is not named')

for root, _, files in os.walk(work):
    for f in files:
        if f.endswith('.png'):
            check_not_blank(os.path.join(root, f))

for f in failures:
    print('browser-test:', f)
sys.exit(1 if failures else 0)
EOF
echo "browser-test: drawings checked in $("$browser" --version 2> /dev/null || echo chromium)"
