#!/usr/bin/env bash
# sincrex with the real parts: a CalDAV and CardDAV server (Radicale) on 127.0.0.1 with a
# port and a folder of its own, vdirsyncer carrying the folders of two ARKIVs ("laptop" and
# "desktop") to it, changes made as a phone makes them (curl PUT and DELETE of vCard 3.0
# and iCalendar items holding what velmora has no place for), khal and khard reading the
# folders. Then a life's diary of 36,500 pages on a folder of its own. A missing program
# skips the test (exit 77), naming its package.
# Usage: peers_sync_test.sh SINCREX
set -euo pipefail
sincrex="$(realpath "$1")"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
need() {
    command -v "$1" >/dev/null 2>&1 ||
        { echo "$1 is not installed (setup.sh --for test installs package $2): skipped"; exit 77; }
}
need radicale radicale
need vdirsyncer vdirsyncer
need khal khal
need khard khard
need curl curl
need python3 python3

work="$(mktemp -d)"
server=""
stop_server() {
    if [ -n "$server" ]; then
        kill "$server" 2>/dev/null || true
        wait "$server" 2>/dev/null || true
        server=""
    fi
}
trap 'stop_server; rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8 HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
unset VELMORA_DIR
mkdir -p "$HOME"
fail() { echo "FAIL: $*" >&2; exit 1; }
ark() { python3 "$here/arkiv_tool.py" "$@"; }

# ---- the server, on a port of its own ----
port="$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
url="http://127.0.0.1:$port"
cat >"$work/radicale.cfg" <<CFG
[server]
hosts = 127.0.0.1:$port
[auth]
type = none
[rights]
type = owner_only
[storage]
filesystem_folder = $work/collections
[logging]
level = warning
CFG
radicale --config "$work/radicale.cfg" >"$work/radicale.log" 2>&1 &
server=$!
for _ in $(seq 100); do
    curl -s -o /dev/null "$url/" && break
    kill -0 "$server" 2>/dev/null || fail "radicale did not start: $(cat "$work/radicale.log")"
    sleep 0.1
done
dav() { curl -s -u phone:x "$@"; }
[ "$(dav -o /dev/null -w '%{http_code}' -X MKCALENDAR "$url/phone/diario/")" = 201 ] ||
    fail "no calendar made"
[ "$(dav -o /dev/null -w '%{http_code}' -X MKCOL -H 'Content-Type: application/xml' --data \
    '<?xml version="1.0"?><create xmlns="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><set><prop><resourcetype><collection/><C:addressbook/></resourcetype></prop></set></create>' \
    "$url/phone/rubrica/")" = 201 ] || fail "no address book made"
on_server() { find "$work/collections/collection-root/phone/$1" -maxdepth 1 -name "*.$2" | wc -l; }
# The name the server gave the item holding TEXT (vdirsyncer's uploads get names of its own).
href() { basename "$(grep -lF -- "$2" "$work/collections/collection-root/phone/$1/"*.* | head -1)"; }

# ---- two devices, each an ARKIV, its folders and its configuration ----
device() {
    local d="$work/$1"
    mkdir -p "$d/ARKIV" "$d/vdir/diario" "$d/vdir/rubrica" "$d/status"
    cat >"$d/vdirsyncer.cfg" <<CFG
[general]
status_path = "$d/status/"

[pair diario]
a = "diario_local"
b = "diario_server"
collections = null
conflict_resolution = "b wins"

[storage diario_local]
type = "filesystem"
path = "$d/vdir/diario/"
fileext = ".ics"

[storage diario_server]
type = "caldav"
url = "$url/phone/diario/"
username = "phone"
password = "x"

[pair rubrica]
a = "rubrica_local"
b = "rubrica_server"
collections = null
conflict_resolution = "b wins"

[storage rubrica_local]
type = "filesystem"
path = "$d/vdir/rubrica/"
fileext = ".vcf"

[storage rubrica_server]
type = "carddav"
url = "$url/phone/rubrica/"
username = "phone"
password = "x"
CFG
    cat >"$d/khal.cfg" <<CFG
[calendars]
[[diario]]
path = $d/vdir/diario/
[locale]
timeformat = %H:%M
dateformat = %Y-%m-%d
longdateformat = %Y-%m-%d
datetimeformat = %Y-%m-%d %H:%M
longdatetimeformat = %Y-%m-%d %H:%M
default_timezone = UTC
local_timezone = UTC
[sqlite]
path = $d/khal.db
CFG
    cat >"$d/khard.cfg" <<CFG
[addressbooks]
[[rubrica]]
path = $d/vdir/rubrica/
[general]
default_action = list
editor = true
merge_editor = true
CFG
    vdirsyncer -c "$d/vdirsyncer.cfg" discover </dev/null >"$d/discover.log" 2>&1 ||
        fail "$1: vdirsyncer discover: $(cat "$d/discover.log")"
}
# The order a timer runs: the server's news into the folders, then sincrex (which sees
# them beside velmora's own and decides), then velmora's side up to the server. The sincrex
# runs' lines are in $work/NAME.out.
sync_device() {
    local d="$work/$1" status=0
    vdirsyncer -c "$d/vdirsyncer.cfg" sync >"$d/sync.log" 2>&1 ||
        fail "$1: vdirsyncer sync: $(cat "$d/sync.log")"
    : >"$work/$1.out"
    for kind in diario rubrica; do
        "$sincrex" "$kind" "$d/vdir/$kind" "$d/ARKIV" >>"$work/$1.out" 2>&1 || status=1
    done
    vdirsyncer -c "$d/vdirsyncer.cfg" sync >"$d/sync.log" 2>&1 ||
        fail "$1: vdirsyncer sync: $(cat "$d/sync.log")"
    return $status
}
said() { grep -qF -- "$2" "$work/$1.out" || fail "$1 did not say \"$2\": $(cat "$work/$1.out")"; }

device laptop
device desktop

# 1. The laptop's diary and book reach the server: a UID each, every card taken.
ark pages "$work/laptop/ARKIV" "19970905=Primo giorno" "20270101=Capodanno"
ark entries "$work/laptop/ARKIV" "Rossi,Mario,333 1234567" "Bianchi,Anna,333 7654321"
sync_device laptop || fail "laptop: $(cat "$work/laptop.out")"
[ "$(on_server diario ics)" = 2 ] || fail "server holds $(on_server diario ics) events"
[ "$(on_server rubrica vcf)" = 2 ] || fail "server holds $(on_server rubrica vcf) cards"

# 2. The desktop takes them, byte for byte; khal and khard read its folders.
sync_device desktop || fail "desktop: $(cat "$work/desktop.out")"
said desktop "sincrex: diario: inviate 0, ricevute 2, cancellate 0, conflitti 0"
said desktop "sincrex: rubrica: inviate 0, ricevute 2, cancellate 0, conflitti 0"
[ "$(ark digest-pages "$work/desktop/ARKIV")" = "$(ark digest-pages "$work/laptop/ARKIV")" ] ||
    fail "the desktop's pages are not the laptop's"
[ "$(ark digest-book "$work/desktop/ARKIV")" = "$(ark digest-book "$work/laptop/ARKIV")" ] ||
    fail "the desktop's book is not the laptop's"
khal -c "$work/desktop/khal.cfg" list 2027-01-01 2d 2>&1 | grep -q Capodanno ||
    fail "khal: $(khal -c "$work/desktop/khal.cfg" list 2027-01-01 2d 2>&1)"
khard -c "$work/desktop/khard.cfg" list 2>&1 | grep -q "Rossi" ||
    fail "khard: $(khard -c "$work/desktop/khard.cfg" list 2>&1)"

# 3. The phone adds an event and a card, changes a card and deletes an event.
event() { # UID DTSTART SUMMARY
    printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//phone//EN\r\nBEGIN:VEVENT\r\nUID:%s\r\nDTSTAMP:20270101T100000Z\r\nDTSTART:%s\r\nSUMMARY:%s\r\nLOCATION:Studio\r\nATTENDEE:mailto:anna@example.com\r\nBEGIN:VALARM\r\nACTION:DISPLAY\r\nDESCRIPTION:promemoria\r\nTRIGGER:-PT15M\r\nEND:VALARM\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' "$1" "$2" "$3"
}
put() { # PATH CONTENT-TYPE FILE
    local code
    code="$(dav -o /dev/null -w '%{http_code}' -X PUT -H "Content-Type: $2" --data-binary "@$3" "$url/phone/$1")"
    case "$code" in 201 | 204) ;; *) fail "PUT $1: $code" ;; esac
}
event tel-ev-1 20270301T150000 Dentista >"$work/ev.ics"
put diario/tel-ev-1.ics text/calendar "$work/ev.ics"
printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:tel-c-1\r\nN:Verdi;Luca;;;\r\nFN:Luca Verdi\r\nTEL;TYPE=CELL:333 5550001\r\nTEL;TYPE=CELL:333 5550002\r\nEMAIL:luca@example.com\r\nNOTE:collega\r\nBDAY:1980-05-04\r\nEND:VCARD\r\n' >"$work/c.vcf"
put rubrica/tel-c-1.vcf text/vcard "$work/c.vcf"
rossi="$(href rubrica "N:Rossi")"
dav "$url/phone/rubrica/$rossi" | sed 's/333 1234567/333 9999999/' >"$work/rossi.vcf"
put "rubrica/$rossi" text/vcard "$work/rossi.vcf"
[ "$(dav -o /dev/null -w '%{http_code}' -X DELETE "$url/phone/diario/$(href diario 19970905-diario)")" = 200 ] ||
    fail "DELETE"
sync_device laptop || fail "laptop: $(cat "$work/laptop.out")"
[ "$(ark show-pages "$work/laptop/ARKIV")" = "$(printf '20270101\tCapodanno\n20270301\tDentista')" ] ||
    fail "laptop pages: $(ark show-pages "$work/laptop/ARKIV")"
[ "$(ark show-entries "$work/laptop/ARKIV")" = "$(printf 'Bianchi\tAnna\t333 7654321\nRossi\tMario\t333 9999999\nVerdi\tLuca\t333 5550001')" ] ||
    fail "laptop book: $(ark show-entries "$work/laptop/ARKIV")"

# 4. A page changed in velmora: the phone's event keeps its alarm, place and attendee; a
#    card changed in velmora keeps the phone's e-mail, note, birthday and second mobile.
ark pages "$work/laptop/ARKIV" "20270301=Dentista spostato alle 16"
ark set-mobile "$work/laptop/ARKIV" Verdi "333 5550003"
sync_device laptop || fail "laptop: $(cat "$work/laptop.out")"
ev="$(dav "$url/phone/diario/tel-ev-1.ics" | tr -d '\r' | sed ':a;N;$!ba;s/\n //g')"
for kept in "BEGIN:VALARM" "TRIGGER:-PT15M" "LOCATION:Studio" "ATTENDEE:mailto:anna@example.com" \
    "DESCRIPTION:Dentista spostato alle 16"; do
    grep -qF "$kept" <<<"$ev" || fail "the event lost $kept: $ev"
done
card="$(dav "$url/phone/rubrica/tel-c-1.vcf" | tr -d '\r')"
for kept in "EMAIL:luca@example.com" "NOTE:collega" "BDAY:1980-05-04" "TEL;TYPE=CELL:333 5550002" \
    "TEL;TYPE=CELL:333 5550003"; do
    grep -qF "$kept" <<<"$card" || fail "the card lost $kept: $card"
done
said laptop "sincrex: diario: inviate 1, ricevute 0, cancellate 0, conflitti 0"
said laptop "sincrex: rubrica: inviate 1, ricevute 0, cancellate 0, conflitti 0"

# 5. Changed on both sides: velmora's page stays and goes to the server; the phone's is
#    among the page's earlier versions.
ark pages "$work/laptop/ARKIV" "20270101=Capodanno qui"
newyear="$(href diario 20270101-diario)"
dav "$url/phone/diario/$newyear" | tr -d '\r' | sed ':a;N;$!ba;s/\n //g' |
    sed 's/^DESCRIPTION:.*/DESCRIPTION:Capodanno al telefono/; s/^SUMMARY:.*/SUMMARY:Capodanno al telefono/' |
    sed 's/$/\r/' >"$work/both.ics"
put "diario/$newyear" text/calendar "$work/both.ics"
sync_device laptop || fail "laptop: $(cat "$work/laptop.out")"
said laptop "conflitto 01/01/2027"
[ "$(ark show-pages "$work/laptop/ARKIV" | grep ^20270101)" = "$(printf '20270101\tCapodanno qui')" ] ||
    fail "the laptop's page: $(ark show-pages "$work/laptop/ARKIV")"
dav "$url/phone/diario/$newyear" | grep -q "DESCRIPTION:Capodanno qui" ||
    fail "the server's event is not velmora's"
ark history-holds "$work/laptop/ARKIV" "Capodanno al telefono" ||
    fail "the phone's page is not among the earlier versions"

# 6. A page cleared on the laptop leaves the server and clears the desktop's page.
ark pages "$work/laptop/ARKIV" "20270301="
sync_device laptop || fail "laptop: $(cat "$work/laptop.out")"
dav -o /dev/null -w '%{http_code}' "$url/phone/diario/tel-ev-1.ics" | grep -q 404 ||
    fail "the cleared page's event is still on the server"
sync_device desktop || fail "desktop: $(cat "$work/desktop.out")"
[ "$(ark show-pages "$work/desktop/ARKIV")" = "$(printf '20270101\tCapodanno qui')" ] ||
    fail "the desktop's pages: $(ark show-pages "$work/desktop/ARKIV")"
[ "$(ark digest-book "$work/desktop/ARKIV")" = "$(ark digest-book "$work/laptop/ARKIV")" ] ||
    fail "the desktop's book is not the laptop's"

# 7. A folder emptied behind velmora's back deletes nothing; a damaged card is named and
#    left alone on both sides.
before="$(ark digest-pages "$work/desktop/ARKIV")"
mkdir "$work/aside" && mv "$work/desktop/vdir/diario/"*.ics "$work/aside/"
if "$sincrex" diario "$work/desktop/vdir/diario" "$work/desktop/ARKIV" >"$work/desktop.out" 2>&1; then
    fail "an empty folder was taken as a wish to delete"
fi
said desktop "la cartella è vuota"
[ "$(ark digest-pages "$work/desktop/ARKIV")" = "$before" ] || fail "pages deleted"
mv "$work/aside/"*.ics "$work/desktop/vdir/diario/"
card="$(ls "$work/desktop/vdir/rubrica/"*.vcf | head -1)"
cp "$card" "$work/card.keep"
printf 'VCARD rotto\0\377\r\n' >"$card"
books="$(ark digest-book "$work/desktop/ARKIV")"
if "$sincrex" rubrica "$work/desktop/vdir/rubrica" "$work/desktop/ARKIV" >"$work/desktop.out" 2>&1; then
    fail "a damaged card went unsaid"
fi
said desktop "$(basename "$card"): scheda illeggibile"
[ "$(ark digest-book "$work/desktop/ARKIV")" = "$books" ] || fail "the book changed"
[ "$(od -An -c "$card")" = "$(printf 'VCARD rotto\0\377\r\n' | od -An -c)" ] || fail "the damaged card was touched"

# 8. A full book of 255 entries through the server to the desktop.
ark fill-book "$work/laptop/ARKIV" 255
sync_device laptop || fail "laptop: $(cat "$work/laptop.out")"
[ "$(on_server rubrica vcf)" = 255 ] || fail "server holds $(on_server rubrica vcf) cards"
cp "$work/card.keep" "$card"  # mended
sync_device desktop || fail "desktop: $(cat "$work/desktop.out")"
[ "$(ark digest-book "$work/desktop/ARKIV")" = "$(ark digest-book "$work/laptop/ARKIV")" ] ||
    fail "the desktop's book of 255 is not the laptop's"
[ "$(khard -c "$work/desktop/khard.cfg" list --parsable 2>/dev/null | wc -l)" = 255 ] ||
    fail "khard lists $(khard -c "$work/desktop/khard.cfg" list --parsable 2>/dev/null | wc -l)"
stop_server

# 9. A life's diary: 36,500 pages to a folder, a run with nothing changed that writes
#    nothing, one changed page that writes one file; khal reads the folder.
big="$work/big"
mkdir -p "$big/ARKIV" "$big/vdir"
ark pages-many "$big/ARKIV" 36500
"$sincrex" diario "$big/vdir" "$big/ARKIV" >"$work/big.out" || fail "$(cat "$work/big.out")"
said big "inviate 36500, ricevute 0, cancellate 0, conflitti 0"
snapshot() { find "$big" -type f -printf '%p %i %T@\n' | sort; }
before="$(snapshot)"
"$sincrex" diario "$big/vdir" "$big/ARKIV" >"$work/big.out" || fail "$(cat "$work/big.out")"
said big "inviate 0, ricevute 0, cancellate 0, conflitti 0"
[ "$(snapshot)" = "$before" ] || fail "a run with nothing changed wrote"
ark pages "$big/ARKIV" "20270101=Un giorno cambiato"
before="$(find "$big/vdir" -type f -printf '%p %i %T@\n' | sort)"
"$sincrex" diario "$big/vdir" "$big/ARKIV" >"$work/big.out" || fail "$(cat "$work/big.out")"
said big "inviate 1, ricevute 0, cancellate 0, conflitti 0"
changed="$(diff <(echo "$before") <(find "$big/vdir" -type f -printf '%p %i %T@\n' | sort) | grep -c '^>' || true)"
[ "$changed" = 1 ] || fail "$changed files written for one page"
echo "sincrex with radicale, vdirsyncer, khal and khard: every scenario as expected"
