#!/bin/bash
# A short analysis under a real xboard (on a virtual display) with two lines
# asked for through the MultiPV option: xboard's debug file must show the
# option sent, a ping answered by its pong, and depths with two thinking lines
# whose first moves differ.
# Usage: xboard_analysis.sh <directory the engine runs from>
set -u
. "$(dirname "$0")/match_verdict.sh"
run_dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
debug="$work/xboard.log"

find_programs

# xboard analyses the start position until it is ended; the engine is well
# past depth 6 long before.
timeout 120 xvfb-run -a bash -c '"$0" "$@" & sleep 8; kill $!; wait' "$xboard" -fcp ./vardeno64 -fd "$run_dir" \
    -initialMode Analysis -firstOptions "MultiPV=2" -showThinking true -saveSettingsOnExit false \
    -popupExitMessage false -debugMode true -nameOfDebugFile "$debug" > "$work/xboard.out" 2>&1

status=0
fail() {
    echo "FAIL: $*"
    status=1
}
[ -s "$debug" ] || { cat "$work/xboard.out"; echo "FAIL: xboard wrote no debug file"; exit 1; }
grep -q '>first : option MultiPV=2$' "$debug" || fail "xboard did not send option MultiPV=2"
grep -q '>first : analyze$' "$debug" || fail "xboard did not start the analysis"

# Every ping xboard sent is answered, in order.
pings=$(sed -n 's/.*>first : ping \([0-9]*\)$/\1/p' "$debug" | tr '\n' ' ')
pongs=$(sed -n 's/.*<first : pong \([0-9]*\)$/\1/p' "$debug" | tr '\n' ' ')
echo "pings: $pings pongs: $pongs"
[ -n "$pings" ] || fail "xboard sent no ping"
[ "$pings" = "$pongs" ] || fail "pings ($pings) and pongs ($pongs) differ"

# The thinking lines: depth, score, time, nodes, then the moves. Each depth
# from 2 to 6 has two lines with different first moves.
python3 - "$debug" <<'PY' || status=1
import re, sys
lines = {}
pattern = re.compile(r"<first :\s+(\d+)\s+-?\d+\s+\d+\s+\d+\s+((?:[a-h][1-8][a-h][1-8][qrbn]?\s*)+)")
for text in open(sys.argv[1], errors="replace"):
    m = pattern.search(text)
    if m:
        lines.setdefault(int(m.group(1)), []).append(m.group(2).split())
bad = False
for depth in range(2, 7):
    firsts = [moves[0] for moves in lines.get(depth, [])]
    print(f"depth {depth}: first moves {' '.join(firsts)}")
    if len(firsts) != 2 or firsts[0] == firsts[1]:
        print(f"FAIL: depth {depth} shows {len(firsts)} lines, first moves {firsts}")
        bad = True
sys.exit(1 if bad else 0)
PY
if [ $status -ne 0 ]; then
    tail -n 40 "$debug"
fi
exit $status
