// The scratch-file families of the local MP2 set-up and the small matrix
// routines that work on domains.
//
// Families: ".htr" (direct, units 17-21), ".bins" (direct, from unit 22),
// ".kij" and ".orb" (unformatted sequential). File l of a family (l = 0
// the first) is named prefix + extension, then ".01" ... ".99" for
// l = 1..99. A direct family holds int(2,147,000,000 / L) records of L
// bytes a file.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace xal {

inline constexpr int kHtrUnit = 17, kHtrFiles = 5, kBinsUnit = 22;
inline constexpr std::int64_t kDirectFileBytes = 2147000000;
inline constexpr double kSeqFileWords = 268300000.0;
inline constexpr int kHtrRecordWords = 4096;  // four-byte words

// The name of file l (0-based) of a family; more than 100 files stop.
std::string lmp_file_name(std::string_view prefix, std::string_view ext, int l);

// Records of L bytes in one direct-access file.
std::int64_t lmp_records_per_file(std::int64_t reclen);

// Where record n (1-based across the family) of a direct family lies: the
// unit and the record in that file. More records than nfiles files hold
// stop naming the family.
struct DirectPlace {
  int unit = 0;
  std::int64_t record = 0;
};
DirectPlace lmp_direct_place(std::int64_t n, int first_unit, int nfiles, std::int64_t per_file, std::string_view family);

// A set of sequential files (".kij", and ".orb" in the iterations): file f
// (1-based) on unit u0 + f. A record of an n x n matrix is charged n + n^2
// words; it moves to the next file when the count would pass the limit
// (a record that exactly fills a file stays). A record past the nfiles
// files opened stops naming the family.
struct LmpSeqFiles {
  int u0 = 0;        // the unit before the first file
  int nfiles = 0;    // files opened
  std::string family;
  double words = 0.0;
  int file = 1;
  // The unit of the next record of an n x n matrix, the count updated.
  int next(int n, double limit = kSeqFileWords);
  // The same for a record charged `charge` words.
  int next_words(double charge, double limit = kSeqFileWords);
};

// Opens nfiles sequential files of a family on units u0 + 1 ...
LmpSeqFiles lmp_open_seq(const std::string& prefix, std::string_view ext, int u0, int nfiles);
// Closes and deletes the files past the one in use; nfiles := file.
void lmp_trim_seq(LmpSeqFiles& files);
// Closes and deletes every file of the set.
void lmp_close_seq(const LmpSeqFiles& files);

// Appends an n x n matrix as one record (lmwrrec on the unit of next).
void lmp_append(LmpSeqFiles& files, const double* a, int n);

// One record of n reals on an unformatted sequential unit (n < 0: an empty
// record); a failed write or read stops naming the unit's file.
void lmwrrec(const double* buf, int n, int unit);
void lmrdrec(double* buf, int n, int unit);

// target(k, l) = source(row(k), col(l)), k = 1..m, l = 1..n (lists of
// 1-based function numbers); the target has leading dimension m. Nothing
// when m or n is not positive.
void lmsubmat(const double* source, double* target, int ld, int m, int n, std::span<const std::int16_t> row,
              std::span<const std::int16_t> col);
void lmdcopy(const double* source, double* target, int n);

}  // namespace xal
