// Where an atom is shown and the measurements between atoms. Atom indices
// 0-based; positions in bohr, angles in degrees. The viewer routines measure
// displayed positions, the b-prefixed ones a builder molecule's stored ones.
// An index is out of range when it is negative or not below n_atoms.
#pragma once
#include "viewer/core/model.h"

namespace orvane {

// The displayed position of atom i: an animated vibration, the selected
// history step (optimisation, path, scan), the loaded trajectory frame, a
// static distortion, else the stored position. (0, 0, 0) for an index out
// of range.
void displayed_coord(const Model& m, int i, double* out);

double distance(const Model& m, int i, int j);                      // bohr
double xal_style_bend(const Model& m, int i, int j, int k);         // 0..180
double xal_style_torsion(const Model& m, int i, int j, int k, int l);  // -180..180; 0 out of range
double outp(const Model& m, int i, int j, int k, int l);            // 0 out of range
double bend(const Model& m, int i, int j, int k);                   // stored, 0..360
double torsion(const Model& m, int i, int j, int k, int l);         // stored, 0..360; 0 out of range

double bdistance(const BModel& b, int i, int j);
double bbend(const BModel& b, int i, int j, int k);
double b_xal_style_bend(const BModel& b, int i, int j, int k);
double btorsion(const BModel& b, int i, int j, int k, int l);
double b_xal_style_torsion(const BModel& b, int i, int j, int k, int l);
double boutp(const BModel& b, int i, int j, int k, int l);

}  // namespace orvane
