/*
 * Builds the panel text for one of three cases, in this order of precedence: a picked NICS point,
 * picked bonds, or the atoms with a status line for the energy or property on show. info_text
 * works out the formula, then hands one string to the builder for the case, which appends to it
 * through add. Selection slots are read from the first on, and the first invalid one ends the
 * table. Bond mode needs a writable model, because its angles are measured on atom slots filled
 * from the picked bonds.
 */
#include "viewer/calc/infopanel.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <span>

#include "viewer/calc/geometry.h"
#include "viewer/core/bonds.h"
#include "viewer/core/elements.h"
#include "viewer/core/jobfiles.h"

namespace orvane {

namespace {

// The attribute lets the compiler check the arguments against the format. vsnprintf returns the
// length the full text would have had, so a result of 600 is cut to the 511 characters the buffer
// holds; an error (negative) appends nothing.
[[gnu::format(printf, 2, 3)]] void add(std::string& s, const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  if (n > 0) s.append(buf, std::size_t(n) < sizeof buf ? std::size_t(n) : sizeof buf - 1);
}

// The index is not checked here; atom_tag and atom_text test it first. The cast to unsigned char
// is needed because toupper is undefined for negative char values.
std::string element_name(const Model& m, int atom) {
  std::string n = config_name(m.atom_types[std::size_t(atom)]);
  if (!n.empty()) n[0] = char(std::toupper(static_cast<unsigned char>(n[0])));
  return n;
}

// Element name plus the 1-based number, so index 0 ends in 1. An index outside the molecule gives
// "?" instead of reading past atom_types.
std::string atom_tag(const Model& m, int atom) {
  if (atom < 0 || atom >= m.n_atoms) return "?";
  return element_name(m, atom) + std::to_string(atom + 1);
}

// Energy of orbital sel in the set of the orbital kind and spin on show.
double orbital_energy(const PropBlock& p, const DispBlock& d, int sel) {
  // Kind 0 takes set 0 or 1 and kind 1 takes set 2 or 3, the second of each pair when orb_type is
  // not 0; any other kind keeps set 4. Kind 1 with type 1 thus reads set 3.
  int set = 4;
  if (d.orb_kind == 0) set = d.orb_type == 0 ? 0 : 1;
  else if (d.orb_kind == 1) set = d.orb_type == 0 ? 2 : 3;
  const Buffer<float>& e = p.mo_energies[std::size_t(set)];
  // An orbital beyond the energies stored for this set shows 0.0.
  return std::size_t(sel) < e.size() ? e[std::size_t(sel)] : 0.0;
}

// Every path ends with a line break, also without a property or display block: atom_text puts this
// text at the end of its heading line, and the first atom row has to start on a new one.
void status_text(std::string& s, const Model& m) {
  const PropBlock* p = m.props.get();
  const DispBlock* d = p ? p->disp.get() : nullptr;
  if (!p || !d) {
    s += "\n";
    return;
  }
  // -1 means that no orbital or density is chosen. A history counts only when its current step is
  // valid; otherwise control falls on to the dipole, the long axis and at last the final energy.
  // Steps are stored from 0 and shown from 1.
  if (d->orb_sel == -1) {
    if (d->displayed_set == 2 && p->scan_cur >= 0 && p->scan_cur < int(p->scan_geoms_read))
      add(s, "Energy=%lf Eh (Potential Scan step # %d)\n", p->scan_energy[std::size_t(p->scan_cur)],
          p->scan_cur + 1);
    else if (d->displayed_set == 1 && p->path_cur >= 0 && p->path_cur < int(p->path_geoms_read))
      add(s, "Energy=%lf Eh (Reaction Path step # %d)\n", p->path_energy[std::size_t(p->path_cur)],
          p->path_cur + 1);
    else if (d->displayed_set == 0 && p->opt_cur >= 0 && p->opt_cur < p->opt_geoms_read)
      add(s, "Energy=%lf Eh (Geometry Optimziation step # %d)\n",
          p->opt_energy[std::size_t(p->opt_cur)], p->opt_cur + 1);
    else if (d->show_dipole)
      add(s, "Dip. Mom.: [%7.4lf, %7.4lf, %7.4lf] Len = %7.4lf Debyes\n", p->dipole[0],
          p->dipole[1], p->dipole[2], p->dipole[3]);
    else if (d->show_long_axis)
      add(s, "Mol. Long Axis.: [%7.4lf, %7.4lf, %7.4lf] \n", p->long_axis[0], p->long_axis[1],
          p->long_axis[2]);
    else {
      // The line break comes last because the remark in brackets is optional. With both flags set
      // it reads " (optimization not converged, job not finished)"; the comma appears only then.
      if (p->has_final_energy)
        add(s, "Final Energy=%lf Eh", p->final_energy);
      else
        s += "Final Energy: none";
      // an energy the job did not end with as a result
      if (p->opt_unconverged || p->job_unfinished)
        add(s, " (%s%s%s)", p->opt_unconverged ? "optimization not converged" : "",
            p->opt_unconverged && p->job_unfinished ? ", " : "",
            p->job_unfinished ? "job not finished" : "");
      s += "\n";
    }
  } else if (d->orb_sel == -2) {
    s += "Electron Density\n";
  } else if (d->orb_sel == -3) {
    s += "Spin Density\n";
  } else if (d->orb_sel >= 0) {
    add(s, "Orbital #%d Energy=%lf\n", d->orb_sel + 1, orbital_energy(*p, *d, d->orb_sel));
  } else {
    // Selections below -3 have no text, but the line still has to end.
    s += "\n";
  }
}

// Needs m.props, which info_text tests before the call.
void nics_text(std::string& s, const Model& m) {
  const PropBlock& p = *m.props;
  // sel_nics counts on after the atoms and bonds: with 12 atoms and 12 bonds, 25 is point index 1,
  // shown as 2. An index out of range leaves the heading alone.
  const int k = m.sel_nics - m.n_atoms - m.n_bonds;
  add(s, "NICS POINT      X         Y         Z      [%d NICS points]\n", p.n_nics);
  if (k < 0 || k >= p.n_nics) return;
  const double* q = p.nics_points[k];
  add(s, " %3d        %8.4lf  %8.4lf  %8.4lf\tAverage= %8.4lf ppm\n", k + 1, q[0], q[1], q[2],
      q[3]);
}

// One row for each of up to three picked bonds. A row ends with the measure that the picks allow:
// the angle on the first when a second bond is picked, the torsion on the second when a third is,
// the out-of-plane bend on the third.
void bond_text(std::string& s, Model& m, const std::string& formula) {
  add(s, "BOND#      ATOMS    TYPE      LENGTH     [%s]\n", formula.c_str());
  const std::int32_t* sb = m.sel_bonds;
  for (int k = 0; k < 3; ++k) {
    const int b = sb[k];
    if (b < 0 || b >= m.n_bonds) break;
    const int a1 = m.bonds[b][0], a2 = m.bonds[b][1];
    add(s, "%3d    [%4s,%4s]  %-8s  %8.4f A    ", b, atom_tag(m, a1).c_str(),
        atom_tag(m, a2).c_str(), bond_type_name(m.bonds[b][2]),
        distance(m, a1, a2) * kAngstromPerBohr);
    // sa points into the model, so it sees the atoms that model_bonds_sel_2_atom_sel writes there.
    // The call stands in each condition and so runs before the measure reads the slots. The angle
    // accepts any positive result, the other two only 2; otherwise the row just ends.
    const std::int32_t* sa = m.sel_atoms;
    if (k == 0 && sb[1] != -1 && model_bonds_sel_2_atom_sel(m, sb[0], sb[1], sb[2]) > 0)
      add(s, "Angle   [%3d,%3d]       =%8.4lf\n", sb[0], sb[1],
          xal_style_bend(m, sa[0], sa[1], sa[3]));
    else if (k == 1 && sb[2] != -1 && model_bonds_sel_2_atom_sel(m, sb[0], sb[1], sb[2]) == 2)
      add(s, "Torsion [%3d,%3d,%3d]   =%8.4lf\n", sb[0], sb[1], sb[2],
          xal_style_torsion(m, sa[0], sa[1], sa[2], sa[3]));
    else if (k == 2 && model_bonds_sel_2_atom_sel(m, sb[0], sb[1], sb[2]) == 2)
      add(s, "OP-Bend [%3d,%3d,%3d]   =%8.4lf\n", sb[0], sb[1], sb[2],
          outp(m, sa[0], sa[1], sa[2], sa[3]));
    else
      s += "\n";
  }
}

// One row for each of up to four picked atoms. Rows one to three add the measure that includes the
// next atom (distance, angle, torsion); the fourth uses the same four atoms again for the
// out-of-plane bend.
void atom_text(std::string& s, const Model& m, const std::string& formula) {
  add(s, "ATOM#  TYPE     X       Y       Z      [%s]  %d atoms   ", formula.c_str(), m.n_atoms);
  status_text(s, m);
  const std::int32_t* a = m.sel_atoms;
  for (int k = 0; k < 4; ++k) {
    if (a[k] < 0 || a[k] >= m.n_atoms) break;
    double p[3];
    displayed_coord(m, a[k], p);
    add(s, " %3d    %2s   %6.3lf  %6.3lf  %6.3lf    ", a[k] + 1, element_name(m, a[k]).c_str(),
        p[0] * kAngstromPerBohr, p[1] * kAngstromPerBohr, p[2] * kAngstromPerBohr);
    // The test of k comes first so that a[k + 1] is not read after the fourth slot.
    const bool next = k < 3 && a[k + 1] >= 0 && a[k + 1] < m.n_atoms;
    if (k == 0 && next)
      add(s, "Distance    [%3d,%3d]         =%8.4lf A\n", a[0] + 1, a[1] + 1,
          distance(m, a[0], a[1]) * kAngstromPerBohr);
    else if (k == 1 && next)
      add(s, "Angle       [%3d,%3d,%3d]     =%8.4lf\n", a[0] + 1, a[1] + 1, a[2] + 1,
          xal_style_bend(m, a[0], a[1], a[2]));
    else if (k == 2 && next)
      add(s, "Torsion     [%3d,%3d,%3d,%3d] =%8.4lf\n", a[0] + 1, a[1] + 1, a[2] + 1, a[3] + 1,
          xal_style_torsion(m, a[0], a[1], a[2], a[3]));
    else if (k == 3)
      add(s, "OP-Bend     [%3d,%3d,%3d,%3d] =%8.4lf\n", a[0] + 1, a[1] + 1, a[2] + 1, a[3] + 1,
          outp(m, a[0], a[1], a[2], a[3]));
    else
      s += "\n";
  }
}

}  // namespace

// The names are static strings, so the pointer stays valid and must not be freed. Code 5 gives
// "2.5", code 8 "undefined".
const char* bond_type_name(int code) {
  static const char* const names[8] = {"single",   "double", "triple",   "amide",
                                       "aromatic", "2.5",    "hydrogen", "unknown"};
  return code >= 0 && code < 8 ? names[code] : "undefined";
}

std::string info_text(Model& m) {
  std::string s, formula;
  auto_fname(std::span<const std::int32_t>(m.atom_types.data(), std::size_t(m.n_atoms)),
             m.n_atoms, formula);
  // The NICS case also needs the property block, since nics_text dereferences it unchecked;
  // without one the bonds or atoms are shown. With nothing picked, atom_text still gives the
  // heading and the status.
  if (m.sel_nics != -1 && m.props)
    nics_text(s, m);
  else if (m.sel_bonds[0] != -1)
    bond_text(s, m, formula);
  else
    atom_text(s, m, formula);
  return s;
}

}  // namespace orvane
