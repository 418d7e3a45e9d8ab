#!/usr/bin/python3
"""Runs every GoogleTest program of a build once as a whole process.

    tools/run_whole_tests.py BUILD_DIR [--jobs N] [--shard-seconds S]

CTest runs each test in a process of its own, so a test that depends on
what an earlier test of its program left behind passes there; run whole,
in the program's order, it fails. The programs, their working folders and
environments are those CTest registered (`ctest --show-only=json-v1`).
A program whose tests took more than S seconds in CTest's last run (its
CTestCostData.txt) is split into GoogleTest shards of about S seconds,
each run whole in its own process, so the longest program does not set
the pass's time; the longest shards start first. Prints one line per
process and the tail of the output of each that failed; the exit status
is 1 when any failed.
"""
import argparse
import concurrent.futures
import json
import math
import os
import subprocess
import sys
import time


def costs(build):
    """Seconds per test name from CTest's last run (empty when it has none)."""
    path = os.path.join(build, "Testing", "Temporary", "CTestCostData.txt")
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


def programs(build):
    """exe -> (working folder, environment, extra arguments, seconds)."""
    out = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                         capture_output=True, text=True).stdout
    cost = costs(build)
    found = {}
    for t in json.loads(out)["tests"]:
        cmd = t.get("command") or []
        if not any(a.startswith("--gtest_filter=") for a in cmd[1:]):
            continue
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        env = dict(kv.split("=", 1) for kv in props.get("ENVIRONMENT", []))
        extra = [a for a in cmd[1:] if not a.startswith("--gtest_filter=")]
        cwd, env, extra, secs = found.get(cmd[0], (props.get("WORKING_DIRECTORY", build), env, extra, 0.0))
        found[cmd[0]] = (cwd, env, extra, secs + cost.get(t.get("name", ""), 0.0))
    return found


def processes(progs, shard_seconds):
    """(label, exe, cwd, env, extra) for every process, the longest first."""
    runs = []
    for exe, (cwd, env, extra, secs) in progs.items():
        n = max(1, math.ceil(secs / shard_seconds)) if shard_seconds > 0 else 1
        for i in range(n):
            e = dict(env)
            label = os.path.basename(exe)
            if n > 1:
                e.update(GTEST_TOTAL_SHARDS=str(n), GTEST_SHARD_INDEX=str(i))
                label += " [shard %d of %d]" % (i + 1, n)
            runs.append((secs / n, label, exe, cwd, e, extra))
    runs.sort(key=lambda r: -r[0])
    return [r[1:] for r in runs]


def run(exe, cwd, env, extra, timeout):
    start = time.monotonic()
    try:
        p = subprocess.run([exe] + extra, cwd=cwd, env={**os.environ, **env}, capture_output=True,
                           text=True, errors="replace", timeout=timeout, stdin=subprocess.DEVNULL)
        ok, text = p.returncode == 0, p.stdout + p.stderr
    except subprocess.TimeoutExpired as e:
        ok, text = False, "timed out after %d s\n" % timeout + (e.stdout or b"").decode(errors="replace")
    return ok, time.monotonic() - start, text


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("build")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    ap.add_argument("--timeout", type=int, default=900)
    ap.add_argument("--shard-seconds", type=float, default=30.0)
    args = ap.parse_args()
    runs = processes(programs(args.build), args.shard_seconds)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futs = {pool.submit(run, exe, cwd, env, extra, args.timeout): label
                for label, exe, cwd, env, extra in runs}
        for fut in concurrent.futures.as_completed(futs):
            label = futs[fut]
            ok, secs, text = fut.result()
            print("%-8s %-60s %7.1f s" % ("passed" if ok else "FAILED", label, secs), flush=True)
            if not ok:
                failed += 1
                lines = [l for l in text.splitlines() if "FAILED" in l or "Failure" in l]
                print("\n".join(lines[-40:] or text.splitlines()[-40:]), flush=True)
    print("whole test programs: %d of %d processes passed" % (len(runs) - failed, len(runs)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
