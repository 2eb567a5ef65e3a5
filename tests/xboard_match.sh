#!/bin/bash
# Plays two short games under a real xboard (on a virtual display) against
# fairymax, pondering off in the first and on in the second, and checks from
# the saved games that each ended by the rules or by adjudication: never by an
# illegal move of ours, our loss on time or our engine going away.
# Usage: xboard_match.sh <directory the engine runs from>
set -u
run_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
games="$work/games.pgn"

xboard=$(command -v xboard || echo /usr/games/xboard)
fairymax=$(command -v fairymax || echo /usr/games/fairymax)
for program in "$xboard" "$fairymax" xvfb-run; do
    command -v "$program" > /dev/null || { echo "missing $program: scripts/setup --tests installs it"; exit 1; }
done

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
count=$(grep -c '^\[Result ' "$games" 2>/dev/null || echo 0)
if [ "$count" -ne 2 ]; then
    echo "expected 2 saved games, found $count"
    status=1
fi
# Each game: who had White, the result, and the comment before the result,
# which says how the game ended. A fault counts only against our engine: a
# game it lost by an illegal move, on time, or by going away; an unfinished
# game counts against it too.
verdicts=$(awk '
    /^\[White / { white = ($0 ~ /Vardeno/) }
    /^\[Result / { result = $2; gsub(/[]"]/, "", result) }
    match($0, /\{[^}]*\} *(1-0|0-1|1\/2-1\/2|\*) *$/) {
        ending = substr($0, RSTART, RLENGTH)
        lost = (white && result == "0-1") || (!white && result == "1-0")
        fault = result == "*" || (lost && tolower(ending) ~ /illegal|time|forfeit|crash|exit|disconnect|abort|unexpected|false/)
        print (fault ? "FAULT " : "ok    ") (white ? "as White: " : "as Black: ") ending
    }' "$games" 2>/dev/null)
echo "$verdicts"
if [ -z "$verdicts" ] || grep -q '^FAULT' <<< "$verdicts"; then
    echo "a game ended by a fault of the engine"
    status=1
fi
if [ $status -ne 0 ]; then
    tail -n 40 "$work"/xboard-*.log
fi
exit $status
