#!/usr/bin/python3
"""Runs the job decks with one XALv33 and compares two such runs.

    tools/compare_jobs.py run EXE OUTDIR     every deck into OUTDIR/<name>/
    tools/compare_jobs.py diff DIR1 DIR2     the files of two runs, times masked

Decks: every case of tests/jobs (its own deck or the one its "deck" line
names, with the case's plain files, its "args" and "env" lines) and
tools/jobdecks/*.inp. Each job runs in a fresh folder with the job runner's
surroundings (an empty root, scratch and temporary folders in the run
folder, seed 12345, host xalhost).
The exit status and the standard streams are kept beside the job's files.

"diff" compares every file of both runs: text files line by line after
masking dates, clock times, folders and the numbers on lines that speak of
time; other files byte for byte. Exit status 0 when all are equal.
"""
import os
import re
import shutil
import subprocess
import sys

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def decks():
    """(name, deck path, extra files, args, env) of every deck."""
    out = []
    jobs = os.path.join(SRC, "tests", "jobs")
    for name in sorted(os.listdir(jobs)):
        case = os.path.join(jobs, name)
        expect = os.path.join(case, "expect.txt")
        if not os.path.isfile(expect):
            continue
        deck = os.path.join(case, name + ".inp")
        files = [os.path.join(case, f) for f in sorted(os.listdir(case))
                 if os.path.isfile(os.path.join(case, f)) and f != "expect.txt"]
        args, env = [], {}
        with open(expect, encoding="utf-8", errors="replace") as e:
            for line in e:
                w = line.split(None, 1)
                if len(w) == 2 and w[0] == "deck":
                    deck = w[1].strip().replace("$SRC", SRC)
                elif len(w) == 2 and w[0] == "args":
                    args += w[1].split()
                elif len(w) == 2 and w[0] == "env":
                    v = w[1].strip()
                    if v.startswith("-"):
                        env[v[1:]] = None
                    else:
                        k, _, val = v.partition("=")
                        env[k] = val
        if os.path.isfile(deck):
            out.append((name, deck, files, args, env))
    extra = os.path.join(SRC, "tools", "jobdecks")
    for f in sorted(os.listdir(extra)):
        if f.endswith(".inp"):
            out.append((f[:-4], os.path.join(extra, f), [], [], {}))
    return out


def run(exe, outdir):
    exe = os.path.abspath(exe)
    for name, deck, files, args, env in decks():
        run_dir = os.path.join(os.path.abspath(outdir), name)
        shutil.rmtree(run_dir, ignore_errors=True)
        for d in ("scratch", "root", "tmp"):
            os.makedirs(os.path.join(run_dir, d))
        os.chmod(os.path.join(run_dir, "scratch"), 0o700)
        for f in files:
            shutil.copy(f, run_dir)
        shutil.copy(deck, os.path.join(run_dir, name + ".inp"))
        e = {k: v for k, v in os.environ.items() if not k.startswith("XAL_")}
        e.update({"XAL_ROOT": os.path.join(run_dir, "root"),
                  "XAL_SCRDIR": os.path.join(run_dir, "scratch") + "/",
                  "XAL_SEED": "12345", "COMPUTERNAME": "xalhost",
                  "TMPDIR": os.path.join(run_dir, "tmp"),
                  "OMP_NUM_THREADS": "1", "OPENBLAS_NUM_THREADS": "1"})
        for k, v in env.items():
            v = None if v is None else v.replace("$RUN", run_dir).replace("$SRC", SRC)
            if v is None:
                e.pop(k, None)
            else:
                e[k] = v
        with open(os.path.join(run_dir, "stdout.txt"), "wb") as so, \
             open(os.path.join(run_dir, "stderr.txt"), "wb") as se:
            r = subprocess.run([exe, name + ".inp"] + args, cwd=run_dir, env=e,
                               stdin=subprocess.DEVNULL, stdout=so, stderr=se, timeout=1200)
        with open(os.path.join(run_dir, "status.txt"), "w") as s:
            s.write(str(r.returncode) + "\n")
        print(f"{name}: exit {r.returncode}")


TIME_WORDS = re.compile(r"cpu|elapsed|time|timie|sec\b|secs|min\b|wall", re.I)
# The SCF's timing block (" 1-el=  ... total=") and the two time columns of
# an iteration line.
TIME_BLOCK = re.compile(r"^ (1-el|ftc|diis|cosmo|misc)=")
ITER_LINE = re.compile(r"^(\s*\d+\s+-?\d+\.\d{9}\s.*\S)\s+\d+\.\d\d\s+\d+\.\d\d(\s+\S+)?$")
MASKS = [
    (re.compile(r"Executable : .*"), "Executable : <EXE>"),
    (re.compile(r"(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)"
                r" [ \d]\d [ \d]\d:[ \d]\d:[ \d]\d \d{4}"), "<DATE>"),
    (re.compile(r"[ \d]\d:[ \d]\d:[ \d]\d"), "<TIME>"),
    (re.compile(r"\d{4}-\d\d-\d\d"), "<DAY>"),
]


def masked(text, run_dir):
    lines = []
    for line in text.replace(run_dir, "<RUN>").splitlines():
        for rx, rep in MASKS:
            line = rx.sub(rep, line)
        if TIME_WORDS.search(line) or TIME_BLOCK.search(line):
            line = re.sub(r"\d+\.\d*|\.\d+|\d+", "<T>", line)
        line = ITER_LINE.sub(r"\1 <T> <T>\2", line)
        lines.append(line.rstrip())
    return lines


def read(path):
    with open(path, "rb") as f:
        return f.read()


def diff(d1, d2):
    d1, d2 = os.path.abspath(d1), os.path.abspath(d2)
    bad = 0
    names = sorted(set(os.listdir(d1)) | set(os.listdir(d2)))
    for name in names:
        r1, r2 = os.path.join(d1, name), os.path.join(d2, name)
        files = set()
        for top in (r1, r2):
            for base, _, fs in os.walk(top):
                files |= {os.path.relpath(os.path.join(base, f), top) for f in fs}
        for rel in sorted(files):
            p1, p2 = os.path.join(r1, rel), os.path.join(r2, rel)
            if not (os.path.isfile(p1) and os.path.isfile(p2)):
                print(f"{name}/{rel}: only in one run")
                bad += 1
                continue
            a, b = read(p1), read(p2)
            if a == b:
                continue
            if b"\0" in a or b"\0" in b:
                print(f"{name}/{rel}: binary files differ")
                bad += 1
                continue
            la = masked(a.decode("latin-1"), r1)
            lb = masked(b.decode("latin-1"), r2)
            if la != lb:
                bad += 1
                print(f"{name}/{rel}: differs")
                shown = 0
                for i, (x, y) in enumerate(zip(la, lb)):
                    if x != y and shown < 5:
                        print(f"  line {i + 1}:\n    < {x}\n    > {y}")
                        shown += 1
                if len(la) != len(lb):
                    print(f"  {len(la)} against {len(lb)} lines")
    print("identical" if bad == 0 else f"{bad} files differ")
    return 0 if bad == 0 else 1


def main():
    if len(sys.argv) == 4 and sys.argv[1] == "run":
        run(sys.argv[2], sys.argv[3])
        return 0
    if len(sys.argv) == 4 and sys.argv[1] == "diff":
        return diff(sys.argv[2], sys.argv[3])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main())
