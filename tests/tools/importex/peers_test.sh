#!/usr/bin/env bash
# velmora's contacts checked by other programs: abook and python3-vobject read the vCards
# elentex writes, and importex reads the vCards abook writes. Exit 77 (skipped) names the
# package of a missing peer.
set -euo pipefail
elentex="$1" importex="$2"

command -v abook >/dev/null || { echo "abook missing: apt-get install abook"; exit 77; }
py=""
for p in python3 /usr/bin/python3; do
    if "$p" -c 'import vobject' 2>/dev/null; then py="$p"; break; fi
done
[ -n "$py" ] || { echo "python3-vobject missing: apt-get install python3-vobject"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir ARKIV
export LC_ALL=C.UTF-8
unset VELMORA_DIR
fail() { echo "FAIL: $*" >&2; exit 1; }

# A book as velmora stores it: CP437 fields blank-padded, a zero byte after each.
"$py" - <<'EOF'
widths = [62, 29, 29, 32, 4, 12, 50, 4, 17, 17, 17, 17, 40]
def record(values):
    out = b''
    for i, w in enumerate(widths):
        v = (values[i] if i < len(values) else '').encode('cp437')
        out += v.ljust(w, b' ')[:w] + b'\0'
    return out + b'\0' * 4
book = [
    ["Rossi Srl", "Rossi", "Mario", "via Roma", "12/a", "00100", "Roma", "RM",
     "06 1234567", "06 7654321", "333 1111111", "06 0000000", "www.rossi.it"],
    ["Ditta Sola"],
    ["", "Ålvaro", "Nicolò", "via dell'Università", "5", "47121", "Forlì", "FC"],
    ["è" * 62, "Dell'Acqua; Bianchi", "Anna, Maria"],
]
open('book.rub', 'wb').write(b''.join(record(r) for r in book))
EOF

"$elentex" book.rub out.vcf formato=vcf >/dev/null || fail "elentex formato=vcf"

# abook reads every card and puts each field where it belongs.
abook --convert --informat vcard --infile out.vcf --outformat abook --outfile abook.txt \
    || fail "abook could not read the vCards"
for line in "name=Mario Rossi" "address=via Roma 12/a" "city=Roma" "state=RM" "zip=00100" \
    "phone=06 1234567" "workphone=06 7654321" "mobile=333 1111111" "fax=06 0000000" \
    "url=http://www.rossi.it" "name=Ditta Sola" "name=Nicolò Ålvaro" "address=via dell'Università 5" \
    "city=Forlì"; do
    grep -qxF "$line" abook.txt || fail "abook: no line '$line' in: $(cat abook.txt)"
done
[ "$(grep -c '^name=' abook.txt)" = 4 ] || fail "abook did not read four entries"

# vobject parses the same file strictly, escapes and folding included.
"$py" - <<'EOF' || fail "vobject"
import vobject
cards = list(vobject.readComponents(open('out.vcf', encoding='utf-8', newline='').read()))
assert len(cards) == 4, len(cards)
rossi, firm, alvaro, wide = cards
assert rossi.version.value == '4.0'
assert rossi.fn.value == 'Mario Rossi'
assert (rossi.n.value.family, rossi.n.value.given) == ('Rossi', 'Mario')
assert rossi.org.value == ['Rossi Srl']
a = rossi.adr.value
assert (a.street, a.city, a.region, a.code) == ('via Roma 12/a', 'Roma', 'RM', '00100'), a
assert rossi.adr.params['TYPE'] == ['home']
tels = {t.params['TYPE'][0]: t.value for t in rossi.tel_list}
assert tels == {'home': '06 1234567', 'work': '06 7654321', 'cell': '333 1111111',
                'fax': '06 0000000'}, tels
assert rossi.url.value == 'http://www.rossi.it'
assert firm.fn.value == 'Ditta Sola' and firm.org.value == ['Ditta Sola']
assert not hasattr(firm, 'n') and not hasattr(firm, 'tel')
assert alvaro.fn.value == 'Nicolò Ålvaro' and alvaro.adr.value.city == 'Forlì'
assert wide.org.value == ['è' * 62], wide.org.value
assert wide.n.value.family == "Dell'Acqua; Bianchi", wide.n.value.family
assert wide.n.value.given == 'Anna, Maria', wide.n.value.given
raw = open('out.vcf', 'rb').read()
assert all(len(l) <= 75 for l in raw.split(b'\r\n')), 'a line longer than 75 octets'
assert b'\n' not in raw.replace(b'\r\n', b''), 'a bare line feed'
EOF

# abook's own export comes into velmora's book through importex.
cat > peer.abook <<'EOF'
# abook addressbook file

[format]
program=abook
version=0.6.1

[0]
name=Giulia Bianchi
email=giulia@example.com
address=Corso Buenos Aires 12
city=Milano
state=MI
zip=20124
phone=02 111
workphone=02 222
mobile=339 333
fax=02 444
url=https://example.it/

[1]
name=Lucì Città
phone=06 9
EOF
abook --convert --informat abook --infile peer.abook --outformat vcard --outfile peer.vcf \
    || fail "abook could not write vCards"
out="$("$importex" peer.vcf ARKIV)" || fail "importex of abook's vCards: $out"
[ "$out" = $'scartato: Bianchi Giulia: EMAIL\nimportati 2, aggiornati 0, già presenti 0, troncati 0, scartati 1' ] ||
    fail "importex said: $out"
"$elentex" ARKIV/120asd12.rub back.csv formato=csv >/dev/null || fail "elentex formato=csv"
expected=$'società,cognome,nome,via o piazza,n.,C.A.P.,comune di residenza,prov.,telefono casa,telefono ufficio,cellulare,fax,sito internet\r
,Bianchi,Giulia,Corso Buenos Aires,12,20124,Milano,MI,02 111,02 222,339 333,02 444,https://example.it/\r
,Città,Lucì,,,,,,06 9,,,,\r'
[ "$(cat back.csv)" = "$expected" ] || fail "the book from abook's vCards: $(cat -A back.csv)"
echo "peers: abook and vobject read velmora's vCards; importex read abook's"
