// The Z-matrix file <job>.zmat: check, read into tables, rewrite.
//
// Tables for N centres, stored by columns as Fortran arrays (entry (i, c),
// both 1-based, at index (c-1)*rows + (i-1)):
//   zsym(N)      labels, 8 characters
//   ztok(N, 7)   the fields of each centre line, 8 characters (work table)
//   zpar(3N, 2)  name and value text of each parameter entry (work table)
//   parval(3N)   value of each parameter entry, in list order
//   zval(N, 3)   bond length, bond angle, third value (angstrom, degrees)
//   iz(N, 4)     bond, angle and third reference, kind of the third value
//   ivar(3N)     variable map by value number k (value order below):
//                1000 a number, 0 the first use of a parameter, +k' / -k'
//                a later use of the parameter of value k' as the bare name
//                / as "-" and the name
//   zvname(3N)   parameter name of value k (blank for numbers)
//   zsign(3N)    sign of the field of value k: -1 when it is "-" and a
//                parameter name, +1 otherwise. For a first use (ivar 0)
//                this is the sign the writers need to keep the meaning of a
//                negated first use; for later uses it equals the sign of
//                ivar. The value of a parameter is zsign(k) * zval of its
//                first use k.
// Value order: the bond lengths of centres 1..N, then the angles, then the
// third values; in a complete Z-matrix the bond length of centre i is value
// i-1, its angle N+i-3, its third value 2N+i-6.
//
// Failures: fatal errors through fatalerr; field and consistency errors
// print "***ERROR***" lines on "iout" and stop with errstop(9).
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xal {

// Storage for the tables of an N-centre Z-matrix, sized as above.
struct ZmatTables {
  explicit ZmatTables(int n);
  int natoms;
  std::vector<std::string> zsym, ztok, zpar;
  std::vector<double> parval, zval;
  std::vector<int> iz, ivar;
  std::vector<std::string> zvname;
  std::vector<int> zsign;
  int nvar = 0;
};

// Counts the centre lines of <job>.zmat. ierr -1 (natoms 0) when the file
// cannot be opened, else 0.
void ChkZMAT(int& natoms, int& ierr);

// Reads <job>.zmat (natoms from ChkZMAT) into the tables and checks them;
// returns only with a complete, consistent Z-matrix. A parameter entry with
// a name and no value, and a centre line with a reference but not its value,
// stop with status 9 after their "***ERROR***" lines.
void RdZMAT(int natoms, std::span<std::string> zsym, std::span<std::string> ztok,
            std::span<std::string> zpar, std::span<double> parval, std::span<double> zval,
            std::span<int> iz, std::span<int> ivar, std::span<std::string> zvname,
            std::span<int> zsign, int& nvar);

// Recomputes zval from xyz(3, N) (bohr) and rewrites the whole file.
void UpdZMAT(int natoms, const double* xyz, std::span<const std::string> zsym,
             std::span<double> zval, std::span<const int> iz, std::span<const int> ivar,
             std::span<const std::string> zvname, std::span<const int> zsign);

// Keeps the section line, the centre lines and the separator of <job>.zmat
// and writes the parameter list anew from zval; delcoord deletes
// <job>.coord.
void WrZMAT(int natoms, std::span<const double> zval, std::span<const int> ivar,
            std::span<const std::string> zvname, std::span<const int> zsign, bool delcoord);

// Steps of RdZMAT.
// Eight-character number field to a real.
void zmreal(std::string_view field, double& value);
// Column icol of iz (1-based) from column tcol of ztok.
void zmrefs(std::span<const std::string> ztok, int tcol, std::span<int> iz, int icol,
            std::span<const std::string> zsym, int natoms);
// Column vcol of zval from column tcol of ztok; npar parameter entries;
// nz is the running value count.
void zmvals(std::span<const std::string> ztok, int tcol, std::span<double> zval, int vcol,
            int natoms, int npar, std::span<const std::string> zpar, std::span<const double> parval,
            std::span<int> ivar, std::span<std::string> zvname, std::span<int> zsign, int& nz);
// Reports, as "***ERROR*** Z-Matrix Line   i has no bond angle", every
// centre line that gives a reference without its value (a bond length,
// bond angle or dihedral angle that would read as 0); true when any did.
bool zmmissing(int natoms, std::span<const std::string> ztok);
// Checks references and values; snaps near-tetrahedral angles.
void zmcheck(int natoms, std::span<const int> iz, std::span<double> zval);

}  // namespace xal
