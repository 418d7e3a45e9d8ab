// Normal-mode tables and the log table of the frequency module.
#include "vibrations/freqout.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "framework/fortfmt.h"
#include "framework/units.h"

namespace xal {

namespace {

// One line of a block of up to three modes under its format.
std::string line3(std::string_view format, int first, int count,
                  const std::function<fmt::FArg(int)>& value) {
  // Arguments go in mode order, so the first value fills the first column of the block. With first
  // = 3 and count = 2, value is called for modes 3 and 4.
  std::vector<fmt::FArg> args;
  for (int k = first; k < first + count; ++k) args.push_back(value(k));
  return fmt::ff(format, std::span<const fmt::FArg>(args));
}

}  // namespace

// Prints the modes in blocks of up to three columns, reading each property by absolute mode index
// through line3. Data behind havedip, havepol and haveaat is read only when its flag is set, while
// the symmetry and activity rows are printed in each block. With m = 0 only the heading appears.
void PrtMODES(int iout, int natoms, std::span<const std::string> symbols, int m,
              const double* disp, const double* freqs, bool havedip, const double* IR,
              bool havepol, const double* raman, const double* depol, bool haveaat,
              const double* rot, std::span<const std::string> labels,
              std::span<const std::string> iract, std::span<const std::string> ramact,
              const double* dmu, int dispflag) {
  // Stride between the displacement columns of two modes, three coordinates per atom.
  const std::size_t n = 3 * std::size_t(natoms);
  io::write_lines(iout, dispflag > 0 ? fmt::ff("(/,' ** VIBRATIONAL FREQUENCIES (CM**-1) AND',"
                                               "' NORMAL MODES **')", {})
                                     : fmt::ff("(/,' ** VIBRATIONAL FREQUENCIES (CM**-1) **')", {}));
  // The last block may be short: m = 7 gives blocks starting at 0, 3 and 6 with 3, 3 and 1 modes.
  for (int b0 = 0; b0 < m; b0 += 3) {
    const int nb = std::min(3, m - b0);
    // Captures the block's start and size by reference, so it must stay inside this iteration.
    auto put = [&](std::string_view format, const std::function<fmt::FArg(int)>& value) {
      io::write_lines(iout, line3(format, b0, nb, value));
    };
    put("(/,' Label:   ',10X,I3,10X,2(10X,I3,10X))", [](int k) { return fmt::FArg(k + 1); });
    put("(' Symmetry:',11X,A3,10X,2(10X,A3,10X))", [&](int k) { return fmt::FArg(labels[k]); });
    put("(' Frequency:',5X,F8.2,7X,2(8X,F8.2,7X))", [&](int k) { return fmt::FArg(freqs[k]); });
    put("(' IR Active:',10X,A3,10X,2(10X,A3,10X))", [&](int k) { return fmt::FArg(iract[k]); });
    if (havedip) {
      put("(' IR Intens:',4X,F9.3,8X,2(6X,F9.3,8X))", [&](int k) { return fmt::FArg(IR[k]); });
      const char* axis[3] = {"x", "y", "z"};
      for (int c = 0; c < 3; ++c) {
        // The axis letter has to be the first argument because the format takes it with A1 ahead
        // of the numbers. dmu holds three values per mode, so the z component of mode index 4 is
        // dmu[14].
        std::vector<fmt::FArg> args{fmt::FArg(axis[c])};
        for (int k = b0; k < b0 + nb; ++k) args.push_back(dmu[3 * std::size_t(k) + c]);
        io::write_lines(iout, fmt::ff("(' dmu',A1,'/dQ:',6X,F9.5,8X,2(6X,F9.5,8X))",
                                      std::span<const fmt::FArg>(args)));
      }
    }
    put("(' Raman Active:',7X,A3,10X,2(10X,A3,10X))", [&](int k) { return fmt::FArg(ramact[k]); });
    if (havepol) {
      put("(' Raman Intens:',3X,F7.3,8X,2(8X,F7.3,8X))", [&](int k) { return fmt::FArg(raman[k]); });
      put("(' Depolar:',8X,F7.3,8X,2(8X,F7.3,8X))", [&](int k) { return fmt::FArg(depol[k]); });
    }
    if (haveaat)
      put("(' Rot.Strength:',3X,F7.3,8X,2(8X,F7.3,8X))", [&](int k) { return fmt::FArg(rot[k]); });
    if (dispflag > 0) {
      io::write_lines(iout, nb == 3 ? fmt::ff("(15X,3('X',6X,'Y',6X,'Z',8X))", {})
                                    : fmt::ff("(15X,'X',6X,'Y',6X,'Z')", {}));
      for (int a = 0; a < natoms; ++a) {
        std::vector<fmt::FArg> args{fmt::FArg(symbols[a])};
        // One row per atom: x, y, z of each mode in the block in turn. With 3 atoms (n = 9), the x
        // of atom index 2 in mode index 1 is disp[9 + 6 + 0] = disp[15].
        for (int k = b0; k < b0 + nb; ++k)
          for (int c = 0; c < 3; ++c) args.push_back(disp[std::size_t(k) * n + 3 * a + c]);
        io::write_lines(iout, fmt::ff("(1X,A8,3(1X,3F7.3,1X))", std::span<const fmt::FArg>(args)));
      }
    }
  }
}

void PrtFREQ(int icond, int m, const double* freqs, bool havedip, const double* IR,
             bool havepol, const double* raman, const double* depol, bool haveaat,
             const double* rot, std::span<const std::string> labels,
             std::span<const std::string> iract, std::span<const std::string> ramact) {
  io::write_line(icond, fmt::ld({"Vibrational frequencies and intensities"}));
  io::write_line(icond, "");
  io::write_line(icond, fmt::ld({" No. Symm. Freq.     IR  Raman  IR int. Raman int. Depol.",
                                 "  Rot.Str."}));
  // Runs backwards, so the highest mode comes first when the modes arrive in ascending order;
  // nothing is sorted here. The printed number stays k + 1, which matches the label PrtMODES gives
  // the same mode.
  for (int k = m - 1; k >= 0; --k) {
    // Starts as blanks so that a missing property leaves its columns empty and the later ones keep
    // their place. Each replacement must be as long as the text it replaces, or the following
    // offsets would shift.
    std::string text(39, ' ');
    if (havedip) text.replace(0, 10, fmt::F(IR[k], 10, 3));
    // The two widths, 10 and 8, add up to the 18 columns replaced from offset 10; offset 28 stays
    // blank as a separator.
    if (havepol) text.replace(10, 18, fmt::F(raman[k], 10, 3) + fmt::F(depol[k], 8, 4));
    if (haveaat) text.replace(29, 10, fmt::F(rot[k], 10, 3));
    io::write_line(icond, fmt::ff("(I4,3X,A3,F9.2,2X,A3,2X,A3,A)",
                                  {k + 1, labels[k], freqs[k], iract[k], ramact[k], text}));
  }
}

}  // namespace xal
