#!/bin/bash
# Plays two short games under a real xboard (on a virtual display) against
# fairymax, pondering off in the first and on in the second, and checks from
# the saved games that each ended by the rules or by adjudication: never by an
# illegal move of ours, our loss on time or our engine going away.
# Usage: xboard_match.sh <directory the engine runs from>
set -u
. "$(dirname "$0")/match_verdict.sh"
run_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
games="$work/games.pgn"

find_programs

play() {  # ponder, then the first and second engine's options
    local ponder=$1
    shift
    timeout 180 xvfb-run -a "$xboard" "$@" -matchMode true -matchGames 1 -timeControl 0:20 -timeIncrement 0 \
        -autoCallFlag true -saveGameFile "$games" -saveSettingsOnExit false -popupExitMessage false -ponderNextMove "$ponder" \
        -debugMode true -nameOfDebugFile "$work/xboard-$ponder.log" > "$work/xboard-$ponder.out" 2>&1
    echo "xboard with pondering $ponder ended with status $?"
}

play false -fcp ./vardeno64 -fd "$run_dir" -scp "$fairymax"
play true -fcp "$fairymax" -scp ./vardeno64 -sd "$run_dir"

status=0
judge_games "$games" 2 || status=1
if [ $status -ne 0 ]; then
    tail -n 40 "$work"/xboard-*.log
fi
exit $status
