#!/bin/bash
# Shows that a build of the engine behaves like the Linux 64-bit one. Both
# programs read the same command file (xboard mode: perft and divide counts,
# static evaluations, fixed-depth searches with thinking output in a
# middlegame, a mate and a pawn ending, with the opponent's replies, and a
# root in the Syzygy tables where VARDENO_SYZYGY names them, by default the
# shared set beside the project), and
# their outputs must be the same once the only things that may differ are
# set aside: the 32 or 64 of the version text and banner, the time and speed
# of the thinking lines, the time of perft, and the carriage returns of a
# Windows console program. The command file is a disk file on standard
# input: a Windows program gets it from cmd.exe ("prog.exe < file", as a
# user would type it, with Windows line ends); it must answer every command
# and end by itself with status 0, both at the end of the file and when the
# file ends in quit. Last, "prog bench" must print the signature
# in bench_signature.txt, on its Bench line and on its last, and, but with
# --one-session, "prog 'genfens 20 seed 42 book None' quit" the reference's
# openings.
#
# Usage: platforms_alike.sh [--one-session] <reference program> <program> [launcher] [signature file]
#   launcher       starts the program and, for a Windows one, the cmd.exe
#                  that runs the session; empty for none. /usr/lib/wine/wine64
#                  suits both Windows programs: its 64-bit cmd.exe starts a
#                  32-bit program as 64-bit Windows does (/usr/bin/wine works
#                  too, but its cmd.exe is one more emulated start)
#   --one-session  only the session without quit (each start of an emulated
#                  32-bit Windows program costs about a minute here)
set -u
one_session=0
if [ "${1:-}" = --one-session ]; then
    one_session=1
    shift
fi
if [ $# -lt 2 ]; then
    echo "usage: $0 [--one-session] <reference program> <program> [launcher] [signature file]"
    exit 2
fi
here=$(cd "$(dirname "$0")" && pwd)
for file in "$1" "$2"; do
    [ -f "$file" ] || { echo "no program at $file (the reference is the linux64 build's: build that preset first)"; exit 1; }
done
reference=$(realpath "$1")
program=$(realpath "$2")
read -r -a launcher <<< "${3:-}"
signature=$(tr -d '[:space:]' < "${4:-$here/bench_signature.txt}")
export WINEDEBUG=-all
RUN_LIMIT=${RUN_LIMIT:-900}  # seconds: only turns a hang into a failure

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# Each program runs in a folder of its own holding the shipped settings and
# the book files from beside it, so an edited Vardeno.ini changes nothing.
stage() {  # program, folder
    mkdir -p "$2"
    cp "$1" "$here/../data/Vardeno.ini" "$2/"
    cp "$(dirname "$1")"/{mainbook,tourbook,random1,random2}.bin "$2/"
}
stage "$reference" "$work/reference"
stage "$program" "$work/program"
name=$(basename "$program")
platform=linux
[[ $name == *.exe ]] && platform=windows

# The engine reads input while it searches, one line at each poll (every
# 8192 nodes or so). A file is all there at once, so each search is followed
# by empty lines for its polls to take; the next command then comes after
# the search has ended. With too few, the test still compares, but the
# reference check below says so.
waits() { printf '\n%.0s' $(seq 150); }
SEARCHES=6  # the gos and the replies below
tables=${VARDENO_SYZYGY:-$here/../../shared/syzygy}
if [ -d "$tables" ]; then
    tables=$(realpath "$tables")
    SEARCHES=7
else
    echo "no Syzygy tables at $tables: the session leaves them out"
    tables=
fi
commands() {
    cat <<'EOF'
xboard
protover 2
easy
post
perft 4
divide 2
setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
perft 3
eval
setboard 8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1
perft 4
setboard r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1
divide 2
eval
setboard r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1
sd 8
go
EOF
    waits
    echo e6d5
    waits
    cat <<'EOF'
setboard kbK5/pp6/1P6/8/8/8/8/R7 w - - 0 1
sd 7
go
EOF
    waits
    echo b7a6
    waits
    cat <<'EOF'
setboard 8/k7/3p4/p2P1p2/P2P1P2/8/8/K7 w - - 0 1
eval
sd 22
go
EOF
    waits
    echo a7b7
    waits
    # A draw only one move holds, the tables' score and move.
    if [ -n "$tables" ]; then
        echo "egtpath syzygy $tables"
        printf '%s\n' "setboard 7k/4R3/1b2K3/8/8/8/8/8 b - - 0 1" "sd 6" go
        waits
    fi
    echo perft 3
}
# Each folder gets the session with and without quit; a Windows program
# reads it with the line ends a Windows editor writes.
for folder in "$work/reference" "$work/program"; do
    commands > "$folder/session"
    { commands; echo quit; } > "$folder/session-quit"
    sed 's/$/\r/' "$folder/session" > "$folder/session-crlf"
    sed 's/$/\r/' "$folder/session-quit" > "$folder/session-quit-crlf"
done

run() {  # reference or program, session name, output file; prints the exit status
    (
        cd "$work/$1" || exit 1
        if [ "$1" = reference ]; then
            timeout "$RUN_LIMIT" "./$(basename "$reference")" < "$2"
        elif [ $platform = windows ]; then
            timeout "$RUN_LIMIT" "${launcher[@]}" cmd /c "$name < $2-crlf"
        else
            timeout "$RUN_LIMIT" "${launcher[@]}" "./$name" < "$2"
        fi
    ) > "$3" 2> "$3.err"
    echo $?
}

# Only what may differ between builds is set aside; a Windows program's
# console output ends its lines with CR LF.
normalize() {  # output file, and "windows" for a Windows program's
    if [ "${2:-}" = windows ]; then sed 's/\r$//' "$1"; else cat "$1"; fi |
        sed -E -e 's/Vardeno ([0-9.]+)-(32|64)-/Vardeno \1-NN-/' \
            -e 's/^# (32|64)-bit version/# NN-bit version/' \
            -e 's/^([ 1-9][0-9] +-?[0-9]+) +[0-9]+ +([0-9]+ .*)\([0-9]+ KNPS\)$/\1 T \2/' \
            -e 's/^([ 1-9][0-9] +-?[0-9]+) +[0-9]+ +([0-9]+ )/\1 T \2/' \
            -e 's/^(perft [0-9]+ = [0-9]+) in time [0-9]+$/\1 in time T/'
}

compare() {  # reference output, output, what
    normalize "$1" > "$1.norm"
    normalize "$2" "$platform" > "$2.norm"
    if ! diff -u --label "linux64 reference" --label "$name" "$1.norm" "$2.norm" > "$work/diff"; then
        fail "$name $3 differs from the reference:"
        head -n 60 "$work/diff"
        [ -s "$2.err" ] && { echo "its error output:"; tail -n 20 "$2.err"; }
    fi
}

# The bench runs beside the sessions: an emulated program spends most of its
# time starting, and the machine has a second core.
(cd "$work/program" && timeout "$RUN_LIMIT" "${launcher[@]}" "./$name" bench < /dev/null) > "$work/bench.out" 2>&1 &
bench_run=$!

# The reference first: it must play every search out and answer the last
# command, or the session is no test.
reference_status=$(run reference session "$work/reference.out")
[ "$reference_status" -eq 0 ] || fail "the reference ended with status $reference_status at the end of its input, not 0"
moves=$(grep -c '^move ' "$work/reference.out")
[ "$moves" -eq $SEARCHES ] || fail "the reference played $moves moves, not $SEARCHES: a search read the next command"
tail -n 1 "$work/reference.out" | grep -q '^perft 3 = ' || fail "the reference did not answer the last command"
if grep -E 'not handled|Illegal|Error' "$work/reference.out"; then fail "the reference refused a command"; fi
grep -q "^1-0 {Checkmate}" "$work/reference.out" || fail "the reference announced no mate"
if [ -n "$tables" ]; then
    grep -q "^# found 35 Syzygy tables, up to 4 men$" "$work/reference.out" || fail "the reference found no Syzygy tables"
    grep -q "^move h8g8$" "$work/reference.out" || fail "the reference did not hold the tables' draw"
fi
[ $status -eq 0 ] || { cat "$work/reference.out"; wait $bench_run; exit 1; }

# The session without quit: every command answered, then the end of input ends it.
started=$(date +%s)
end_status=$(run program session "$work/program.out")
echo "$name read the session file in $(($(date +%s) - started)) s and ended with status $end_status"
if [ "$end_status" -eq 124 ]; then
    fail "$name did not end at the end of its input"
elif [ "$end_status" -ne 0 ]; then
    fail "$name ended with status $end_status at the end of its input, not 0"
fi
compare "$work/reference.out" "$work/program.out" "reading a file without quit"
# Each build names its own width.
bits=$(grep -o -E '(32|64)' <<< "$name" | head -n 1)
if [ -n "$bits" ]; then
    tr -d '\r' < "$work/program.out" > "$work/program.lf"
    grep -q "^feature myname=\"Vardeno [0-9.]*-$bits-ZT\"$" "$work/program.lf" &&
        grep -q "^# $bits-bit version " "$work/program.lf" || fail "$name does not name itself a $bits-bit version"
fi

# The session ending in quit: the same answers, then status 0.
if [ $one_session -eq 0 ]; then
    run reference session-quit "$work/reference-quit.out" > /dev/null
    quit_status=$(run program session-quit "$work/program-quit.out")
    echo "$name read the session file ending in quit and ended with status $quit_status"
    [ "$quit_status" -eq 0 ] || fail "$name ended with status $quit_status on quit, not 0"
    compare "$work/reference-quit.out" "$work/program-quit.out" "reading a file ending in quit"
fi

# The bench signature.
wait $bench_run
bench=$(tr -d '\r' < "$work/bench.out" | grep '^Bench: ' | tail -n 1)
echo "$name bench: $bench"
[ "$bench" = "Bench: $signature" ] || fail "$name bench prints \"$bench\", not \"Bench: $signature\""
# Its last line gives the same count to testing frameworks.
last=$(tail -n 1 "$work/bench.out" | tr -d '\r')
[[ $last =~ ^$signature\ nodes\ [0-9]+\ nps$ ]] || fail "$name bench ends with \"$last\", not \"$signature nodes <speed> nps\""

# The openings of genfens, asked for as testing frameworks do: the same on
# every program.
if [ $one_session -eq 0 ]; then
    openings() {  # folder, program and its launcher
        local folder=$1
        shift
        (cd "$folder" && timeout "$RUN_LIMIT" "$@" "genfens 20 seed 42 book None" quit < /dev/null) 2> /dev/null |
            tr -d '\r' | grep '^info string genfens '
    }
    openings "$work/reference" "./$(basename "$reference")" > "$work/reference.fens"
    openings "$work/program" "${launcher[@]}" "./$name" > "$work/program.fens"
    [ "$(wc -l < "$work/reference.fens")" -eq 20 ] || fail "the reference gave $(wc -l < "$work/reference.fens") openings, not 20"
    cmp -s "$work/reference.fens" "$work/program.fens" ||
        fail "$name's openings differ from the reference's: $(diff "$work/reference.fens" "$work/program.fens" | head -n 6)"
fi

[ $status -eq 0 ] && echo "$name behaves like the reference"
exit $status
