#!/bin/bash
# Plays one short game under a real xboard (on a virtual display) against
# fairymax with a Windows build of the engine run through wine, as a Linux
# user would set it up (-fcp "wine64 vardeno64.exe"), and checks from the
# saved game that it ended by the rules or by adjudication: never by an
# illegal move of ours, our loss on time or our engine going away. xboard's
# debug file must show that the engine it talked with was the Windows
# program started by the launcher.
# Usage: xboard_wine_match.sh <run directory> <launcher> <program file name>
#   e.g. xboard_wine_match.sh build/windows64/run /usr/lib/wine/wine64 vardeno64.exe
set -u
. "$(dirname "$0")/match_verdict.sh"
if [ $# -ne 3 ]; then
    echo "usage: $0 <run directory> <launcher> <program file name>"
    exit 2
fi
run_dir=$(cd "$1" && pwd)
launcher=$2
program=$3
export WINEDEBUG=-all
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
games="$work/games.pgn"
debug="$work/xboard.log"

find_programs "$launcher"
[ -f "$run_dir/$program" ] || { echo "no $program in $run_dir"; exit 1; }

timeout 240 xvfb-run -a "$xboard" -fcp "$launcher $program" -fd "$run_dir" -scp "$fairymax" \
    -matchMode true -matchGames 1 -timeControl 0:20 -timeIncrement 0 -autoCallFlag true \
    -saveGameFile "$games" -saveSettingsOnExit false -popupExitMessage false -ponderNextMove false \
    -debugMode true -nameOfDebugFile "$debug" > "$work/xboard.out" 2>&1
echo "xboard ended with status $?"

status=0
judge_games "$games" 1 || status=1
# The engine started was the launcher with the Windows program, and it
# answered with its own name.
if ! grep -q "$launcher $program" "$debug"; then
    echo "xboard's debug file does not show \"$launcher $program\" being started"
    status=1
fi
version=$(cd "$run_dir" && "$launcher" "$program" --version < /dev/null | tr -d '\r')
if [ -z "$version" ] || ! grep -q "feature myname=\"$version\"" "$debug"; then
    echo "xboard's debug file does not show the engine naming itself \"$version\""
    status=1
fi
if [ $status -ne 0 ]; then
    tail -n 40 "$debug"
fi
exit $status
