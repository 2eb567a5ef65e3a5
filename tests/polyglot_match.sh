#!/bin/bash
# Plays one short game under a real xboard (on a virtual display) against
# fairymax, with our engine speaking UCI through the polyglot adapter and
# pondering on. Checks from the saved game that it ended by the rules or by
# adjudication: never by an illegal move of ours, our loss on time or our
# engine going away; and from polyglot's log that the engine was really asked
# to ponder and that the ponder search was then resolved (ponderhit or stop).
# Usage: polyglot_match.sh <directory the engine runs from>
set -u
. "$(dirname "$0")/match_verdict.sh"
run_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
games="$work/games.pgn"
ini="$work/vardeno.ini"
adapter_log="$work/polyglot.log"

polyglot=$(command -v polyglot || echo /usr/games/polyglot)
find_programs "$polyglot"

# The adapter starts the engine in its run folder, so that it finds its ini
# and books there; the hash stays small, as the machine is shared (xboard's
# "memory" command resizes it again, hence its own default below).
cat > "$ini" <<EOF
[PolyGlot]
EngineDir = $run_dir
EngineCommand = ./vardeno64
Log = true
LogFile = $adapter_log
[Engine]
Hash = 16
EOF

timeout 180 xvfb-run -a "$xboard" -fcp "$polyglot $ini" -fd "$work" -scp "$fairymax" \
    -defaultHashSize 16 -matchMode true -matchGames 1 -timeControl 0:20 -timeIncrement 0 \
    -autoCallFlag true -saveGameFile "$games" -saveSettingsOnExit false -popupExitMessage false -ponderNextMove true \
    -debugMode true -nameOfDebugFile "$work/xboard.log" > "$work/xboard.out" 2>&1
echo "xboard ended with status $?"

status=0
judge_games "$games" 1 || status=1

# Pondering through the adapter: at least one "go ... ponder" (the adapter
# puts the word last), and at least one search ended by "ponderhit" or "stop".
ponders=$(grep -c 'Adapter->Engine: go\( .*\)\? ponder\b' "$adapter_log" 2>/dev/null)
hits=$(grep -c 'Adapter->Engine: ponderhit' "$adapter_log" 2>/dev/null)
stops=$(grep -c 'Adapter->Engine: stop' "$adapter_log" 2>/dev/null)
echo "polyglot sent go ponder ${ponders:-0} times, ponderhit ${hits:-0} times, stop ${stops:-0} times"
if [ "${ponders:-0}" -eq 0 ] || [ $(( ${hits:-0} + ${stops:-0} )) -eq 0 ]; then
    echo "the engine was never asked to ponder, or no ponder search was resolved"
    status=1
fi

if [ $status -ne 0 ]; then
    tail -n 40 "$work/xboard.log"
    tail -n 40 "$adapter_log"
fi
exit $status
