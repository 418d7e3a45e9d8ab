#!/usr/bin/python3
"""Runs every GoogleTest program of a build once as a whole process.

    tools/run_whole_tests.py BUILD_DIR [--jobs N] [--shard-seconds S] [--costs FILE]
    tools/run_whole_tests.py BUILD_DIR --list-others

CTest runs each test in a process of its own, so a test that depends on
what an earlier test of its program left behind passes there; run whole,
in the program's order, it fails. The programs, their working folders and
environments are those CTest registered (`ctest --show-only=json-v1`).
A program whose tests took more than S seconds in CTest's last run (its
CTestCostData.txt, or FILE: another build's) is cut into shards of
consecutive tests of about S seconds each, each run in the program's order
in its own process, so the longest program does not set the pass's time;
the longest shards start first. Prints one line per
process and the tail of the output of each that failed; the exit status
is 1 when any failed, or ran other than its tests. A process is ended
after --timeout seconds: by default 900 times the load per core of the
last minute when that is above 1, so a busy machine slows the pass but
does not fail it. With --list-others it
runs nothing and prints the CTest numbers of the other tests (the job
decks, the layer checks, a run against the reference LAPACK) as `ctest -I`
takes them, or nothing when there are none.
"""
import argparse
import collections
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import time


def costs(path):
    """Seconds per test name from a CTestCostData.txt (empty when there is none)."""
    found = {}
    try:
        with open(path) as f:
            for line in f:
                if line.startswith("---"):
                    break
                parts = line.rsplit(None, 2)
                if len(parts) == 3:
                    found[parts[0]] = float(parts[2])
    except (OSError, ValueError):
        pass
    return found


def registered(build):
    """CTest's tests in its order (test number = position + 1)."""
    out = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                         capture_output=True, text=True).stdout
    return json.loads(out)["tests"]


def filter_of(t):
    for a in (t.get("command") or [])[1:]:
        if a.startswith("--gtest_filter="):
            return a[len("--gtest_filter="):]
    return None


def is_gtest(t):
    """One GoogleTest case as discovered; a test that runs several cases or
    judges the output itself (such as a run against another LAPACK) is not."""
    name = filter_of(t)
    props = {p["name"] for p in t.get("properties", [])}
    return (name is not None and not any(c in name for c in ":*?")
            and not props & {"PASS_REGULAR_EXPRESSION", "FAIL_REGULAR_EXPRESSION"})


def programs(build, cost):
    """exe -> (working folder, environment, extra arguments, [(test, seconds)] in run order)."""
    found = {}
    for t in registered(build):
        cmd = t.get("command") or []
        if not is_gtest(t):
            continue
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        env = dict(kv.split("=", 1) for kv in props.get("ENVIRONMENT", []))
        extra = [a for a in cmd[1:] if not a.startswith("--gtest_filter=")]
        name = filter_of(t)
        entry = found.setdefault(cmd[0], (props.get("WORKING_DIRECTORY", build), env, extra, []))
        entry[3].append((name, cost.get(t.get("name", ""), 0.0)))
    return found


def chunks(tests, shard_seconds):
    """The program's tests cut into runs of consecutive tests of about shard_seconds each."""
    if shard_seconds <= 0:
        return [tests]
    out, cur, secs = [], [], 0.0
    for name, s in tests:
        if cur and secs + s > shard_seconds:
            out.append(cur)
            cur, secs = [], 0.0
        cur.append((name, s))
        secs += s
    out.append(cur)
    return out


def suite(name):
    return name.split(".", 1)[0]


def gtest_filter(chunk, total):
    """A filter naming exactly the chunk's tests, a suite it holds whole as "Suite.*"
    (total: the program's number of tests per suite)."""
    mine = collections.Counter(suite(n) for n, _ in chunk)
    parts = []
    for name, _ in chunk:
        part = suite(name) + ".*" if mine[suite(name)] == total[suite(name)] else name
        if part not in parts[-1:]:
            parts.append(part)
    return ":".join(parts)


def processes(progs, shard_seconds):
    """(label, exe, cwd, env, extra, tests) for every process, the longest first."""
    runs = []
    for exe, (cwd, env, extra, tests) in progs.items():
        parts = chunks(tests, shard_seconds)
        total = collections.Counter(suite(n) for n, _ in tests)
        for i, chunk in enumerate(parts):
            label, args = os.path.basename(exe), list(extra)
            if len(parts) > 1:
                args.append("--gtest_filter=" + gtest_filter(chunk, total))
                label += " [shard %d of %d]" % (i + 1, len(parts))
            runs.append((sum(s for _, s in chunk), label, exe, cwd, env, args, len(chunk)))
    runs.sort(key=lambda r: -r[0])
    return [r[1:] for r in runs]


def load_scaled(seconds):
    """The seconds times the machine's load per core (last minute), at least 1."""
    try:
        per_core = os.getloadavg()[0] / (os.cpu_count() or 1)
    except OSError:
        per_core = 1.0
    return int(seconds * max(1.0, per_core))


def run(exe, cwd, env, extra, tests, timeout):
    """Runs one process; it passes when it exits 0 having run exactly its tests."""
    start = time.monotonic()
    try:
        p = subprocess.run([exe] + extra, cwd=cwd, env={**os.environ, **env}, capture_output=True,
                           text=True, errors="replace", timeout=timeout, stdin=subprocess.DEVNULL)
        ok, text = p.returncode == 0, p.stdout + p.stderr
        ran = re.findall(r"^\[=+\] (\d+) tests? from \d+ test suites? ran\.", p.stdout, re.M)
        if ok and (len(ran) != 1 or int(ran[0]) != tests):
            ok = False
            text += "\nran %s tests, %d expected\n" % (ran[0] if len(ran) == 1 else "no", tests)
    except subprocess.TimeoutExpired as e:
        ok, text = False, "timed out after %d s\n" % timeout + (e.stdout or b"").decode(errors="replace")
    return ok, time.monotonic() - start, text


def failure_text(text, per_test=60):
    """The output of each failed test (its last lines), else the output's end."""
    blocks, block = [], []
    for line in text.splitlines():
        if line.startswith("[ RUN      ]"):
            block = [line]
        elif line.startswith("[  FAILED  ]") and block and line.endswith(")"):
            blocks.append("\n".join(block[-per_test:] + [line]))
            block = []
        elif line.startswith("[       OK ]"):
            block = []
        elif block:
            block.append(line)
    if not blocks:
        return "\n".join(text.splitlines()[-40:])
    lines = text.splitlines()
    ends = [k for k, l in enumerate(lines) if l.startswith("[==========]")]
    tail = [l for l in lines[ends[-1]:] if not l.startswith("[  FAILED  ]")] if ends else []
    return "\n".join(blocks + tail)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--timeout", type=int, default=None,
                    help="seconds per process (default 900, times the load per core above 1)")
    ap.add_argument("--shard-seconds", type=float, default=30.0)
    ap.add_argument("--costs", help="CTestCostData.txt to split by (default: BUILD's)")
    ap.add_argument("--list-others", action="store_true")
    args = ap.parse_args()
    if args.list_others:
        nums = [str(i + 1) for i, t in enumerate(registered(args.build)) if not is_gtest(t)]
        if nums:
            print(",".join(["0", "0", "1"] + nums))
        return 0
    if args.timeout is None:
        args.timeout = load_scaled(900)
    cost = costs(args.costs or os.path.join(args.build, "Testing", "Temporary", "CTestCostData.txt"))
    runs = processes(programs(args.build, cost), args.shard_seconds)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futs = {pool.submit(run, exe, cwd, env, extra, tests, args.timeout): label
                for label, exe, cwd, env, extra, tests in runs}
        for fut in concurrent.futures.as_completed(futs):
            label = futs[fut]
            ok, secs, text = fut.result()
            print("%-8s %-60s %7.1f s" % ("passed" if ok else "FAILED", label, secs), flush=True)
            if not ok:
                failed += 1
                print(failure_text(text), flush=True)
    print("whole test programs: %d of %d processes passed" % (len(runs) - failed, len(runs)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
