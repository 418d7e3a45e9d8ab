// The symmetry file <job>.sym (unit 40), written by the geometry set-up.
//
// Layout: "$symmetry"; "$group  " A4; "$natoms " I4; "$ntrans " I4;
// "$ndeg   " I4; "$rotation_matrix:" and R by rows (3F20.14);
// "$sym_unique_atoms  " I4 and the unique centres (20I4, one empty line
// for none); per operation "symmetry_operation:  " I4 and its matrix by
// rows; "$equivalent_atoms_array:" and per operation the images of centres
// 1..n (20I4); "$end".
//
// Arrays by columns: R(3, 3) at R[3*(j-1) + (i-1)], ops(3, 3, t) one 3x3
// after the other, images(n, t) with column k the images under operation
// k. Centre numbers are 1-based.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

void WrSYM(int n, const double* R, std::string_view group, int t, int f, int u,
           std::span<const int> unique, std::span<const double> ops, std::span<const int> images);

// Reads <job>.sym. n in: the column length of images; out: the file's
// number of centres (with usesym they must agree). usesym false: group
// "c1  ", f = max(3n - 6, 1), u = n, unique = 1..n, t as read, ops and
// images unchanged. No file, or no "$sym" line: fatal 5.
void RdSYM(bool usesym, int& n, double* R, std::string& group, int& t, int& f, int& u,
           std::span<int> unique, std::span<double> ops, std::span<int> images);

}  // namespace xal
