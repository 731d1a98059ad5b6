# Shared by the tmux-driven tests: a private tmux server, polling reads of the pane,
# and a clean skip (exit 77) where tmux is missing. Source it, then call start_pane.
set -euo pipefail

if ! command -v tmux >/dev/null 2>&1; then
    echo "tmux is not installed: skipped"
    exit 77
fi
if ! command -v ps >/dev/null 2>&1; then
    echo "ps (procps) is not installed: skipped"
    exit 77
fi

export LANG=C.UTF-8 LC_ALL=C.UTF-8
# How long a wait polls before it fails. Generous: a loaded machine (a parallel suite, a
# sanitizer build) can be slow to answer, and a passing wait ends as soon as it sees its
# text, so only a failure waits this long.
E2E_LIMIT="${E2E_LIMIT:-30}"
unset TMUX TMUX_PANE
E2E_SOCKET="velmora-e2e-$$-${RANDOM}"
E2E_DIR="$(mktemp -d)"

t() { tmux -L "$E2E_SOCKET" -f /dev/null "$@"; }

# Processes are ended by pid, and only those this run started: the tmux server and what
# its panes run, descendants included (a pty logger starts its own session, so a hang-up
# of the pane does not reach it). Each is noted with its start time, so that a pid the
# system has handed to another process meanwhile is left alone.
E2E_NOTED=()

# _start_time PID: the start time of a process that still runs; none for one that has
# ended and only awaits its parent (it holds no files and takes no signals).
_start_time() {
    local stat
    stat="$(cat "/proc/$1/stat" 2>/dev/null)" || return 1
    stat="${stat##*) }"  # the name in parentheses may hold spaces
    local fields
    read -ra fields <<<"$stat"
    ((${#fields[@]} > 19)) && [ "${fields[0]}" != Z ] && [ "${fields[0]}" != X ] || return 1
    echo "${fields[19]}"
}

# _note_tree PID: notes PID and every process below it.
_note_tree() {
    local table queue=("$1") p child start
    table="$(ps -e -o pid=,ppid= 2>/dev/null)" || return 0
    while ((${#queue[@]})); do
        p="${queue[0]}"
        queue=("${queue[@]:1}")
        start="$(_start_time "$p")" || continue
        E2E_NOTED+=("$p:$start")
        for child in $(awk -v p="$p" '$2 == p { print $1 }' <<<"$table"); do
            queue+=("$child")
        done
    done
}

# _alive ENTRY: the noted process still runs (same pid, same start time).
_alive() { [ "$(_start_time "${1%%:*}" 2>/dev/null)" = "${1#*:}" ]; }

# _end_server: ends this run's tmux server and whatever its panes started.
_end_server() {
    local pid entry tries
    pid="$(t display -p '#{pid}' 2>/dev/null)" && _note_tree "$pid"
    t kill-server >/dev/null 2>&1 || true
    for entry in "${E2E_NOTED[@]}"; do
        # A process may end between the test and the kill: that kill fails, and under
        # set -e it would end the cleanup with a failure after the test had passed.
        _alive "$entry" && kill -TERM "${entry%%:*}" 2>/dev/null || true
    done
    for ((tries = 0; tries < 50; tries++)); do
        local left=0
        for entry in "${E2E_NOTED[@]}"; do _alive "$entry" && left=1; done
        ((left)) || break
        sleep 0.02
    done
    for entry in "${E2E_NOTED[@]}"; do
        _alive "$entry" && kill -KILL "${entry%%:*}" 2>/dev/null || true
    done
    # A killed process may still be finishing the call it was in (a file it creates in
    # the run's directory would make the removal of that directory fail).
    local end=$((SECONDS + E2E_LIMIT))
    while ((SECONDS <= end)); do
        local left=0
        for entry in "${E2E_NOTED[@]}"; do _alive "$entry" && left=1; done
        ((left)) || break
        sleep 0.02
    done
    E2E_NOTED=()
    return 0
}

e2e_cleanup() {
    _end_server
    rm -rf "$E2E_DIR"
}
trap e2e_cleanup EXIT

# next_server: ends this server and uses a fresh one (a socket whose server is still
# shutting down refuses new sessions).
E2E_SERVERS=0
next_server() {
    _end_server
    E2E_SERVERS=$((E2E_SERVERS + 1))
    E2E_SOCKET="velmora-e2e-$$-${RANDOM}-$E2E_SERVERS"
}

# start_pane COMMAND: an 80 x 25 pane that stays readable after COMMAND ends.
start_pane() {
    t new-session -d -x 80 -y 25 -c "$E2E_DIR" "$1" \; set -sg escape-time 10 \
        \; set -g remain-on-exit on
}

# pin_clock 'YYYY-MM-DD hh:mm:ss': sets $pinned, a command prefix that starts the program's
# clock at that moment and lets it run. It preloads libfaketime itself: the faketime
# wrapper keeps a semaphore named by its pid, and one left behind by a wrapper that was
# killed makes a later wrapper given the same pid fail to start.
pin_clock() {
    local lib
    for lib in /usr/lib/*/faketime/libfaketime.so.1 /usr/lib/faketime/libfaketime.so.1; do
        if [ -f "$lib" ]; then
            pinned="env LD_PRELOAD='$lib' FAKETIME='@$1'"
            return 0
        fi
    done
    fail "libfaketime is not installed (setup.sh installs faketime)"
}

pane() { t capture-pane -p; }
# The pane with its history: text printed at the end may scroll off the screen.
pane_all() { t capture-pane -p -S - -E -; }

# wait_printed REGEX [SECONDS]: polls the pane and its history for a line.
wait_printed() {
    local regex="$1" limit="${2:-$E2E_LIMIT}" end
    end=$((SECONDS + limit))
    while ((SECONDS <= end)); do
        if pane_all | grep -qE -- "$regex"; then return 0; fi
        sleep 0.02
    done
    fail "never printed /$regex/"
}
pane_colours() { t capture-pane -p -e; }

# text_at COLUMN ROW LENGTH: the characters of the pane at a place (columns from 1).
text_at() {
    local line
    line="$(t capture-pane -p -N | sed -n "${2}p")"
    printf '%s' "${line:$(($1 - 1)):$3}"
}

# expect_at COLUMN ROW TEXT [SECONDS]: polls until TEXT stands at that place.
expect_at() {
    local end=$((SECONDS + ${4:-$E2E_LIMIT}))
    while ((SECONDS <= end)); do
        [ "$(text_at "$1" "$2" "${#3}")" = "$3" ] && return 0
        sleep 0.02
    done
    fail "expected '$3' at column $1, row $2; found '$(text_at "$1" "$2" "${#3}")'"
}
pane_format() { t display -p "$1"; }

# expect_row ROW TEXT [SECONDS]: polls until the row reads TEXT, trailing blanks aside.
expect_row() {
    local end=$((SECONDS + ${3:-$E2E_LIMIT})) got
    while ((SECONDS <= end)); do
        got="$(pane | sed -n "${1}p")"
        got="${got%"${got##*[! ]}"}"
        [ "$got" = "$2" ] && return 0
        sleep 0.02
    done
    fail "row $1 reads '$got', expected '$2'"
}

# cursor_at COLUMN ROW [SECONDS]: polls until the text cursor stands there (from 1).
cursor_at() { wait_format '#{cursor_x},#{cursor_y}' "$(($1 - 1)),$(($2 - 1))" "${3:-$E2E_LIMIT}"; }

# mouse_press / mouse_release COLUMN ROW: the left button pressed or released there, as
# SGR mouse reports (columns and rows from 1). Send the release once the press has shown
# its effect: a press and release that reach the program while it draws count as one
# state, the latest.
mouse_press() { t send-keys -l $'\e[<0;'"$1;$2M"; }
mouse_release() { t send-keys -l $'\e[<0;'"$1;$2m"; }

fail() {
    echo "FAIL: $*"
    echo "---- pane ----"
    pane || true
    echo "--------------"
    exit 1
}

# wait_for REGEX [SECONDS]: polls the pane until a line matches (extended regex).
wait_for() {
    local regex="$1" limit="${2:-$E2E_LIMIT}" end
    end=$((SECONDS + limit))
    while ((SECONDS <= end)); do
        if pane | grep -qE -- "$regex"; then return 0; fi
        sleep 0.02
    done
    fail "timed out waiting for /$regex/"
}

# wait_gone REGEX [SECONDS]: polls until no line matches.
wait_gone() {
    local regex="$1" limit="${2:-$E2E_LIMIT}" end
    end=$((SECONDS + limit))
    while ((SECONDS <= end)); do
        if ! pane | grep -qE -- "$regex"; then return 0; fi
        sleep 0.02
    done
    fail "still showing /$regex/"
}

# wait_format FORMAT VALUE [SECONDS]: polls a tmux format of the pane.
wait_format() {
    local format="$1" value="$2" limit="${3:-$E2E_LIMIT}" end
    end=$((SECONDS + limit))
    while ((SECONDS <= end)); do
        if [ "$(pane_format "$format")" = "$value" ]; then return 0; fi
        sleep 0.02
    done
    fail "$format is '$(pane_format "$format")', expected '$value'"
}

# Colours of the pane as capture-pane -e gives them. Attributes carry over from one line
# to the next there, so the state runs from the top of the pane.
# The PC colours as velmora draws them on 256 colours (the palette's nearest to each), as
# the terminal colour numbers the states below keep (1 red, 4 blue, bright + 8).
_palette_ansi() {
    local pc=-1 i palette=(16 19 34 37 124 127 130 248 240 63 83 87 203 207 227 231)
    local ansi=(0 4 2 6 1 5 3 7)
    for i in "${!palette[@]}"; do ((palette[i] == $1)) && pc=$i; done
    ((pc < 0)) && { echo "$1"; return; }
    echo $((ansi[pc & 7] + (pc & 8)))
}

_sgr_apply() {
    local params="${1:-0}" p ps i
    IFS=';' read -ra ps <<<"$params"
    for ((i = 0; i < ${#ps[@]}; i++)); do
        p="${ps[i]}"
        if [[ $p == 38 || $p == 48 ]] && [ "${ps[i + 1]:-}" = 5 ]; then
            local n
            n="$(_palette_ansi "${ps[i + 2]:-0}")"
            if [ "$p" = 38 ]; then _fg=$n; else _bg=$n; fi
            i=$((i + 2))
            continue
        fi
        case "$p" in
            0) _fg=7 _bg=0 _bold=0 _reverse=0 ;;
            1) _bold=1 ;;
            22) _bold=0 ;;
            7) _reverse=1 ;;
            27) _reverse=0 ;;
            3[0-7]) _fg=$((p - 30)) ;;
            39) _fg=7 ;;
            9[0-7]) _fg=$((p - 90 + 8)) ;;
            4[0-7]) _bg=$((p - 40)) ;;
            49) _bg=0 ;;
        esac
    done
}

# "fg=N bg=M" in PC colour numbers (1 blue, 4 red, bright +8), then "reverse".
_sgr_describe() {
    local fg=$_fg pc=(0 4 2 6 1 5 3 7)
    ((_bold && fg < 8)) && fg=$((fg + 8))
    local out="fg=$((pc[fg & 7] + (fg & 8))) bg=${pc[_bg]}"
    ((_reverse)) && out="$out reverse"
    echo "$out"
}

# colours_at ROW TEXT: the colours where the first TEXT shown on ROW starts.
colours_at() {
    local row="$1" marker="$2" all rest line visible="" ch
    local re=$'\e''\[([0-9;]*)m' anchored=$'^\e''\[([0-9;]*)m'
    local -a states=()
    _fg=7 _bg=0 _bold=0 _reverse=0
    all="$(pane_colours)"
    rest="$(sed -n "1,$((row - 1))p" <<<"$all")"
    while [[ $rest =~ $re ]]; do
        _sgr_apply "${BASH_REMATCH[1]}"
        rest="${rest#*"${BASH_REMATCH[0]}"}"
    done
    line="$(sed -n "${row}p" <<<"$all")"
    while [ -n "$line" ]; do
        if [[ $line =~ $anchored ]]; then
            _sgr_apply "${BASH_REMATCH[1]}"
            line="${line#"${BASH_REMATCH[0]}"}"
            continue
        fi
        ch="${line:0:1}"
        line="${line:1}"
        states+=("$(_sgr_describe)")
        visible+="$ch"
        if [[ $visible == *"$marker" ]]; then
            echo "${states[${#visible} - ${#marker}]}"
            return
        fi
    done
    echo "'$marker' not on row $row"
}

# check_colours ROW TEXT EXPECTED: fails unless TEXT on ROW shows in those colours.
check_colours() {
    local got
    got="$(colours_at "$1" "$2")"
    [ "$got" = "$3" ] || fail "colours of '$2' on row $1: $got, expected $3"
}

# add_book_entry SURNAME: from the calendar, opens the address book, adds an entry with
# that surname and saves it with F1 (the book stays open). The browse screen shows
# 'cognome' too, so the form is known by its own button; Tab empties the key buffer, so
# the name is typed once the cursor stands in the field.
add_book_entry() {
    t send-keys F10
    wait_for 'R U B R I C A'
    t send-keys F2
    wait_for 'CANCEL'
    cursor_at 7 3
    t send-keys Tab
    cursor_at 7 7
    t send-keys -l "$1"
    t send-keys F1
}
