# What the peers test makes and reads of an ARKIV: pages and entries as velmora stores them.
# Usage: arkiv_tool.py pages DIR DAY=TEXT...   (TEXT "" clears the page; others kept)
#        arkiv_tool.py pages-many DIR COUNT     (COUNT days from 1 January 1927, one line each)
#        arkiv_tool.py show-pages DIR           (DAY<TAB>first row of each page with text)
#        arkiv_tool.py digest-pages DIR         (DAY<TAB>sha1 of each page with text)
#        arkiv_tool.py entries DIR SURNAME,NAME,MOBILE...   (the book, replaced)
#        arkiv_tool.py set-mobile DIR SURNAME MOBILE   (in place: the entry keeps its identity)
#        arkiv_tool.py fill-book DIR COUNT      (entries added up to COUNT)
#        arkiv_tool.py history-holds DIR TEXT   (status 0: a kept page version holds TEXT)
#        arkiv_tool.py show-entries DIR         (surname<TAB>name<TAB>mobile, sorted)
#        arkiv_tool.py digest-book DIR          (sha1 of each 347-byte record, sorted)
import datetime
import hashlib
import os
import sys

WIDTHS = [62, 29, 29, 32, 4, 12, 50, 4, 17, 17, 17, 17, 40]


def read_pages(d):
    pages = {}
    index = os.path.join(d, "120ASD12.IND")
    if not os.path.exists(index):
        return pages
    lines = open(index, "rb").read().split(b"\r\n")
    archive = os.path.join(d, "120ASD12.DAT")
    # No archive beside the index (a save cut short before it was made): blank records.
    data = open(archive, "rb").read() if os.path.exists(archive) else b""
    for n, line in enumerate(lines):
        if len(line) != 12:
            continue
        day = (line[4:8] + line[2:4] + line[0:2]).decode()
        if day not in pages:
            record = bytearray(data[n * 3200:(n + 1) * 3200])
            while len(record) < 3200:  # a record the archive cuts short: blank cells
                record += b"\x20\x1f"
            pages[day] = record[:3200]
    return pages


def write_pages(d, pages):
    with open(os.path.join(d, "120ASD12.IND"), "wb") as index, \
            open(os.path.join(d, "120ASD12.DAT"), "wb") as archive:
        for day in sorted(pages):
            index.write((day[6:8] + day[4:6] + day[0:4] + ".dat\r\n").encode())
            archive.write(bytes(pages[day]))


def page(text):
    record = bytearray(b"\x20\x1f" * 1600)
    for row, line in enumerate(text.split("\n")):
        for col, ch in enumerate(line.encode("cp437")):
            record[row * 160 + col * 2] = ch
    return record


def has_text(record):
    return any(record[i] != 0x20 for i in range(0, 3200, 2))


def first_row(record):
    return bytes(record[0:160:2]).decode("cp437").rstrip()


def record(values):
    out = b""
    for i, w in enumerate(WIDTHS):
        v = (values[i] if i < len(values) else "").encode("cp437")
        out += v.ljust(w, b" ")[:w] + b"\0"
    return out + b"\0" * 4


def entries(d):
    data = open(os.path.join(d, "120asd12.rub"), "rb").read() if os.path.exists(
        os.path.join(d, "120asd12.rub")) else b""
    return [data[i:i + 347] for i in range(0, len(data) - 346, 347)]


def field(rec, f):
    at = sum(w + 1 for w in WIDTHS[:f])
    return rec[at:at + WIDTHS[f]].decode("cp437").rstrip()


cmd, d = sys.argv[1], sys.argv[2]
if cmd == "pages":
    pages = read_pages(d)
    for arg in sys.argv[3:]:
        day, text = arg.split("=", 1)
        pages[day] = page(text)
    write_pages(d, pages)
elif cmd == "pages-many":
    start = datetime.date(1927, 1, 1)
    pages = {}
    for i in range(int(sys.argv[3])):
        day = start + datetime.timedelta(days=i)
        pages[day.strftime("%Y%m%d")] = page("Giorno %d della vita, con qualche parola." % i)
    write_pages(d, pages)
elif cmd == "show-pages":
    for day, rec in sorted(read_pages(d).items()):
        if has_text(rec):
            print(day + "\t" + first_row(rec))
elif cmd == "digest-pages":
    for day, rec in sorted(read_pages(d).items()):
        if has_text(rec):
            print(day + "\t" + hashlib.sha1(rec).hexdigest())
elif cmd == "entries":
    with open(os.path.join(d, "120asd12.rub"), "wb") as out:
        for arg in sys.argv[3:]:
            surname, name, mobile = arg.split(",")
            out.write(record(["", surname, name] + [""] * 7 + [mobile]))
elif cmd == "set-mobile":
    records = entries(d)
    at = sum(w + 1 for w in WIDTHS[:10])
    with open(os.path.join(d, "120asd12.rub"), "wb") as out:
        for r in records:
            if field(r, 1) == sys.argv[3]:
                r = r[:at] + sys.argv[4].encode("cp437").ljust(17, b" ") + r[at + 17:]
            out.write(r)
elif cmd == "fill-book":
    book = b"".join(entries(d))
    for i in range(int(sys.argv[3]) - len(book) // 347):
        book += record(["", "Voce%03d" % i, "Nome", "Via Roma", str(i), "00100", "Roma", "RM"])
    open(os.path.join(d, "120asd12.rub"), "wb").write(book)
elif cmd == "history-holds":
    # The characters of the kept records, whichever byte a record starts on.
    data = open(os.path.join(d, "120ASD12.VER"), "rb").read()
    text = sys.argv[3].encode("cp437")
    sys.exit(0 if text in data[0::2] or text in data[1::2] else 1)
elif cmd == "show-entries":
    for line in sorted("\t".join((field(r, 1), field(r, 2), field(r, 10))) for r in entries(d)):
        print(line)
elif cmd == "digest-book":
    # Each entry with its identity as every reader names it: its own, else one from its
    # text (FNV-1a, the next free number on a clash).
    records = entries(d)
    taken, named, without = set(), [], []
    for r in records:
        ident = int.from_bytes(r[343:], "little")
        if ident == 0 or ident in taken:
            without.append(len(named))
        else:
            taken.add(ident)
        named.append([r[:343], ident])
    for i in without:
        h = 2166136261
        for c in named[i][0]:
            h = ((h ^ c) * 16777619) & 0xFFFFFFFF
        h = h or 1
        while h == 0 or h in taken:
            h = (h + 1) & 0xFFFFFFFF
        taken.add(h)
        named[i][1] = h
    for line in sorted(hashlib.sha1(t + i.to_bytes(4, "little")).hexdigest() for t, i in named):
        print(line)
