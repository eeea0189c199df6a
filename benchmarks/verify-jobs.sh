#!/usr/bin/env bash
# Verify on many cores: the benchmark's program of 325 lines copied COUNT
# times with its package and procedure names made unique (ACCTS -> ACnnn,
# UPDk -> UnnnXk), so no source clashes with another, then verified with each
# number of jobs into a fresh workspace. Prints the wall time, the speed-up
# over the list's first run (jobs 1 when it comes first), the parent's own
# CPU (user + sys, from /proc/PID/stat, its threads included, its children
# not) and its peak resident memory; then, for each number of jobs,
# the instructions a source of the parent (its threads) and of the workers,
# counted by callgrind over the first CALLGRIND_SOURCES programs (20 unless
# set; 0 skips it): counts hold from one machine to the next where the wall
# time of a shared machine does not.
#   usage: verify-jobs.sh BIN_FOLDER WORK_FOLDER [COUNT] [JOBS...]
#   e.g.   taskset -c 2-7 benchmarks/verify-jobs.sh build/rel/bin /tmp/vjobs 1000 1 2 4 8
set -euo pipefail
bin=$(cd "$1" && pwd)
work=$2
count=${3:-1000}
shift $(($# < 3 ? $# : 3))
jobs=("$@")
[ ${#jobs[@]} -gt 0 ] || jobs=(1 2 4 8)

mkdir -p "$work"
work=$(cd "$work" && pwd)
project=$work/project
if [ ! -f "$project/P$(printf %03d $((count - 1))).pli" ]; then
    rm -rf "$project"
    mkdir -p "$project"
    kept=$(ZVBENCH_KEEP=1 "$bin/zvbench" program 325 | sed -n 's/^sources kept *//p')
    one=$(find "$kept" -name '*.pli' | head -1)
    for ((n = 0; n < count; ++n)); do
        id=$(printf %03d "$n")
        sed -e "s/\bACCTS\b/AC$id/g" -e "s/\bUPD\([0-9]\+\)\b/U${id}X\1/g" "$one" >"$project/P$id.pli"
    done
    rm -rf "$kept"
fi

ticks=$(getconf CLK_TCK)
cd "$project"
sources=(P*.pli)
lines=$(cat "${sources[@]}" | wc -l)
for n in "${jobs[@]}"; do
    rm -f "$project/ws.db" "$project/ws.db-wal" "$project/ws.db-shm"
    start=$(date +%s.%N)
    "$bin/zvanalyze" --project "$project" verify --workspace "$project/ws.db" --jobs "$n" "${sources[@]}" \
        >"$work/verify-$n.out" &
    pid=$!
    cpu=0
    peak=0
    # The last reading before the process ends (utime and stime: fields 14 and 15).
    while stat=$(cat "/proc/$pid/stat" 2>/dev/null) && [ "$(echo "$stat" | awk '{print $3}')" != Z ]; do
        cpu=$(echo "$stat" | awk -v t="$ticks" '{printf "%.2f + %.2f", $14 / t, $15 / t}')
        peak=$(awk '/^VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo "$peak")
        sleep 0.05
    done
    wait "$pid" || true
    end=$(date +%s.%N)
    wall=$(awk -v a="$start" -v b="$end" 'BEGIN {printf "%.2f", b - a}')
    # The speed-up over the first run of the list (jobs 1 when it comes first).
    [ -n "${first_wall:-}" ] || first_wall=$wall
    speedup=$(awk -v a="$first_wall" -v b="$wall" 'BEGIN {printf "%.2f", (b > 0 ? a / b : 0)}')
    printf 'jobs %-3s wall %6.2f s  %7.0f lines/s  %5sx  parent CPU %s s  peak %s KiB  %s\n' "$n" "$wall" \
        "$(awk -v l="$lines" -v w="$wall" 'BEGIN {print (w > 0 ? l / w : 0)}')" "$speedup" "$cpu" "${peak:-0}" \
        "$(tail -1 "$work/verify-$n.out")"
    mv "$project/ws.db" "$work/ws-$n.db"
done

# Instructions a source: callgrind follows every process (the starter and the
# workers it forks by its own name); the parent is the one that ran verify.
# A forked worker starts with the counts its starter had made before the fork,
# which the starter's own file holds already: each worker's counts are zeroed
# as it enters its loop, so the start is counted once, not once a worker.
sample=${CALLGRIND_SOURCES:-20}
[ "$sample" -gt "$count" ] && sample=$count
if [ "$sample" -gt 0 ] && command -v valgrind >/dev/null; then
    for n in "${jobs[@]}"; do
        counts=$work/callgrind-$n
        rm -rf "$counts" "$project/cg.db" "$project/cg.db-wal" "$project/cg.db-shm"
        mkdir -p "$counts"
        valgrind --tool=callgrind --trace-children=yes --zero-before='RunVerifyWorker*' \
            --callgrind-out-file="$counts/cg.%p" \
            "$bin/zvanalyze" --project "$project" verify --workspace "$project/cg.db" --jobs "$n" \
            "${sources[@]:0:$sample}" >"$counts/verify.out" 2>"$counts/valgrind.err" || true
        parent=0
        workers=0
        for f in "$counts"/cg.*; do
            total=$(awk '/^summary:/ {print $2; exit}' "$f")
            if grep -q '^cmd:.* verify --workspace' "$f"; then parent=$((parent + total)); else workers=$((workers + total)); fi
        done
        printf 'jobs %-3s instructions a source (callgrind, %s programs): parent %.2f M, workers %.2f M\n' "$n" \
            "$sample" "$(awk -v i="$parent" -v s="$sample" 'BEGIN {print i / s / 1e6}')" \
            "$(awk -v i="$workers" -v s="$sample" 'BEGIN {print i / s / 1e6}')"
        rm -f "$project/cg.db" "$project/cg.db-wal" "$project/cg.db-shm"
    done
fi
