#!/bin/bash
# Installs the build into a temporary prefix and checks the installed tree:
# every file is where it belongs, the program needs no tablebase or zlib
# library at run time, the xboard engine-list file starts the program in its
# run folder under that prefix, the installed engine, started in that
# folder, answers 1. e4 with a legal move and ends on quit with status 0, and
# the installed analyser, started from anywhere, finds the engine beside it
# and solves a mate in one.
# Usage: install_test.sh <cmake> <build directory> <program name>
set -u
cmake=$1
build=$2
program=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
run_dir=$prefix/share/vardeno
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

if ! output=$("$cmake" --install "$build" --prefix "$prefix" 2>&1); then
    echo "$output"
    echo "FAIL: cmake --install ended with an error"
    exit 1
fi

for file in "bin/$program" bin/vardeno-analyse share/vardeno/Vardeno.ini share/vardeno/mainbook.bin share/vardeno/tourbook.bin \
    share/vardeno/random1.bin share/vardeno/random2.bin "share/man/man6/$program.6" \
    share/games/plugins/xboard/vardeno.eng share/doc/vardeno/LICENSE; do
    [ -s "$prefix/$file" ] || fail "$file is missing or empty"
done
[ -x "$prefix/bin/$program" ] || fail "bin/$program is not executable"

# xboard reads the file only when its first line is the header line that
# its engine-list files begin with (fairymax's is the one at hand, else ours
# as shipped), and turns "cd FOLDER;PROGRAM" into PROGRAM started in FOLDER.
engine_list=$prefix/share/games/plugins/xboard/vardeno.eng
if [ -f "$engine_list" ]; then
    header=$(head -n 1 /usr/share/games/plugins/xboard/fairymax.eng 2> /dev/null ||
        head -n 1 "$(dirname "$0")/../data/vardeno.eng")
    expected=$(printf '%s\ncd %s;%s\nchess' "$header" "$run_dir" "$prefix/bin/$program")
    [ "$(cat "$engine_list")" = "$expected" ] || fail "vardeno.eng reads:
$(cat "$engine_list")
instead of:
$expected"
fi

if command -v ldd > /dev/null; then
    libraries=$(ldd "$prefix/bin/$program" 2>&1)
    if grep -E 'gaviota|libz\.' <<< "$libraries"; then
        fail "the installed program needs the libraries above at run time"
    fi
else
    echo "no ldd here: the shared libraries are not checked"
fi

# The engine plays Black after new; its reply to e2e4 comes from the book or
# the search, and must be one of Black's twenty legal first moves.
if [ -x "$prefix/bin/$program" ]; then
    coproc ENGINE { cd "$run_dir" && exec timeout 120 "$prefix/bin/$program" 2>&1; }
    engine_pid=$ENGINE_PID
    to_engine=${ENGINE[1]}
    from_engine=${ENGINE[0]}
    printf 'xboard\nnew\ne2e4\n' >&"$to_engine"
    reply=
    transcript=
    while IFS= read -r -t 60 -u "$from_engine" line; do
        transcript+="$line"$'\n'
        if [[ $line == move\ * ]]; then
            reply=${line#move }
            break
        fi
    done
    if ! [[ $reply =~ ^([a-h])7([a-h])[65]$ && ${BASH_REMATCH[1]} == "${BASH_REMATCH[2]}" ||
        $reply =~ ^(b8a6|b8c6|g8f6|g8h6)$ ]]; then
        fail "no legal reply to e2e4; the engine wrote:
$transcript"
    fi
    printf 'quit\n' >&"$to_engine"
    wait "$engine_pid"
    engine_status=$?
    [ "$engine_status" -eq 0 ] || fail "the engine ended with status $engine_status after quit"
    echo "reply to e2e4: ${reply:-none}"
fi

if [ -x "$prefix/bin/vardeno-analyse" ]; then
    echo '6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - bm Rd8#; id "back rank";' > "$work/mate.epd"
    results=$(cd "$work" && timeout 120 "$prefix/bin/vardeno-analyse" --nodes 5000 --workers 1 --quiet mate.epd 2>&1)
    [[ $results == *"pm Rd8#;"*"solved yes;"*"# solved 1 of 1"* ]] || fail "the installed analyser wrote:
$results"
fi

[ $status -eq 0 ] && echo "the installed tree works"
exit $status
