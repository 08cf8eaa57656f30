#!/bin/sh
# Fails on a function of the transcoder longer than 80 lines, counted from
# the line its name stands on to its closing brace. A function that long
# does several things a reader could name; it wants splitting into them.
# Universal Ctags tells where each function (lambdas belong to theirs)
# begins and ends; its counts match those of clang's syntax tree.
# Usage: check-function-length.sh [SOURCE_ROOT] (default: this checkout)
set -eu
cd "${1:-$(dirname "$0")/..}"

limit=80
folders="tools/korvex"

if ! ctags --version 2>/dev/null | grep -q 'Universal Ctags'; then
    echo "check-function-length: Universal Ctags (universal-ctags) is needed" >&2
    exit 1
fi

# Every function as FILE:FIRST:LAST:NAME; a function whose end was not found
# has an empty LAST, and fails too rather than pass unmeasured.
# shellcheck disable=SC2086
functions=$(find $folders -name '*.cpp' | sort |
    xargs ctags -x --languages=C++ --kinds-C++=f --fields=+ne --_xformat='%F:%n:%{end}:%N')
[ -n "$functions" ] || { echo "check-function-length: no function found in $folders" >&2; exit 1; }

echo "$functions" | awk -F: -v limit="$limit" '
    $3 == "" { print "check-function-length: " $1 ":" $2 ": " $4 " has no end that ctags found" > "/dev/stderr"; bad = 1; next }
    $3 - $2 + 1 > limit {
        print "check-function-length: " $1 ":" $2 ": " $4 " is " $3 - $2 + 1 " lines (at most " limit ")" > "/dev/stderr"
        bad = 1
    }
    END { exit bad }'
