#!/usr/bin/env bash
# Times `qel index` on a tree of about 300,000 entries against `find` printing size, time, kind and
# path of every entry (the same walk and stat work, without writing index files).
#
# usage: bench/bench_index.sh [TREE] [ROUNDS]
#   TREE    the tree to index (built with bench/make_tree.py when missing); default
#           ${TMPDIR:-/tmp}/quelstor-bench/tree
#   ROUNDS  timed rounds of each command (default 7); the medians are compared
#
# Warm cache: one untimed round of each first. find runs pinned to one core (taskset; it uses one
# anyway); qel runs on every core the script may use, and once more pinned to the same one core as
# find (on one core the walk lists no folder ahead: the one-thread walk). qel is a Release build in
# build/bench, or the binary QUELSTOR_BENCH_QEL names (not rebuilt). Prints the medians of wall and
# CPU (user+sys) time with the load averages seen before the runs, the ratios to find (target for qel
# on all cores <= 0.6) and qel's peak resident memory (GNU time, /usr/bin/time).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
tree=${1:-${TMPDIR:-/tmp}/quelstor-bench/tree}
rounds=${2:-7}

"$repo/scripts/install-deps.sh" bench
python3 "$repo/bench/make_tree.py" "$tree"
qel=${QUELSTOR_BENCH_QEL:-}
if [ -z "$qel" ]; then
  cmake -S "$repo" -B "$repo/build/bench" -DCMAKE_BUILD_TYPE=Release -DQUELSTOR_BUILD_GUI=OFF \
    -DQUELSTOR_BUILD_TESTS=OFF >/dev/null
  cmake --build "$repo/build/bench" -j2 --target qel >/dev/null
  qel="$repo/build/bench/bin/qel"
fi

home=$(mktemp -d "${TMPDIR:-/tmp}/quelstor-bench-home.XXXXXX")
trap 'rm -rf "$home"' EXIT
"$qel" --home "$home" new --title bench --include "$tree" >/dev/null

cpu=$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')
python3 - "$qel" "$home" "$tree" "$rounds" "$cpu" <<'PY'
import os, statistics, subprocess, sys, time
qel, home, tree, rounds, cpu = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
cmds = {
    "find": ["taskset", "-c", cpu, "find", tree, "-printf", "%s %T@ %y %p\n"],
    "qel": [qel, "--home", home, "index"],
    "qel1": ["taskset", "-c", cpu, qel, "--home", home, "index"],
}
cores = len(os.sched_getaffinity(0))

memfile = os.path.join(home, "maxrss")

def once(argv):
    """Wall seconds, CPU seconds and peak RSS (KiB) of one run, output discarded. CPU and peak come
    from /usr/bin/time: the rusage of a child forked from Python would count Python's own pages."""
    with open(os.devnull, "w") as null:
        t0 = time.perf_counter()
        status = subprocess.call(["/usr/bin/time", "-f", "%M %U %S", "-o", memfile] + argv,
                                 stdout=null)
        elapsed = time.perf_counter() - t0
    if status != 0:
        sys.exit(f"{argv[0]} failed with status {status}")
    rss, user, system = open(memfile).read().split()[-3:]
    return elapsed, float(user) + float(system), int(rss)

for argv in cmds.values():
    once(argv)  # warm the cache
times = {k: [] for k in cmds}
cpus = {k: [] for k in cmds}
loads = []
peak = {k: 0 for k in cmds}
for _ in range(rounds):
    loads.append(float(open("/proc/loadavg").read().split()[0]))
    for name, argv in cmds.items():  # interleaved, so all see the same machine state
        t, c, rss = once(argv)
        times[name].append(t)
        cpus[name].append(c)
        peak[name] = max(peak[name], rss)
med = {k: statistics.median(v) for k, v in times.items()}
items = open(os.path.join(home, "databases", "Databases.ini"), encoding="utf-8").read().split("TotalItems:")[1].split()[0]
print(f"tree: {tree} ({items} entries indexed), {rounds} rounds; find and qel1 on cpu {cpu}, qel on {cores} cores")
for k in cmds:
    print(f"{k:5s} median {med[k]*1000:8.1f} ms   (min {min(times[k])*1000:.1f}, max {max(times[k])*1000:.1f})"
          f"   cpu {statistics.median(cpus[k])*1000:8.1f} ms")
print(f"load before the rounds: {min(loads):.2f} to {max(loads):.2f}")
print(f"ratio qel/find: {med['qel']/med['find']:.2f}  (target <= 0.6)")
print(f"ratio qel1/find: {med['qel1']/med['find']:.2f}  (one core)")
print(f"qel peak memory: {peak['qel']/1024:.1f} MiB (one core: {peak['qel1']/1024:.1f} MiB)")
PY
