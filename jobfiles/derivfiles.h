// Derivative files of the job (unit 40): <job>.grad, the Hessian file,
// <job>.deriv and <job>.aat. Data lines of .grad, .deriv and .aat are
// (10X,3F20.14); each file ends with "$end".
//
// Arrays by columns: g(3, natoms); H(n, n); d(n, 3) and p(n, 6) with
// element (i, c) at [(c-1)*n + (i-1)]; the axial tensors are written as
// nine values per atom in the caller's order (lines of three) and read
// back as an n x 3 array, line i giving row i.
// Readers stop the job when a section has fewer data lines than asked for.
#pragma once
#include <span>
#include <string_view>

namespace xal {

// "$gradient", one line per atom, "$end".
void WrGRAD(int natoms, const double* g);
// Reads <job>.grad; disp "save" or "keep" keeps the file, any other word
// deletes it. Fatal 6, 7, 8 "File IO routine <RdGRAD>" for a missing file,
// no $gradient section and no "$end" after the data.
void RdGRAD(int natoms, double* g, std::string_view disp);
// Before a loop pass reads the forces of its body: no <job>.grad written
// in this pass (written.h; an earlier job's file does not count) stops the
// job (fatal errnum of `module`) saying which cards computed none (`what`,
// "the cards between dyna and jump") and that a "forc" card is missing.
void need_loop_grad(std::string_view module, int errnum, std::string_view what);
// Writes the Hessian file: the header of kind 0 "$hessian", 1 "$hessian
// approximate", 2 "$hessint", 3 "$hessprim", 4 "$hessian forcefield";
// "Dimension  " I5; the lower triangle by rows in free format (a row
// continues over lines of at most 80 columns); "$end". With a frame (the
// n/3 atoms' x, y, z in bohr in the axes of a Cartesian H) there follow
// "$frame", one (10X,3F20.14) line per atom and "$end", so that a later
// geometry set-up knows which axes the Hessian is in. namelen is not used.
// Another kind: fatal 42 "OPTIMIZE module". The file is written beside and
// renamed over the old one, so a failed write leaves that one whole. The
// file's name is recorded as 'hessjob' (a Hessian of this job).
void WrHESS(std::string_view filename, int namelen, int kind, int n, const double* H,
            std::span<const double> frame = {});
// Reads the first "$hess..." section of the Hessian file fname (unit 40)
// into H(n, n), filled in full from the lower triangle. istat -1 when the
// file cannot be opened (H untouched), 0 after a read. Fatal "OPTIMIZE
// module": 42 dimension on file not n, 43 no "$hess" line, 44 no "$end"
// after the matrix, 45 the file ends inside a row, 46 a value that is not
// a number, 47 a value left over on a row's last line (file and line
// named). nlen is not used (fname is taken whole).
void RdHESS(std::string_view fname, int nlen, int n, int iprnt, double* H, int& istat);
// The dimension on the first "$hess..." section of the Hessian file
// fname: -1 when the file cannot be opened, 0 when it has no such section
// or its dimension line cannot be read. No stop.
int hess_dimension(std::string_view fname);
// The Hessian file fname holds a matrix of another dimension than this
// molecule's n (an earlier job's of another molecule): writes " WARNING -
// Hessian file <fname> (dimension d) is not of this molecule (dimension
// n): <what>" on unit iout and returns true. False (nothing written) when
// its dimension is n, or when it has no readable dimension or cannot be
// opened and `readable_only`: the reader then names what is wrong.
bool hess_of_other_molecule(std::string_view fname, int n, int iout, std::string_view what,
                            bool readable_only);
// Reads the "$frame" section of the Hessian file fname into xyz(3,
// natoms); false when the file has none (a file written without it).
// A section of another length, or a line that cannot be read, stops the
// job (fatal 48 "OPTIMIZE module", naming file and line).
bool RdHessFrame(std::string_view fname, int natoms, double* xyz);
// Sections "$dipole derivatives" (n lines) and "$polarizability
// derivatives" (two lines per coordinate) by flag, then "$end".
void WrDERIV(int n, const double* d, const double* p, bool havedip, bool havepol);
// Reads <job>.deriv; the flags tell which sections were read (none
// without the file; the polarizability section only after the dipole one).
void RdDERIV(int n, double* d, double* p, bool& gotdip, bool& gotpol);
// "$aa tensors", three lines of three values per atom, "$end".
void WrAAT(int natoms, const double* a);
// Reads <job>.aat into a(n, 3); gotaat false without the file or section.
void RdAAT(int n, double* a, bool& gotaat);

}  // namespace xal
