#!/bin/bash
# The top-level Makefile as testing frameworks use it ("make EXE=<name>",
# then "<name> bench"), without the full release build it runs: make -n shows
# the set-up, the preset's configuration and build and the copy to EXE, a
# compiler named with CXX or CC building in a folder of its own; the copy
# step, given the program this build made, puts it at EXE (a name, or a path
# whose folders it makes) from the Makefile's folder, and the copy, run from
# a folder of its own with nothing beside it, benches to its usual last line.
# Usage: makefile_test.sh <source folder> <built engine program>
set -u
source=$1
program=$(realpath "$2")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() {
    echo "FAIL: $*"
    status=1
}

# What make would run, one case a row: the arguments, then the lines of its
# plan in order.
check_plan() {  # arguments, expected lines...
    local arguments=$1
    shift
    local plan
    if ! plan=$(cd "$source" && env -u CXX -u CC make -n $arguments 2>&1); then
        fail "make -n $arguments: $plan"
        return
    fi
    local expected
    expected=$(printf '%s\n' "$@")
    [ "$plan" = "$expected" ] || fail "make -n $arguments plans
$plan
not
$expected"
}
check_plan "EXE=out/x" \
    "bash scripts/setup" "cmake --preset linux64" "cmake --build --preset linux64 --target vardeno64" \
    'mkdir -p "out/"' 'rm -f "out/x"' 'cp "build/linux64/run/vardeno64" "out/x"'
check_plan "" \
    "bash scripts/setup" "cmake --preset linux64" "cmake --build --preset linux64 --target vardeno64" \
    'mkdir -p "./"' 'rm -f "vardeno64"' 'cp "build/linux64/run/vardeno64" "vardeno64"'
check_plan "-j 4 EXE=engines/dev CXX=clang++" \
    "bash scripts/setup" "cmake --preset linux64 -B build/make-clang++ -DCMAKE_CXX_COMPILER=clang++" \
    "cmake --build build/make-clang++ --target vardeno64" \
    'mkdir -p "engines/"' 'rm -f "engines/dev"' 'cp "build/make-clang++/run/vardeno64" "engines/dev"'
check_plan "EXE=v CXX=g++ CC=gcc" \
    "bash scripts/setup" "cmake --preset linux64 -B build/make-g++ -DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc" \
    "cmake --build build/make-g++ --target vardeno64" \
    'mkdir -p "./"' 'rm -f "v"' 'cp "build/make-g++/run/vardeno64" "v"'

# The copy, from a folder holding the Makefile alone: a plain name, a path
# whose folders are missing, a path whose folder is there and a program there
# already (a rebuild, over a file that is no program), each then benched from
# a folder of its own.
cp "$source/Makefile" "$work/"
mkdir -p "$work/have"
echo "an older program" > "$work/have/engine"
for exe in vardeno64 out/x deeper/still/out/y have/engine; do
    if ! output=$(cd "$work" && make -s exe EXE="$exe" PROGRAM="$program" 2>&1); then
        fail "make exe EXE=$exe: $output"
        continue
    fi
    [ -x "$work/$exe" ] || { fail "make exe EXE=$exe made no program at $exe"; continue; }
    cmp -s "$program" "$work/$exe" || fail "$exe is not the program built"
    mkdir -p "$work/run-$$"
    bench=$(cd "$work/run-$$" && "$work/$exe" bench 3 2>&1)
    last=$(tail -n 1 <<< "$bench")
    count=$(grep '^Bench: ' <<< "$bench" | cut -d' ' -f2)
    [[ -n $count && $last =~ ^$count\ nodes\ [0-9]+\ nps$ ]] ||
        fail "$exe bench, run with nothing beside it, ends with \"$last\" (Bench: $count)"
    [ -z "$(ls -A "$work/run-$$")" ] || fail "$exe bench left files behind: $(ls -A "$work/run-$$")"
    rm -rf "$work/run-$$"
done

[ $status -eq 0 ] && echo "the Makefile plans the release build and copies the program to EXE"
exit $status
