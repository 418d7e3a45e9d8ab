/*
 * Names, opens, fills and closes the scratch-file families, and copies submatrices for domains.
 * Direct families turn a running record number into a unit and a record in that file. Sequential
 * ones keep a word count in LmpSeqFiles, which lmp_append consults through next before lmwrrec
 * writes.
 */
#include "mp2/local/lmpfiles.h"

#include <algorithm>
#include <cstddef>

#include "framework/fatal.h"
#include "framework/units.h"

namespace xal {

std::string lmp_file_name(std::string_view prefix, std::string_view ext, int l) {
  std::string name = std::string(prefix) + std::string(ext);
  if (l < 0 || l > 99)
    fatalerr(1, "newtransloc", "More than 100 files of the family " + std::string(ext) + " are not provided for", l + 1);
  // File 0 carries no number; file 7 ends in ".07" and file 42 in ".42".
  if (l >= 1) name += (l < 10 ? ".0" : ".") + std::to_string(l);
  return name;
}

std::int64_t lmp_records_per_file(std::int64_t reclen) { return kDirectFileBytes / reclen; }

DirectPlace lmp_direct_place(std::int64_t n, int first_unit, int nfiles, std::int64_t per_file, std::string_view family) {
  const std::int64_t f = (n - 1) / per_file;
  // n is tested apart from f, since n = 0 can truncate to file 0.
  if (n < 1 || f >= nfiles)
    fatalerr(1, "newtransloc",
             "Record " + std::to_string(n) + " is beyond the " + std::to_string(nfiles) + " files of the family " +
                 std::string(family) + " (" + std::to_string(per_file) + " records each)");
  // With first_unit 17 and 1000 records a file, record 1001 is record 1 on unit 18.
  return {first_unit + int(f), (n - 1) % per_file + 1};
}

// Computed in double because n^2 passes the int range from n = 46341 on.
int LmpSeqFiles::next(int n, double limit) { return next_words(double(n) + double(n) * double(n), limit); }

int LmpSeqFiles::next_words(double charge, double limit) {
  const double w = words + charge;
  // With limit 100 and charges of 30, three records stay in file 1 (90 words); the fourth opens
  // file 2 with a count of 30.
  if (w > limit) {
    ++file;
    words = charge;
  } else {
    words = w;
  }
  if (file > nfiles)
    fatalerr(1, "newtransloc",
             "A record of the family " + family + " is past the " + std::to_string(nfiles) + " files opened for it");
  return u0 + file;
}

LmpSeqFiles lmp_open_seq(const std::string& prefix, std::string_view ext, int u0, int nfiles) {
  LmpSeqFiles f;
  f.u0 = u0;
  f.nfiles = nfiles;
  f.family = std::string(ext);
  const io::OpenSpec spec{io::Status::Replace, io::Form::Unformatted, io::Access::Sequential, 0};
  for (int l = 0; l < nfiles; ++l) {
    const std::string name = lmp_file_name(prefix, ext, l);
    if (io::open(u0 + 1 + l, name, spec) != 0) fatalerr(1, "newtransloc", "Unable to open file " + name);
  }
  return f;
}

void lmp_trim_seq(LmpSeqFiles& files) {
  // The count starts at file 1, so the first file is kept even when nothing was written. Lowering
  // nfiles keeps lmp_close_seq from closing the trimmed units again, and a later move to a new
  // file stops.
  const int used = std::min(files.file, files.nfiles);
  for (int f = used + 1; f <= files.nfiles; ++f) io::close(files.u0 + f, true);
  files.nfiles = used;
}

void lmp_close_seq(const LmpSeqFiles& files) {
  for (int f = 1; f <= files.nfiles; ++f) io::close(files.u0 + f, true);
}

void lmp_append(LmpSeqFiles& files, const double* a, int n) { lmwrrec(a, n * n, files.next(n)); }

void lmwrrec(const double* buf, int n, int unit) {
  // A count of 0 or less gives an empty span, so buf is not read.
  const std::size_t bytes = n > 0 ? std::size_t(n) * sizeof(double) : 0;
  if (io::write_record(unit, {std::as_bytes(std::span<const double>(buf, bytes / sizeof(double)))}) != 0)
    fatalerr(1, "lmwrrec", "Writing a record of " + std::to_string(n) + " reals failed on " + io::unit_path(unit));
}

void lmrdrec(double* buf, int n, int unit) {
  const std::size_t count = n > 0 ? std::size_t(n) : 0;
  if (io::read_record(unit, {std::as_writable_bytes(std::span<double>(buf, count))}) != 0)
    fatalerr(1, "lmrdrec", "Reading a record of " + std::to_string(n) + " reals failed on " + io::unit_path(unit));
}

// Columns are contiguous in both matrices, hence the loop order. With ld = 10, row 3 and column 2
// pick source[12]. The two arrays must not overlap.
void lmsubmat(const double* source, double* target, int ld, int m, int n, std::span<const std::int16_t> row,
              std::span<const std::int16_t> col) {
  if (m <= 0 || n <= 0) return;
  const std::size_t mm = std::size_t(m);
  for (std::size_t l = 0; l < std::size_t(n); ++l) {
    const double* s = source + std::size_t(col[l] - 1) * std::size_t(ld);
    double* t = target + l * mm;
    for (std::size_t k = 0; k < mm; ++k) t[k] = s[row[k] - 1];
  }
}

void lmdcopy(const double* source, double* target, int n) {
  if (n > 0) std::copy_n(source, n, target);
}

}  // namespace xal
