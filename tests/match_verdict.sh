# Sourced by the match tests.
#
# find_programs [more programs]: sets xboard and fairymax to the programs (in
# /usr/games when not on the path) and ends the test when they, xvfb-run or
# one of the others given is missing.
find_programs() {
    xboard=$(command -v xboard || echo /usr/games/xboard)
    fairymax=$(command -v fairymax || echo /usr/games/fairymax)
    local needed
    for needed in "$xboard" "$fairymax" xvfb-run "$@"; do
        command -v "$needed" > /dev/null || { echo "missing $needed: scripts/setup --tests installs it"; exit 1; }
    done
}

# judge_games <games.pgn> <games expected>: checks
# that the file holds that many games and prints, for each, who had White and
# the comment before the result, which says how the game ended. A fault counts
# only against our engine: a game it lost by an illegal move, on time, or by
# going away; an unfinished game counts against it too. Returns 1 on a fault.
judge_games() {
    local games=$1 expected=$2 status=0 count verdicts
    count=$(grep -c '^\[Result ' "$games" 2>/dev/null || echo 0)
    if [ "$count" -ne "$expected" ]; then
        echo "expected $expected saved games, found $count"
        status=1
    fi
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
    return $status
}
