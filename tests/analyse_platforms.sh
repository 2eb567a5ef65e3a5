#!/bin/bash
# The analyser of another build, with its own engine, writes the bytes the
# linux64 build's analyser writes: annotated games and a suite's results at
# a node budget, two workers each.
#
#   tests/analyse_platforms.sh REFERENCE_ANALYSER ANALYSER "LAUNCHER" FILE...
set -uo pipefail
reference=$1
analyser=$2
read -r -a launcher <<< "$3"
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
for file in "$@"; do
    name=$(basename "$file")
    "$reference" --nodes 5000 --workers 2 --quiet --out "$work/reference-$name" "$file" || status=1
    "${launcher[@]}" "$analyser" --nodes 5000 --workers 2 --quiet --out "$work/$name" "$file" || status=1
    if cmp "$work/reference-$name" "$work/$name"; then
        echo "$name: alike ($(wc -l < "$work/$name") lines)"
    else
        diff "$work/reference-$name" "$work/$name" | head -20
        status=1
    fi
done
exit $status
