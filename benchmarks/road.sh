#!/usr/bin/env bash
# The aims of the whole road measured on one build, for before/after tables:
#   road.sh BIN_FOLDER WORK_FOLDER [CORE]
# Parse alone and with the passes on the benchmark's large program, its peak,
# a program of 300 %INCLUDEs against the same text without them, regenerate
# in both modes. Each figure is the best of five runs on one core: run it on
# a quiet machine. Verify on many cores has its own script (verify-jobs.sh).
set -euo pipefail
bin=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)
core=${3:-1}
one() { taskset -c "$core" "$@"; }

best() {  # the best wall time of five runs, in seconds
    local best=
    for _ in 1 2 3 4 5; do
        local start end ms
        start=$(date +%s%N)
        one "$@" >/dev/null 2>&1 || true
        end=$(date +%s%N)
        ms=$(((end - start) / 1000000))
        if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
    done
    printf '%d.%03d' $((best / 1000)) $((best % 1000))
}
rate() {  # the best lines a second of five benchmark runs
    for _ in 1 2 3 4 5; do one "$bin/zvbench" program 2>&1 | awk '/lines\/second/ {print $2}'; done | sort -n | tail -1
}

echo "parse alone (zvbench program):        $(rate) lines/s"
echo "parse + passes (zvbench program):     $(ZVBENCH_PASSES=1 rate) lines/s"
ZVBENCH_PASSES=1 one "$bin/zvbench" program 2>&1 |
    awk '/^lines / {lines = $2} /peak memory/ {gsub(/\(/, "", $5); printf "peak with the passes:                 %d KiB, %.2f KiB a line above the %d KiB before the parse\n", $3, ($3 - $5) / lines, $5}'

# The large program kept as a source, for regenerate.
project=$work/program
if [ ! -f "$project/ACCTS.pli" ]; then
    kept=$(ZVBENCH_KEEP=1 "$bin/zvbench" program | sed -n 's/^sources kept *//p')
    rm -rf "$project" && mkdir -p "$project" && mv "$kept"/*.pli "$project/" && rm -rf "$kept"
fi
lines=$(wc -l <"$project/ACCTS.pli")
perline() { awk -v l="$lines" -v s="$1" 'BEGIN {printf "%s s, %d lines/s", s, l / s}'; }
cd "$project"
echo "regenerate, layout kept ($lines lines): $(perline "$(best "$bin/zvanalyze" --project "$project" regenerate ACCTS.pli ACCTS.gen)")"
echo "regenerate --plain:                   $(perline "$(best "$bin/zvanalyze" --project "$project" regenerate --plain ACCTS.pli ACCTS.gen)")"
echo "parse (zvanalyze, with the passes):   $(perline "$(best "$bin/zvanalyze" --project "$project" parse ACCTS.pli)")"

# 300 members of 20 lines in a folder of 2,306, written in another case than
# their files, against the same text without includes.
inc=$work/includes
if [ ! -f "$inc/FLAT.pli" ]; then
    mkdir -p "$inc/include"
    member() {
        printf ' DCL 1 REC%04d,\n' "$1"
        for k in $(seq -w 1 18); do printf '       2 F%s_%04d CHAR(8),\n' "$k" "$1"; done
        printf '       2 LAST_%04d FIXED BIN(31);\n' "$1"
    }
    for ((i = 0; i < 2306; ++i)); do member "$i" >"$(printf '%s/include/Mem%04d.pli' "$inc" "$i")"; done
    {
        echo ' INCS: PROC OPTIONS(MAIN);'
        for ((i = 0; i < 300; ++i)); do printf ' %%INCLUDE MEM%04d;\n' $((i * 7)); done
        echo ' END INCS;'
    } >"$inc/INCS.pli"
    {
        echo ' FLAT: PROC OPTIONS(MAIN);'
        for ((i = 0; i < 300; ++i)); do member $((i * 7)); done
        echo ' END FLAT;'
    } >"$inc/FLAT.pli"
    touch -d '1 minute ago' "$inc/include"  # a folder changed within seconds is listed again
fi
cd "$inc"
with=$(best "$bin/zvanalyze" --project "$inc" --set IncludeDirectories=include parse INCS.pli)
without=$(best "$bin/zvanalyze" --project "$inc" --set IncludeDirectories=include parse FLAT.pli)
awk -v a="$with" -v b="$without" 'BEGIN {printf "300 includes: %s s, the same text without them: %s s (%.2f times)\n", a, b, a / b}'
