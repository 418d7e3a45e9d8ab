#!/usr/bin/python3
"""Minimisations from Open Babel starts, XALv33 against psi4 1.3.2.

Usage: optmin_campaign.py XALv33 STARTS.xyz [METHOD ...] [--jobs N] [--work DIR] [--cache FILE]
       optmin_campaign.py --fixture OUT STARTS.xyz [METHOD ...] [--cache FILE]

STARTS.xyz holds the starts as one multi-structure XYZ file (angstrom, the
comment line "<name> <smiles>"), as `obabel -:SMILES --gen3d -oxyz` writes
them (tools/optmin_starts.xyz). METHOD is hf or b3lyp (default both), in
6-31G* with Cartesian d functions. For each start and method:

- psi4: optking from the start, g_convergence gau_verytight, scf_type pk,
  e/d_convergence 1e-10, c1, no_com, no_reorient; B3LYP on a (99, 590)
  Treutler grid (psi4's "b3lyp" is libxc's HYB_GGA_XC_B3LYP, VWN-RPA);
- XALv33: "opti / scf [dft=b3lyp] / forc / jump" from the same start
  with the program's defaults, then one SCF at psi4's minimum (so that the
  difference of the grids is seen apart from the optimisation).

psi4's results are kept in the cache file (JSON) when one is named, and
taken from it on later runs. With --fixture only psi4 runs, and OUT gets
for each start and method (the job cases' references,
optimizer/jobs/tests/data/optmin_psi4.txt):

  case <name> <method> 6-31g*
  natoms <n>  then n lines "<symbol> <x> <y> <z>"   (the start, angstrom)
  energy <psi4's minimum energy>
  steps <optking steps>
  final  then n lines "<symbol> <x> <y> <z>"        (psi4's minimum, bohr)
  end
 Prints one line a case: the exit status, XAL's cycles and minimum, psi4's
steps and minimum, XAL's energy at psi4's minimum, and the differences.
"""
import concurrent.futures
import json
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from make_opt_fixtures import BODY as OPT_BODY  # noqa: E402
from psi4job import psi4_input, run_psi4  # noqa: E402

BOHR = 1.8897259912491984


def body(method):
    """The optimisation and printout of the RHF fixtures, for any method."""
    return OPT_BODY.replace("optimize('scf')", "optimize('%s')" % method)


def read_starts(path):
    lines = open(path).read().splitlines()
    k, out = 0, []
    while k < len(lines):
        if not lines[k].strip():
            k += 1
            continue
        n = int(lines[k])
        name = lines[k + 1].split()[0]
        atoms = []
        for line in lines[k + 2:k + 2 + n]:
            s, x, y, z = line.split()[:4]
            atoms.append((s, float(x), float(y), float(z)))
        out.append((name, atoms))
        k += 2 + n
    return out


def settings(method):
    s = [("basis", "6-31g*"), ("puream", "false"), ("scf_type", "pk"), ("e_convergence", "1e-10"),
         ("d_convergence", "1e-10"), ("g_convergence", "gau_verytight"), ("geom_maxiter", "200")]
    if method != "hf":
        s += [("dft_radial_points", "99"), ("dft_spherical_points", "590")]
    return s


def psi4_min(atoms, method):
    bohr = [(s, x * BOHR, y * BOHR, z * BOHR) for s, x, y, z in atoms]
    name = "scf" if method == "hf" else method
    out, = run_psi4(psi4_input(bohr, settings(method), body(name)),
                    work=os.environ.get("PSI4_TMP"))
    e = float(re.search(r"^FIX energy (\S+)$", out, re.M).group(1))
    steps = int(re.search(r"Optimization is complete!\s*\(in\s+(\d+)\s+steps\)", out).group(1))
    final = [(s, float(x), float(y), float(z))
             for s, x, y, z in re.findall(r"^FIX atom (\S+) (\S+) (\S+) (\S+)$", out, re.M)]
    return e, steps, final


def xal_deck(title, atoms, method, opt, unit="", symm=True):
    geo = "\n".join("%s %.10f %.10f %.10f" % tuple(a) for a in atoms)
    scf = "scf" + ("" if method == "hf" else " dft=" + method)
    body = "opti\n%s\nforc\njump\n" % scf if opt else scf + "\n"
    unit += "" if symm else " symm=0"
    return "%%mem=5\ntitl %s\ngeom=xal%s\n%s\nbasis=6-31g*\n%s" % (title, unit, geo, body)


def run_xal(exe, deck, work):
    with tempfile.TemporaryDirectory(dir=work) as tmp:
        with open(os.path.join(tmp, "job.inp"), "w") as f:
            f.write(deck)
        env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
        p = subprocess.run([exe, "job.inp"], cwd=tmp, env=env, capture_output=True, text=True)
        log = open(os.path.join(tmp, "job.log")).read() if os.path.exists(os.path.join(tmp, "job.log")) else ""
        out = open(os.path.join(tmp, "job.out")).read() if os.path.exists(os.path.join(tmp, "job.out")) else ""
    cycles = re.findall(r"\*\* Cycle +(\d+) +Energy +(\S+)", log)
    final = re.search(r"Energy is:\s+(\S+)", log)
    tot = re.findall(r"Total Energy =\s+(\S+) Eh", out)
    group = re.findall(r"Point Group: (\S+)", out)
    return p.returncode, p.stderr.strip(), cycles, (float(final.group(1)) if final else None), \
        (float(tot[-1]) if tot else None), (group[-1] if group else "-")


def one(exe, name, atoms, method, work, cache):
    rc, err, cycles, exal, _, group = run_xal(exe, xal_deck(name, atoms, method, True), work)
    symm = True
    if rc != 0 and "<GetROT>" in err:
        # The geometry card finds a point group the start does not keep
        # within its threshold: the start without symmetry.
        symm = False
        rc, err, cycles, exal, _, group = run_xal(exe, xal_deck(name, atoms, method, True, symm=False), work)
    key = name + " " + method
    if key not in cache:
        cache[key] = psi4_min(atoms, method)
    e4, steps, final = cache[key]
    _, _, _, _, ex4, _ = run_xal(exe, xal_deck(name, final, method, False, " bohr", symm), work)
    return name, method, rc, err, len(cycles), exal, e4, steps, ex4, group + ("" if symm else " symm=0")


def fixture(out, starts, methods, cachefile):
    cache = json.load(open(cachefile)) if cachefile and os.path.exists(cachefile) else {}
    lines = ["# generated by tools/optmin_campaign.py --fixture with psi4 1.3.2",
             "# optking, g_convergence gau_verytight, scf_type pk, e/d_convergence 1e-10, 6-31G* with"
             " Cartesian d, c1, no_com, no_reorient; B3LYP (libxc HYB_GGA_XC_B3LYP, VWN-RPA) on a"
             " (99, 590) Treutler grid"]
    for name, atoms in read_starts(starts):
        for method in methods:
            key = name + " " + method
            if key not in cache:
                cache[key] = psi4_min(atoms, method)
            e, steps, final = cache[key]
            lines += ["case %s %s 6-31g*" % (name, method), "natoms %d" % len(atoms)]
            lines += ["%s %.6f %.6f %.6f" % tuple(a) for a in atoms]
            lines += ["energy %.12f" % e, "steps %d" % steps, "final"]
            lines += ["%s %.12f %.12f %.12f" % tuple(a) for a in final] + ["end"]
    with open(out, "w") as f:
        f.write("\n".join(lines) + "\n")
    if cachefile:
        with open(cachefile, "w") as c:
            json.dump(cache, c, indent=1)


def main():
    args = sys.argv[1:]
    jobs, work, cachefile = 3, None, None
    if "--cache" in args:
        k = args.index("--cache")
        cachefile = args[k + 1]
        del args[k:k + 2]
    if "--jobs" in args:
        k = args.index("--jobs")
        jobs = int(args[k + 1])
        del args[k:k + 2]
    if "--work" in args:
        k = args.index("--work")
        work = args[k + 1]
        del args[k:k + 2]
    if args[0] == "--fixture":
        fixture(args[1], args[2], args[3:] or ["hf", "b3lyp"], cachefile)
        return
    exe, starts = os.path.abspath(args[0]), args[1]
    methods = args[2:] or ["hf", "b3lyp"]
    cases = [(n, a, m) for n, a in read_starts(starts) for m in methods]
    print("%-18s %-6s %3s %4s %17s %5s %17s %17s %10s %10s  %s" %
          ("molecule", "method", "rc", "cyc", "XAL min", "steps", "psi4 min", "XAL at psi4 min",
           "XAL-psi4", "XAL-own", "group"))
    cache = json.load(open(cachefile)) if cachefile and os.path.exists(cachefile) else {}
    with concurrent.futures.ThreadPoolExecutor(jobs) as pool:
        futs = [pool.submit(one, exe, n, a, m, work, cache) for n, a, m in cases]
        for f in futs:
            name, method, rc, err, ncyc, exal, e4, steps, ex4, group = f.result()
            d4 = exal - e4 if exal is not None else float("nan")
            dx = exal - ex4 if exal is not None and ex4 is not None else float("nan")
            print("%-18s %-6s %3d %4d %17s %5d %17.9f %17s %10.2e %10.2e  %s" %
                  (name, method, rc, ncyc, "%.9f" % exal if exal is not None else "-", steps, e4,
                   "%.9f" % ex4 if ex4 is not None else "-", d4, dx, group), flush=True)
            if err:
                print("    stderr: " + err.replace("\n", "\n    stderr: "), flush=True)
            if cachefile:
                with open(cachefile, "w") as c:
                    json.dump(cache, c, indent=1)


if __name__ == "__main__":
    main()
