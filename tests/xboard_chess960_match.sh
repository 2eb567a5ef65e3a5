#!/bin/bash
# Plays one Chess960 game under a real xboard (on a virtual display): our
# engine in xboard's variant fischerandom against stockfish at its lowest
# skill, which speaks UCI through the polyglot adapter. xboard starts from a
# fixed Chess960 position and sends it as Shredder-FEN; castling goes both
# ways as O-O and O-O-O. Checks from the saved game that it ended by the
# rules or by adjudication, never by a fault of ours, and from xboard's debug
# file that the variant was played.
# Usage: xboard_chess960_match.sh <directory the engine runs from>
set -u
. "$(dirname "$0")/match_verdict.sh"
run_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
games="$work/games.pgn"

polyglot=$(command -v polyglot || echo /usr/games/polyglot)
stockfish=$(command -v stockfish || echo /usr/games/stockfish)
find_programs "$polyglot" "$stockfish"

cat > "$work/stockfish.ini" <<INI
[PolyGlot]
EngineDir = $work
EngineCommand = $stockfish
[Engine]
Hash = 16
Threads = 1
Skill Level = 0
INI

timeout 240 xvfb-run -a "$xboard" -variant fischerandom -defaultFrcPosition 217 \
    -fcp ./vardeno64 -fd "$run_dir" -scp "$polyglot $work/stockfish.ini" -sd "$work" -defaultHashSize 16 \
    -matchMode true -matchGames 1 -timeControl 0:20 -timeIncrement 0 -autoCallFlag true \
    -saveGameFile "$games" -saveSettingsOnExit false -popupExitMessage false -ponderNextMove false \
    -debugMode true -nameOfDebugFile "$work/xboard.log" > "$work/xboard.out" 2>&1
echo "xboard ended with status $?"

status=0
judge_games "$games" 1 || status=1
grep -q '>first : variant fischerandom$' "$work/xboard.log" || { echo "xboard never asked for the variant"; status=1; }
grep -q '^\[Variant "fischerandom"\]' "$games" || { echo "the saved game is no Chess960 game"; status=1; }
if [ $status -ne 0 ]; then
    tail -n 40 "$work/xboard.log"
fi
exit $status
