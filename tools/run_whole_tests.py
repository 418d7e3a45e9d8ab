#!/usr/bin/python3
"""Runs every GoogleTest program of a build once as a whole process.

    tools/run_whole_tests.py BUILD_DIR [--jobs N]

CTest runs each test in a process of its own, so a test that depends on
what an earlier test of its program left behind passes there; run whole,
in the program's order, it fails. The programs, their working folders and
environments are those CTest registered (`ctest --show-only=json-v1`).
Prints one line per program and the tail of the output of each that
failed; the exit status is 1 when any program failed.
"""
import argparse
import concurrent.futures
import json
import os
import subprocess
import sys
import time


def programs(build):
    out = subprocess.run(["ctest", "--test-dir", build, "--show-only=json-v1"], check=True,
                         capture_output=True, text=True).stdout
    found = {}
    for t in json.loads(out)["tests"]:
        cmd = t.get("command") or []
        if not any(a.startswith("--gtest_filter=") for a in cmd[1:]):
            continue
        props = {p["name"]: p["value"] for p in t.get("properties", [])}
        env = dict(kv.split("=", 1) for kv in props.get("ENVIRONMENT", []))
        extra = [a for a in cmd[1:] if not a.startswith("--gtest_filter=")]
        found.setdefault(cmd[0], (props.get("WORKING_DIRECTORY", build), env, extra))
    return found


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
    args = ap.parse_args()
    progs = programs(args.build)
    failed = 0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futs = {pool.submit(run, exe, *spec, args.timeout): exe for exe, spec in progs.items()}
        for fut in concurrent.futures.as_completed(futs):
            exe = futs[fut]
            ok, secs, text = fut.result()
            print("%-8s %-50s %7.1f s" % ("passed" if ok else "FAILED", os.path.basename(exe), secs),
                  flush=True)
            if not ok:
                failed += 1
                lines = [l for l in text.splitlines() if "FAILED" in l or "Failure" in l]
                print("\n".join(lines[-40:] or text.splitlines()[-40:]), flush=True)
    print("whole test programs: %d of %d passed" % (len(progs) - failed, len(progs)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
