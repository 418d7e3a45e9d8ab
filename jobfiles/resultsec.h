// One-line sections of the control file (results, job-type settings) and
// the guess block. Each routine works on the caller's open control unit and
// leaves it open. Readers search up to "$end"; writers replace the line in
// place or add it before "$end" (lines after "$end" are kept).
// A control file without "$end": fatal 3, "File IO routine <fdcntrl>".
//
//   $dipole  "$dipole" 3F20.14                      read (7X,3F20.14)
//   $field   "$field  " 3F10.6                      read (8X,3F10.6)
//   $pol     "$pol   field=" F10.6 "  type=" I2     read (13X,F10.6,7X,I2)
//   $<s2>    "$<s2> " 2F12.6                        read (6X,2F12.6)
//   $dft     (written by the SCF)                   columns 5-20, one integer
//   $path    "$path  " A4,2X,F9.6,2X,I2,2X,I4,2X,F9.6
//   $prop_grid "$prop_grid  fac=" F7.4 "  r0f=" F7.4 "  LMax=" I5,2X,2I5
//   $scan    "$scan  zmat  " A4,2X,3F12.6  or  "$scan  " A4,2X,4I5,2X,3F12.6
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

void RdDIPOLE(int iunit, double* dipole, bool& found);
void WrDIPOLE(int iunit, const double* dipole);
void RdFIELD(int iunit, double* field, bool& found);
void WrFIELD(int iunit, const double* field);
// Without a $pol line step and type keep the caller's values.
void RdPOL(int iunit, double& step, int& type);
void WrPOL(int iunit, double step, int type);
void RdS2(int iunit, double& s2, double& mult, bool& found);
void WrS2(int iunit, double s2, double mult);
// idft = functional number of the $dft line, 0 without one.
void RdDFT(int iunit, int& idft);

// Without the section the arguments keep the caller's values. The
// coordinate word is read as its four characters, blank-padded to 20.
void RdPATH(int iunit, std::string& coordword, double& dmax, int& isign, int& maxit,
            double& dtol);
void WrPATH(int iunit, std::string_view coordword, double dmax, int isign, int maxit,
            double dtol);
void RdPGRID(int iunit, double& fac, double& r0f, int& lmax, int& nrad, int& nang);
void WrPGRID(int iunit, double fac, double r0f, int lmax, int nrad, int nang);
// iszmat true for the Z-matrix form (atom numbers then unchanged).
void RdSCAN(int iunit, bool& iszmat, std::string& word, int& atom1, int& atom2, int& atom3,
            int& atom4, double& value1, double& value2, double& value3);
void WrSCAN(int iunit, bool iszmat, std::string_view word, int atom1, int atom2, int atom3,
            int atom4, double value1, double value2, double value3);

// Replaces the guess block ($guess, $uhf_singlet, $swap, $beta_swap, $mix,
// $swp1-3, $beta_swp1-3) and writes the new one before "$end".
// optvals: three integers per option of the GUESS card in the order guess,
// swap, swab, mix, angl, uhfs, file, prin, swa1, swa2, swa3, swb1, swb2,
// swb3. On return the first 80 characters of guesstext hold the $guess
// line. A core guess with swap or mix stops (fatal 9 or 10) after writing.
void WrGUESS(int iunit, std::string& guesstext, int uhfsinglet, std::span<const int> optvals,
             double xmix);

}  // namespace xal
