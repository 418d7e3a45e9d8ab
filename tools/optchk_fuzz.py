#!/usr/bin/python3
"""Damaged optimizer files: an optimisation continued from a job.optchk or
job.opt that was cut, overwritten or given huge counts and NaNs.

Usage: optchk_fuzz.py XALv33 [--cases N] [--seed S] [--jobs J] [--work DIR]

For each of a few water HF/STO-3G decks (delocalised with a distance
constraint, Cartesian with GDIIS and a fixed atom, z-matrix) a job that
stops at its cycle limit ("optc=2") leaves job.opt and job.optchk. The
same deck then runs again on copies of them, each damaged in one way:

- cut       the checkpoint cut at a random length;
- byte      random bytes of the checkpoint replaced;
- int       a random aligned 4-byte word set to a huge, negative or
            small count (2147483647, -2147483648, 1000000, -1, 0, 99);
- real      a random aligned 8-byte word set to NaN or an infinity;
- opt       a new optimisation whose options come from a file
            ("opti file=extra.opt"): the lines job.opt held, one of them
            replaced by garbage, cut there, or a value changed to a huge,
            negative or unreadable number.

A run passes when it neither crashes (signal, sanitizer report) nor hangs
(60 s), and either stops with a non-zero status and its reason on standard
error (a damaged checkpoint named; job.coord then as the geometry card
wrote it, or holding the checkpoint's geometry of a rerun, never numbers
it cannot read), or ends with status 0 or 2 with an energy in job.log ("Energy
is:", or the cycle-limit box). Prints a line a failure and a summary by
kind, with the statuses of the runs that passed.
"""
import concurrent.futures
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

WATER = "O 0.05 -0.02 0.12\nH 0.03 0.78 -0.47\nH -0.06 -0.75 -0.50\n"
ZMAT = "geom=zmat\no\nh 1 r1\nh 1 r2 2 a\nvariables\nr1 0.98\nr2 1.01\na 103.\n"
DECKS = {
    "deloc": "titl w\ngeom=xal\n" + WATER + "basis=sto-3g\nopti optc=%d\n"
             "$constraint\nstre 1 2 0.97\n$endconstraint\nscf\nforc\njump\n",
    "cart": "titl w\ngeom=xal\n" + WATER + "basis=sto-3g\nopti coor=cart gdii=4 optc=%d\n"
            "$fix\n   3  Z\n$endfix\nscf\nforc\njump\n",
    "zmat": "titl w\n" + ZMAT + "basis=sto-3g\nopti coor=zmat optc=%d\ngeom=zmat\nscf\nforc\njump\n",
}
INTS = [2147483647, -2147483648, 1000000, -1, 0, 99]
REALS = [float("nan"), float("inf"), float("-inf")]


def run(exe, folder, deck, timeout=60):
    with open(os.path.join(folder, "job.inp"), "w") as f:
        f.write(deck)
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1",
               ASAN_OPTIONS="detect_leaks=0:abort_on_error=0", UBSAN_OPTIONS="print_stacktrace=1")
    try:
        p = subprocess.run([exe, "job.inp"], cwd=folder, env=env, capture_output=True, text=True, errors="replace",
                           timeout=timeout)
        return p.returncode, p.stderr
    except subprocess.TimeoutExpired:
        return None, ""


def read(folder, name):
    path = os.path.join(folder, name)
    return open(path, "rb").read() if os.path.exists(path) else None


def damage(kind, rng, chk, opt):
    """The damaged checkpoint and options file, and which one was damaged."""
    if kind == "cut":
        return chk[:rng.randrange(len(chk))], opt, "job.optchk"
    if kind == "byte":
        b = bytearray(chk)
        for _ in range(rng.randint(1, 8)):
            b[rng.randrange(len(b))] = rng.randrange(256)
        return bytes(b), opt, "job.optchk"
    if kind == "int":
        b = bytearray(chk)
        at = 4 * rng.randrange(len(b) // 4)
        b[at:at + 4] = struct.pack("<i", rng.choice(INTS))
        return bytes(b), opt, "job.optchk"
    if kind == "real":
        b = bytearray(chk)
        at = 4 * rng.randrange((len(b) - 8) // 4)
        b[at:at + 8] = struct.pack("<d", rng.choice(REALS))
        return bytes(b), opt, "job.optchk"
    lines = [l for l in opt.decode(errors="replace").split("\n") if l not in ("$optimize", "$end", "")]
    k = rng.randrange(len(lines))
    how = rng.randrange(3)
    if how == 0:
        lines[k] = "".join(chr(rng.randrange(32, 127)) for _ in range(rng.randrange(1, 40)))
    elif how == 1:
        lines = lines[:k]
    else:
        lines[k] = re.sub(r"-?\d+(\.\d*)?", lambda m: rng.choice(["99999999999", "-1", "1e300", "nan", "0"]),
                          lines[k], count=1)
    return None, "\n".join(lines).encode(), "extra.opt"


def one(exe, name, chk, opt, start_coord, kind, seed, work):
    rng = random.Random(seed)
    chk2, opt2, damaged = damage(kind, rng, chk, opt)
    with tempfile.TemporaryDirectory(dir=work) as tmp:
        deck = DECKS[name] % 2
        if chk2 is None:
            open(os.path.join(tmp, "extra.opt"), "wb").write(opt2)
            card = re.search(r"^opti.*$", deck, re.M).group(0)
            sections = re.search(r"^opti.*\n((\$.*\n)*)", deck, re.M).group(1)
            deck = deck.replace(card + "\n" + sections, "opti file=extra.opt\n")
        else:
            open(os.path.join(tmp, "job.optchk"), "wb").write(chk2)
            open(os.path.join(tmp, "job.opt"), "wb").write(opt2)
        rc, err = run(exe, tmp, deck)
        log = (read(tmp, "job.log") or b"").decode(errors="replace")
        coord = read(tmp, "job.coord")
    what = "%s %s seed %d" % (name, kind, seed)
    if rc is None:
        return what, "hang"
    if rc < 0 or rc >= 128 or "runtime error" in err or "AddressSanitizer" in err:
        return what, "crash rc %d: %s" % (rc, err.strip()[-300:])
    if rc in (0, 2):
        if not re.search(r"Energy is:|MAXIMUM OPTIMIZATION CYCLES REACHED", log):
            return what, "status %d without a result" % rc
        return what + " rc %d" % rc, None
    # The options readers stop with their own messages; a damaged
    # checkpoint must be named.
    if "XAL Fatal Error" not in err and "***ERROR***" not in err:
        return what, "status %d without a reason on standard error" % rc
    if damaged == "job.optchk" and damaged not in err:
        return what, "status %d not naming job.optchk: %s" % (rc, err.strip()[-300:])
    # A checkpoint refused on its first pass leaves the geometry card's
    # job.coord; one whose geometry a first pass wrote again (a rerun of a
    # stopped job) stops later: job.coord then holds that geometry.
    text = (coord or b"").decode(errors="replace")
    if damaged == "job.optchk" and coord is not None and coord != start_coord and \
            re.search(r"nan|inf|\*\*\*", text, re.I):
        return what, "status %d, job.coord damaged" % rc
    if coord != start_coord:
        return what + " rc %d rerun" % rc, None
    return what + " rc %d" % rc, None


def main():
    args = sys.argv[1:]
    opts = {"--cases": "60", "--seed": "1", "--jobs": "3", "--work": None}
    for k in list(opts):
        if k in args:
            i = args.index(k)
            opts[k] = args[i + 1]
            del args[i:i + 2]
    exe = os.path.abspath(args[0])
    ncase, seed0, jobs, work = int(opts["--cases"]), int(opts["--seed"]), int(opts["--jobs"]), opts["--work"]
    kinds = ["cut", "byte", "int", "real", "opt"]
    futs, summary, status = [], {}, {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        for name in DECKS:
            with tempfile.TemporaryDirectory(dir=work) as tmp:
                rc, err = run(exe, tmp, DECKS[name] % 2, timeout=300)
                if rc != 2:
                    sys.exit("%s: the stopped job ended with %s\n%s" % (name, rc, err))
                chk, opt = read(tmp, "job.optchk"), read(tmp, "job.opt")
                # The geometry card's job.coord: the deck's start.
                os.remove(os.path.join(tmp, "job.optchk"))
                os.remove(os.path.join(tmp, "job.opt"))
                run(exe, tmp, DECKS[name].split("opti")[0] + "stop\n")
                start_coord = read(tmp, "job.coord")
            for kind in kinds:
                for k in range(ncase):
                    futs.append(pool.submit(one, exe, name, chk, opt, start_coord, kind,
                                            seed0 + 1000 * kinds.index(kind) + k, work))
        for f in futs:
            what, fault = f.result()
            key = " ".join(what.split()[:2])
            if fault is None:
                rc = what.split()[-1]
                status[key + " " + rc] = status.get(key + " " + rc, 0) + 1
            ok, bad = summary.get(key, (0, 0))
            summary[key] = (ok + (fault is None), bad + (fault is not None))
            if fault:
                print("FAIL %s: %s" % (what, fault), flush=True)
    for key, (ok, bad) in sorted(summary.items()):
        rcs = ", ".join("status %s: %d" % (k.split()[-1], n) for k, n in sorted(status.items())
                        if k.startswith(key + " "))
        print("%-12s %4d passed %4d failed  (%s)" % (key, ok, bad, rcs))


if __name__ == "__main__":
    main()
