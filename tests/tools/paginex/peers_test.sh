#!/usr/bin/env bash
# paginex's exports read by other programs: the iCalendar file parsed by python3-icalendar
# and imported into calcurse, the HTML page drawn by headless Chromium, the Markdown notes
# rendered by python3-markdown.
# Usage: peers_test.sh icalendar|calcurse|chromium|markdown PAGINEX
# Exits 77 (skipped) naming the package to install when the peer is missing.
set -euo pipefail
mode="$1" paginex="$2"
skip() { echo "skipped: $*"; exit 77; }
fail() { echo "FAIL: $*" >&2; exit 1; }
# Debian's own interpreter, where python3-* packages go, before any other on the PATH.
python=/usr/bin/python3
[ -x "$python" ] || python="$(command -v python3)" || skip "install python3"
case "$mode" in
    icalendar) "$python" -c 'import icalendar' 2>/dev/null || skip "install python3-icalendar" ;;
    calcurse) command -v calcurse >/dev/null || skip "install calcurse" ;;
    chromium) command -v chromium >/dev/null || skip "install chromium" ;;
    markdown) "$python" -c 'import markdown' 2>/dev/null || skip "install python3-markdown" ;;
    *) fail "unknown mode $mode" ;;
esac

work="$(mktemp -d "${TMPDIR:-/tmp}/paginex-peers-XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir ARKIV

# Pages stored out of date order: accents on a line longer than a folded line, characters
# iCalendar escapes, box drawing; a blue page with one red cell; a blank page (no event).
"$python" - <<'PY'
def record(rows, attr=0x1F, cells={}):
    out = bytearray()
    for r in range(20):
        text = (rows[r] if r < len(rows) else b'').ljust(80)[:80]
        for c in range(80):
            out += bytes([text[c], cells.get((r, c), attr)])
    return bytes(out)
accents = b'\x85\x8a\x82\x8d\x95\x97' * 12  # àèéìòù: 72 letters, 144 octets in UTF-8
pages = [
    (b'05091997.dat', record([b'', b'  Caff\x82 al bar; poi, a casa  ', accents,
                              b'\xc9\xcd\xcd\xbb', b'\xba\\\xba', b'\xc8\xcd\xcd\xbc'])),
    (b'01011997.dat', record([b'colori'], 0x1F, {(10, 40): 0x4F})),
    (b'02011997.dat', record([])),
    (b'31121996.dat', record([b'Fine anno'])),
]
open('ARKIV/120ASD12.IND', 'wb').write(b''.join(k + b'\r\n' for k, _ in pages))
open('ARKIV/120ASD12.DAT', 'wb').write(b''.join(r for _, r in pages))
PY

convert() {
    local out
    out="$("$paginex" ARKIV "$@" </dev/null)"
    [ "${out##*$'\n'}" = "O.K." ] || fail "paginex $*: $out"
}

case "$mode" in
icalendar)
    convert diario.ics formato=ics
    mv diario.ics first.ics
    convert diario.ics formato=ics
    "$python" - <<'PY' || exit 1
import icalendar, sys
def events(name):
    cal = icalendar.Calendar.from_ical(open(name, 'rb').read())
    return [c for c in cal.walk('VEVENT')]
first, second = events('first.ics'), events('diario.ics')
accents = 'àèéìòù' * 12
expected = [
    ('19961231', 'Fine anno', 'Fine anno'),
    ('19970101', 'colori', 'colori'),
    ('19970905', 'Caffé al bar; poi, a casa',
     '\n  Caffé al bar; poi, a casa\n' + accents + '\n╔══╗\n║\\║\n╚══╝'),
]
problems = []
if len(second) != len(expected):
    problems.append('%d events instead of %d' % (len(second), len(expected)))
for event, (day, summary, description) in zip(second, expected):
    start = event.decoded('DTSTART')
    if start.strftime('%Y%m%d') != day or hasattr(start, 'hour'):
        problems.append('DTSTART %r instead of the all-day %s' % (start, day))
    if str(event['SUMMARY']) != summary:
        problems.append('SUMMARY %r' % str(event['SUMMARY']))
    if str(event['DESCRIPTION']) != description:
        problems.append('DESCRIPTION %r' % str(event['DESCRIPTION']))
    if str(event['TRANSP']) != 'TRANSPARENT':
        problems.append('TRANSP %r' % str(event['TRANSP']))
    if 'Diario' not in str(event['CATEGORIES'].to_ical()):
        problems.append('CATEGORIES %r' % event['CATEGORIES'].to_ical())
    if 'DTSTAMP' not in event:
        problems.append('no DTSTAMP on ' + day)
uids = [str(e['UID']) for e in second]
if len(set(uids)) != len(uids):
    problems.append('UIDs not unique: %r' % uids)
if uids != [str(e['UID']) for e in first]:
    problems.append('UIDs changed from one export to the next')
for p in problems:
    print('FAIL:', p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
    ;;
calcurse)
    convert diario.ics formato=ics
    mkdir -p home data conf
    calcurse_() { HOME="$work/home" calcurse -D "$work/data" -C "$work/conf" "$@"; }
    report="$(calcurse_ -i diario.ics 2>&1)" || fail "calcurse -i: $report"
    grep -q '3 events' <<<"$report" || fail "calcurse did not import 3 events: $report"
    grep -q '0 skipped' <<<"$report" || fail "calcurse skipped some: $report"
    for day in 1996-12-31:"Fine anno" 1997-01-01:colori "1997-09-05:Caffé al bar; poi, a casa"; do
        date="${day%%:*}" summary="${day#*:}"
        listed="$(calcurse_ --input-datefmt 4 -Q --from "$date" --to "$date")"
        grep -qF " * $summary" <<<"$listed" || fail "calcurse on $date shows: $listed"
    done
    # The blank page of 2 January made no event.
    listed="$(calcurse_ --input-datefmt 4 -Q --from 1997-01-02 --to 1997-01-02)"
    [ -z "$listed" ] || fail "calcurse on 1997-01-02 shows: $listed"
    ;;
chromium)
    convert diario.html formato=html
    sandbox=()
    [ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox)
    timeout 120 chromium --headless "${sandbox[@]}" --disable-gpu --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --user-data-dir="$work/profile" --window-size=1000,900 \
        --screenshot="$work/shot.png" "file://$work/diario.html" >chromium.log 2>&1 ||
        fail "chromium: $(tail -3 chromium.log)"
    [ -s shot.png ] || fail "no screenshot: $(tail -3 chromium.log)"
    "$python" - <<'PY' || exit 1
import struct, sys, zlib
def png(name):
    data = open(name, 'rb').read()
    assert data[:8] == b'\x89PNG\r\n\x1a\n'
    at, chunks, idat = 8, {}, b''
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b'IDAT': idat += body
        else: chunks[kind] = body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', chunks[b'IHDR'])
    assert depth == 8 and colour in (2, 6) and interlace == 0
    step = 3 if colour == 2 else 4
    raw, rows, prev = zlib.decompress(idat), [], bytearray(width * step)
    for y in range(height):
        kind, line = raw[y * (width * step + 1)], bytearray(raw[y * (width * step + 1) + 1:(y + 1) * (width * step + 1)])
        for i in range(len(line)):
            a = line[i - step] if i >= step else 0
            b, c = prev[i], prev[i - step] if i >= step else 0
            if kind == 1: line[i] = (line[i] + a) & 255
            elif kind == 2: line[i] = (line[i] + b) & 255
            elif kind == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append([tuple(line[x * step:x * step + 3]) for x in range(width)])
        prev = line
    return rows
image = png('shot.png')
def box(colour):
    points = [(x, y) for y, row in enumerate(image) for x, p in enumerate(row) if p == colour]
    if not points: return None
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return min(xs), min(ys), max(xs), max(ys)
problems = []
if image[2][2] != (0x20, 0x20, 0x20):
    problems.append('background pixel %r' % (image[2][2],))
red, blue = box((0xaa, 0, 0)), box((0, 0, 0xaa))
if not red or not blue:
    problems.append('no red cell (%r) or blue page (%r)' % (red, blue))
else:
    # The first page in date order (31 December) is all blue; the second holds the red
    # cell: row 10, column 40 of its 80 x 20 grid, one cell in size.
    cell_w = (blue[2] - blue[0] + 1) / 80
    x, y = (red[0] + red[2]) / 2, (red[1] + red[3]) / 2
    if abs((red[2] - red[0] + 1) - cell_w) > 2:
        problems.append('red cell %r is not one cell wide (%.1f)' % (red, cell_w))
    if abs(x - (blue[0] + 40.5 * cell_w)) > cell_w / 2:
        problems.append('red cell at x %.1f, expected column 40 of %r' % (x, blue))
    if image[int(y)][int(x)] != (0xaa, 0, 0):
        problems.append('pixel of the red cell %r' % (image[int(y)][int(x)],))
for p in problems:
    print('FAIL:', p, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
    ;;
markdown)
    # A page whose rows a renderer would join, or read as headings, lists, quotes, rules,
    # code or HTML: each must show as the row it is, in one paragraph up to the empty row.
    "$python" - <<'PY'
rows = [b'Caro diario,', b'oggi al mare con Anna.', b'    rientrato di quattro',
        b'# non un titolo', b'- non un elenco', b'10. marzo', b'=====', b'a `b', b'c` d <b>',
        b'x\\', b'> non una citazione', b'---', b'', b'  dopo una riga vuota   ', b'caff\x82']
record = b''.join(bytes([c, 0x1F]) for r in range(20)
                  for c in (rows[r] if r < len(rows) else b'').ljust(80))
open('ARKIV/120ASD12.IND', 'wb').write(b'05091997.dat\r\n')
open('ARKIV/120ASD12.DAT', 'wb').write(record)
PY
    convert note formato=md
    "$python" - <<'PY' || exit 1
import html.parser, markdown, sys
text = open('note/1997-09-05.md', encoding='utf-8').read()
class Blocks(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.blocks, self.tags = [], []
    def handle_starttag(self, tag, attrs):
        self.tags.append(tag)
        if tag == 'br': self.blocks[-1][1].append('')
        else: self.blocks.append((tag, ['']))
    def handle_data(self, data):
        if self.blocks: self.blocks[-1][1][-1] += data
rendered = markdown.markdown(text)
parser = Blocks()
parser.feed(rendered)
shown = [(tag, [line.replace('\u00a0', ' ').strip() for line in lines])
         for tag, lines in parser.blocks]
expected = [('h1', ['05 Settembre 1997']),
            ('p', ['Caro diario,', 'oggi al mare con Anna.', 'rientrato di quattro',
                   '# non un titolo', '- non un elenco', '10. marzo', '=====', 'a `b',
                   'c` d <b>', 'x\\', '> non una citazione', '---']),
            ('p', ['dopo una riga vuota', 'caffé'])]
problems = []
if shown != expected:
    problems.append('rendered as %r' % shown)
if any(line.endswith(' ') for line in text.split('\n')):
    problems.append('a line with trailing blanks')
for p in problems:
    print('FAIL:', p, file=sys.stderr)
    print(rendered, file=sys.stderr)
sys.exit(1 if problems else 0)
PY
    ;;
esac
echo "paginex peers ($mode): ok"
