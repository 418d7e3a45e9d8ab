#!/usr/bin/python3
"""Runs a fixed set of SCF job decks and compares two sets of runs.

    tools/scf_compare.py run  --exe build/XALv33 --out DIR [--jobs N] [--all-cases]
                              [--only NAME...]
    tools/scf_compare.py diff DIR_A DIR_B

`run` writes, per deck, the masked output, log and standard streams, the
.control file, the exit status and the bytes of every other file the job
left beside the deck (MO files, gradients, ...) into DIR/<deck>/. `diff`
compares two such folders file by file and prints every difference; its
exit status is 0 when the runs are identical. Masked: dates, clock times,
the host and folder names (and the blanks that pad a line holding one),
the decimals of every line that reports CPU or elapsed time (the
iteration lines' last two columns included, and the local MP2's step
times), the driver's step-timing block (printed only for a
step longer than 0.03 minutes) and the random part of scratch file names.

The decks cover both SCF drivers (Hartree-Fock and Kohn-Sham, closed and
open shell), their card options, stored integrals, the field, the penalty,
localisation, restarts, the iteration limit, a following FORCE card, and
every deck of tests/jobs that holds an "scf" card (with --all-cases every
deck of tests/jobs, with its case's files, arguments and environment, and
the decks of tools/jobdecks). The jobs run with an empty XAL_ROOT, so two
programs in different folders find the same (internal) basis sets.
"""
import argparse
import concurrent.futures
import filecmp
import os
import re
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from psi4job import MOLECULES  # noqa: E402

SRC = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MOLS = dict(MOLECULES)
MOLS["o2"] = (3, [("O", 0.0, 0.0, -1.14095), ("O", 0.0, 0.0, 1.14095)])

# A second outer s shell on each hydrogen: a nearly singular overlap.
NEAR_S = "for       h\ns         0.1615"


def deck(mol, basis, scf="", geom="", mem="", after_basis="", after_scf="", runs=1):
    mult, atoms = MOLS[mol]
    g = geom
    if mult != 1 and "mult=" not in g and "uhfs" not in after_basis:
        g += " mult=%d" % mult
    lines = []
    if mem:
        lines.append(mem)
    lines += ["titl " + mol, "geom=xal bohr noor" + g]
    lines += ["%s %.10f %.10f %.10f" % a for a in atoms]
    lines.append("basis=" + basis)
    if after_basis:
        lines.append(after_basis)
    lines.append("scf thre=8" + scf)
    if after_scf:
        lines.append(after_scf)
    lines.append("stop")
    return {"deck": "\n".join(lines) + "\n", "runs": runs}


B3 = " dft=b3lyp"
DECKS = {
    # closed shell, Hartree-Fock
    "rhf_water_sto": deck("water", "sto-3g"),
    "rhf_water_631gs": deck("water", "6-31g*"),
    "rhf_ammonia_631gss": deck("ammonia", "6-31g**"),
    "rhf_methane_631gs": deck("methane", "6-31g*"),
    "rhf_water_nosym": deck("water", "6-31g**", geom=" symm=0"),
    "rhf_pseu_aufb_lvsh": deck("water", "6-31g*", " pseu=0.01 aufb=2 lvsh=0.5"),
    "rhf_gapm_nodd": deck("ammonia", "6-31g*", " gapm=0.8 nodd=3 lvsh=0.4 diis=0.05"),
    "rhf_restart": deck("ammonia", "6-31g*", runs=2),
    "rhf_restart_lvsh": deck("water", "6-31g*", " lvsh=0.3", runs=2),
    "rhf_core": deck("water", "6-31g*", mem="%mem=8 core=3"),
    "rhf_disk": deck("ammonia", "6-31g*", mem="%mem=8 disk=200", after_basis="inte thre=9"),
    "rhf_iter1_forc": deck("water", "sto-3g", " iter=1", after_scf="forc"),
    "rhf_iter3": deck("water", "6-31g*", " iter=3 thre=5"),
    "rhf_forc": deck("water", "6-31g*", after_scf="forc"),
    "rhf_prin4": deck("water", "sto-3g", " prin=4 virt=2"),
    "rhf_field": deck("water", "6-31g*", geom=" fiel=(0.0,0.001,0.001)"),
    "rhf_penalty": deck("water", "6-31g* next", " prin=1", after_basis=NEAR_S),
    "rhf_penalty_sthr4": deck("water", "6-31g* next", " sthr=4", after_basis=NEAR_S),
    "rhf_loca_boys": deck("water", "6-31g*", " loca=boys"),
    "rhf_loca_pipek": deck("water", "6-31g*", " loca=pipek core=-30 prin=1"),
    # closed shell, Kohn-Sham
    "rks_water_b3lyp": deck("water", "6-31g*", B3),
    "rks_water_blyp_prin2": deck("water", "6-31g*", " dft=blyp prin=2 grid=1.0"),
    "rks_water_svwn_fine": deck("water", "6-31g*", " dft=svwn lrad=60 lang=5"),
    "rks_water_semi": deck("water", "6-31g*", B3 + " semi"),
    "rks_water_fact": deck("methane", "6-31g*", " dftp=pbe fact=2"),
    "rks_ammonia_core": deck("ammonia", "6-31g*", B3, mem="%mem=8 core=3"),
    "rks_water_nosym": deck("water", "6-31g*", B3, geom=" symm=0"),
    "rks_user": deck("water", "sto-3g", " dft=user", after_scf="$user ax=1.0 xs=0.0"),
    "rks_restart": deck("water", "6-31g*", " dft=blyp", runs=2),
    # open shell, Hartree-Fock
    "uhf_oh": deck("oh", "6-31g*"),
    "uhf_ch2": deck("ch2", "6-31g*"),
    "uhf_o2": deck("o2", "6-31g*"),
    "uhf_singlet": deck("water", "6-31g*", after_basis="guess=huckel uhfs"),
    "uhf_anne": deck("ch2", "6-31g*", " anne=0.05 lvsh=0.5"),
    "uhf_anne_aufb": deck("ch2", "6-31g*", " anne=0.02 aufb=3"),
    "uhf_pseu_aufb": deck("oh", "6-31g*", " pseu=0.01 aufb=2"),
    "uhf_limit": deck("o2", "6-31g*", " iter=4"),
    # converged once, then the limit: an integral threshold of the deck's own
    # too loose for the SCF threshold
    "uhf_once_limit": deck("oh", "6-31g*", " thre=9.3 iter=20", after_basis="inte thre=10",
                           after_scf="forc"),
    "uhf_free": deck("oh", "6-31g*", " thre=9.3 iter=60", after_basis="inte thre=10"),
    "uhf_restart": deck("oh", "6-31g*", runs=2),
    "uhf_core": deck("oh", "6-31g*", mem="%mem=8 core=3"),
    "uhf_disk": deck("ch2", "6-31g*", mem="%mem=8 disk=200"),
    "uhf_field": deck("ch2", "6-31g*", geom=" fiel=(0.0,0.0,0.001)"),
    "uhf_prin4": deck("oh", "sto-3g", " prin=4"),
    "uhf_gapm_nodd": deck("ch2", "6-31g*", " gapm=0.9 nodd=4 lvsh=0.3 sthr=7"),
    "uhf_forc": deck("ch2", "6-31g*", after_scf="forc"),
    "uhf_loca": deck("ch2", "6-31g*", " loca=boys"),
    "uhf_penalty": deck("water", "6-31g* next", " prin=1", after_basis=NEAR_S + "\nguess=huckel uhfs"),
    # open shell, Kohn-Sham
    "uks_ch2_b3lyp": deck("ch2", "6-31g*", B3),
    "uks_oh_semi": deck("oh", "6-31g*", B3 + " semi"),
    "uks_oh_prin2": deck("oh", "6-31g*", " dft=blyp prin=2 fact=1.5"),
    "uks_ch2_disk": deck("ch2", "6-31g*", B3, mem="%mem=8 disk=200"),
    "uks_singlet": deck("water", "6-31g*", " dft=svwn", after_basis="guess=huckel uhfs"),
}


def job_case_decks(every=False):
    """The tests/jobs cases whose deck holds an "scf" card (every case, and
    the decks of tools/jobdecks). A case runs its own deck or the one its
    expect.txt "deck" line names, with the case's plain files and its
    "args" and "env" lines ("env -NAME" unsets NAME; $SRC and $RUN are the
    source tree and the run folder)."""
    root = os.path.join(SRC, "tests", "jobs")
    out = {}
    for name in sorted(os.listdir(root)):
        case = os.path.join(root, name)
        expect = os.path.join(case, "expect.txt")
        if not os.path.isfile(expect):
            continue
        inp = os.path.join(case, name + ".inp")
        args, env = [], {}
        with open(expect, encoding="utf-8", errors="replace") as e:
            for line in e:
                w = line.split(None, 1)
                if len(w) != 2:
                    continue
                if w[0] == "deck":
                    inp = w[1].strip().replace("$SRC", SRC)
                elif w[0] == "args":
                    args += w[1].split()
                elif w[0] == "env":
                    v = w[1].strip()
                    if v.startswith("-"):
                        env[v[1:]] = None
                    else:
                        k, _, val = v.partition("=")
                        env[k] = val
        if not os.path.isfile(inp):
            continue
        with open(inp) as f:
            text = f.read()
        if every or re.search(r"(?im)^\s*scf\b", text):
            files = [os.path.join(case, f) for f in sorted(os.listdir(case))
                     if os.path.isfile(os.path.join(case, f)) and f != "expect.txt"]
            out["job_" + name] = {"job": name, "deck": text, "files": files, "args": args,
                                  "env": env}
    if every:
        extra = os.path.join(SRC, "tools", "jobdecks")
        for f in sorted(os.listdir(extra)):
            if f.endswith(".inp"):
                with open(os.path.join(extra, f)) as d:
                    out["deck_" + f[:-4]] = {"job": f[:-4], "deck": d.read()}
    return out


MASKS = [
    (re.compile(r"(Mon|Tue|Wed|Thu|Fri|Sat|Sun) (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) "
                r"[ \d]\d +[ \d]?\d:[ \d]\d:[ \d]\d \d{4}"), "<DATE>"),
    (re.compile(r"\b\d\d?:\d\d:\d\d\b"), "<TIME>"),
]
TIME_WORDS = re.compile(r"(?i)cpu|elapsed|time|timing|min\b|minutes|1-el=|2-el=|diis=|misc=|ftc=|cosmo=")
# the MP2 gradient's CPHF table: iteration, change, elapsed time, threshold
MP2_CPHF_LINE = re.compile(r"^( +\d+ +\d+\.\d{8} +)\d+\.\d{3}( +\d\.\d\dE[-+]\d\d)$")
ITER_LINE = re.compile(r"^( *\d+ +-?\d+\.\d{9} +\S+ \S+ *\S+ \S+)( +\d+\.\d\d){2}( [DP])$")
# the local MP2's step times, and the count-and-time line after "Diagonal pairs:"
LMP2_TIMES = re.compile(r"^ (symmetry setup|sorting|Plist:|SYM2|mktab|Projection:|weak startup|"
                        r"matrix multiplications) ")
TIME_NUMBER = re.compile(r"\d+\.\d+(E[-+]?\d+)?")
SCRATCH_ID = re.compile(r"-[0-9a-f]{16}\.")
# a run's own scratch folder (mkdtemp's six characters)
RUN_FOLDER = re.compile(r"(xal_run_[^/ ]*\.)[A-Za-z0-9]{6}/")


def mask(text, run_dir, exe):
    out = []
    after_diagonal = False
    for line in text.splitlines():
        timed, after_diagonal = after_diagonal, line == " Diagonal pairs:"
        for rx, rep in MASKS:
            line = rx.sub(rep, line)
        before = line
        line = line.replace(run_dir, "<RUN>").replace(exe, "<EXE>")
        line = RUN_FOLDER.sub(r"\1<ID>/", SCRATCH_ID.sub("-<ID>.", line))
        if line != before:
            # a padded message line: its blanks follow the length of the path
            line = line.rstrip()
        line = line.replace(os.uname().nodename, "<HOST>")
        m = ITER_LINE.match(line)
        c = MP2_CPHF_LINE.match(line)
        if m:
            line = m.group(1) + " <T> <T>" + m.group(3)
        elif c:
            line = c.group(1) + "<T>" + c.group(2)
        elif timed or TIME_WORDS.search(line) or LMP2_TIMES.match(line):
            line = TIME_NUMBER.sub("<T>", line)
        out.append(line)
    # The driver's step-timing block appears only for steps longer than
    # 0.03 minutes: a matter of the machine's load, dropped whole.
    k = 0
    while k < len(out):
        if out[k].startswith("Program step = ") and 2 <= k <= len(out) - 3:
            del out[k - 2:k + 3]
            k -= 2
        else:
            k += 1
    return "\n".join(out) + "\n"


def run_one(exe, name, spec, out_root):
    run_dir = os.path.join(out_root, "_run", name)
    shutil.rmtree(run_dir, ignore_errors=True)
    os.makedirs(os.path.join(run_dir, "scratch"))
    os.chmod(os.path.join(run_dir, "scratch"), 0o700)
    job = spec.get("job", "job")
    for p in spec.get("files", []):
        shutil.copy(p, run_dir)
    with open(os.path.join(run_dir, job + ".inp"), "w") as f:
        f.write(spec["deck"])
    runs = spec.get("runs", 1)
    env = {k: v for k, v in os.environ.items() if not k.startswith("XAL_")}
    os.makedirs(os.path.join(run_dir, "root"))
    env.update(XAL_SCRDIR=os.path.join(run_dir, "scratch") + "/", XAL_SEED="12345",
               COMPUTERNAME="xalhost", TMPDIR=run_dir, XAL_ROOT=os.path.join(run_dir, "root"),
               OMP_NUM_THREADS="1", OPENBLAS_NUM_THREADS="1")
    for k, v in spec.get("env", {}).items():
        if v is None:
            env.pop(k, None)
        else:
            env[k] = v.replace("$RUN", run_dir).replace("$SRC", SRC)
    dest = os.path.join(out_root, name)
    shutil.rmtree(dest, ignore_errors=True)
    os.makedirs(dest)
    for k in range(1, runs + 1):
        p = subprocess.run([exe, job + ".inp"] + spec.get("args", []), cwd=run_dir, env=env,
                           stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, errors="replace")
        tag = "" if runs == 1 else ".run%d" % k
        streams = {"stdout": p.stdout, "stderr": p.stderr, "status": "%d\n" % p.returncode}
        for ext in ("out", "log", "err", "control"):
            path = os.path.join(run_dir, job + "." + ext)
            if os.path.exists(path):
                with open(path, errors="replace") as f:
                    streams[ext] = f.read()
        for key, text in streams.items():
            with open(os.path.join(dest, key + tag), "w") as f:
                f.write(mask(text, run_dir, exe))
    for f in sorted(os.listdir(run_dir)):
        p = os.path.join(run_dir, f)
        if os.path.isfile(p) and f.split(".")[-1] not in ("inp", "out", "log", "err", "control"):
            shutil.copy(p, os.path.join(dest, "file." + f))
    left = sorted(os.listdir(os.path.join(run_dir, "scratch")))
    with open(os.path.join(dest, "scratch_left"), "w") as f:
        f.write("\n".join(SCRATCH_ID.sub("-<ID>.", n) for n in left) + "\n")
    shutil.rmtree(run_dir)


def cmd_run(args):
    exe = os.path.abspath(args.exe)
    decks = dict(DECKS)
    decks.update(job_case_decks(args.all_cases))
    names = args.only or sorted(decks)
    os.makedirs(args.out, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = {pool.submit(run_one, exe, n, decks[n], os.path.abspath(args.out)): n for n in names}
        for fut in concurrent.futures.as_completed(futures):
            fut.result()
            print(futures[fut], flush=True)
    shutil.rmtree(os.path.join(args.out, "_run"), ignore_errors=True)
    return 0


def cmd_diff(args):
    bad = 0
    a, b = args.a, args.b
    for name in sorted(set(os.listdir(a)) | set(os.listdir(b))):
        da, db = os.path.join(a, name), os.path.join(b, name)
        if not (os.path.isdir(da) and os.path.isdir(db)):
            print("only in one set:", name)
            bad += 1
            continue
        for f in sorted(set(os.listdir(da)) | set(os.listdir(db))):
            if args.ignore and re.search(args.ignore, f):
                continue
            fa, fb = os.path.join(da, f), os.path.join(db, f)
            if not (os.path.exists(fa) and os.path.exists(fb)):
                print("%s: %s only in one set" % (name, f))
                bad += 1
            elif not filecmp.cmp(fa, fb, shallow=False):
                print("%s: %s differs" % (name, f))
                bad += 1
                if not f.startswith("file."):
                    subprocess.run(["diff", fa, fb])
    print("identical" if bad == 0 else "%d differences" % bad)
    return 0 if bad == 0 else 1


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    sub = ap.add_subparsers(dest="cmd", required=True)
    r = sub.add_parser("run")
    r.add_argument("--exe", required=True)
    r.add_argument("--out", required=True)
    r.add_argument("--only", nargs="*")
    r.add_argument("--jobs", type=int, default=4)
    r.add_argument("--all-cases", action="store_true",
                   help="every tests/jobs deck, not only those with an scf card, and tools/jobdecks")
    d = sub.add_parser("diff")
    d.add_argument("a")
    d.add_argument("b")
    d.add_argument("--ignore", help="regex of file names to skip")
    args = ap.parse_args()
    return cmd_run(args) if args.cmd == "run" else cmd_diff(args)


if __name__ == "__main__":
    sys.exit(main())
