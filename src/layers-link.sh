#!/bin/sh
# The engine's layers in its libraries: no layer leaves a symbol undefined that only a layer above it
# defines (a call upwards through a declaration of its own, which the include check cannot see). Run as
# a test (label "layers"):
#   layers-link.sh <nm> <folder>=<library> ...   (the layers' libraries, bottom first)
# It fails naming each such symbol, the layer that needs it and the layer that defines it.
set -eu
nm=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
demangle() { if command -v c++filt >/dev/null 2>&1; then c++filt; else cat; fi; }

count=0
for pair in "$@"; do
    count=$((count + 1))
    echo "${pair%%=*}" >"$work/name.$count"
    library=${pair#*=}
    # Every global definition, weak ones included; and the strong ones, which only this layer has.
    "$nm" -g --defined-only "$library" | awk 'NF == 3 { print $3 }' | sort -u >"$work/defined.$count"
    "$nm" -g --defined-only "$library" | awk 'NF == 3 && $2 ~ /^[TDBRCG]$/ { print $3 }' | sort -u >"$work/strong.$count"
    "$nm" -u "$library" | awk '$1 == "U" { print $2 }' | sort -u >"$work/undefined.$count"
done

status=0
: >"$work/below"
i=1
while [ "$i" -le "$count" ]; do
    sort -u "$work/below" "$work/defined.$i" -o "$work/below"
    comm -23 "$work/undefined.$i" "$work/below" >"$work/open"
    j=$((i + 1))
    while [ "$j" -le "$count" ]; do
        comm -12 "$work/open" "$work/strong.$j" >"$work/up"
        if [ -s "$work/up" ]; then
            status=1
            echo "the layer '$(cat "$work/name.$i")' uses what only the layer '$(cat "$work/name.$j")' above it defines:"
            demangle <"$work/up" | sed 's/^/  /'
        fi
        j=$((j + 1))
    done
    i=$((i + 1))
done
if [ "$status" -eq 0 ]; then
    echo "engine layers: no symbol needed from a layer above ($count libraries)"
fi
exit "$status"
