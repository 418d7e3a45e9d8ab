// Checkpoint records of the finite-difference loops (.hesschk, .polchk)
// and the unperturbed results they keep in .control.
//
// A checkpoint is an unformatted sequential file of records built here:
// 4-byte integers and logicals (1 true, 0 false), 8-byte reals, texts as
// their bytes. Each file begins with a fingerprint record (its kind, the
// atom and centre counts), so a file left by another loop or molecule is
// refused before its records are read. Files are written beside the old one
// and renamed over it.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jobfiles/control.h"

namespace xal {

// The records being written (CkptOut) and the reader (CkptReader) have the
// same record() and io(...) members, so that one function listing a file's
// records and fields serves both directions: record() starts the next
// record.
class CkptOut {
 public:
  void record() { recs_.emplace_back(); }
  void io(int v) { put(&v, 4); }
  void io(bool v) { io(v ? 1 : 0); }
  void io(double v) { put(&v, 8); }
  void io(std::span<const double> v) { put(v.data(), 8 * v.size()); }
  void io(std::span<const int> v) { put(v.data(), 4 * v.size()); }
  void io(std::span<double> v) { io(std::span<const double>(v)); }
  void io(std::span<int> v) { io(std::span<const int>(v)); }
  void io(std::string_view s, std::size_t n);  // cut or blank-padded to n
  const std::vector<std::vector<std::byte>>& records() const { return recs_; }

 private:
  void put(const void* p, std::size_t n);
  std::vector<std::vector<std::byte>> recs_;
};

// Reads the records of a checkpoint in order; every read checks the length
// and a short or missing record stops the job naming the file.
class CkptReader {
 public:
  CkptReader(int unit, std::string path) : unit_(unit), path_(std::move(path)) {}
  void record();  // the record read so far must be whole; reads the next
  void io(int& v) { get(&v, 4); }
  void io(bool& v) {
    int i = 0;
    io(i);
    v = i != 0;
  }
  void io(double& v) { get(&v, 8); }
  void io(std::span<double> v) { get(v.data(), 8 * v.size()); }
  void io(std::span<int> v) { get(v.data(), 4 * v.size()); }
  void io(std::string& s, std::size_t n);
  void done();  // the last record must have been read whole
  [[noreturn]] void refuse(std::string_view why) const;

 private:
  void get(void* p, std::size_t n);
  int unit_;
  std::string path_;
  std::vector<std::byte> b_;
  std::size_t pos_ = 0;
  bool started_ = false;
};

// Writes the records to path (unit `unit`) through a new file renamed over
// the old one.
// The fingerprint record comes first: kind, atoms, centres.
void ckpt_write(int unit, const std::string& path, std::string_view kind, int natoms, int ncentres,
                const CkptOut& records);
// Opens the checkpoint for reading and checks its fingerprint; false when
// there is no file. A file of another kind or other counts stops the job.
bool ckpt_open(CkptReader& r, int unit, const std::string& path, std::string_view kind, int natoms,
               int ncentres);
void ckpt_close(int unit);
// Removes the checkpoint (no error when it is absent).
void ckpt_remove(const std::string& path);

// The results of the unperturbed molecule in .control (unit open):
// $energy, $escf (with_escf), $dipole and $<s2>, each with a flag.
struct SavedResults {
  bool has_energy = false, has_escf = false, has_dipole = false, has_s2 = false;
  double energy = 0.0, escf = 0.0, s2[2] = {0.0, 0.0}, dipole[3] = {0.0, 0.0, 0.0};
};
void save_results(int unit, bool with_escf, SavedResults& s);
// Writes back what was there and deletes what was not.
void restore_results(int unit, bool with_escf, const SavedResults& s);
// The fields of the saved results, either direction.
template <class Io>
void results_record(Io& r, SavedResults& s) {
  r.io(s.has_energy);
  r.io(s.has_escf);
  r.io(s.has_dipole);
  r.io(s.has_s2);
  r.io(s.energy);
  r.io(s.escf);
  r.io(s.s2[0]);
  r.io(s.s2[1]);
  r.io(std::span<double>(s.dipole, 3));
}

// The symmetry of a loop's first pass, kept in its checkpoint: at most
// kMaxOps operations (9 reals each), the images (nat per operation), the
// count of independent coordinates, the orientation and the group name.
struct LoopSym {
  int ntrans = 1, ndeg = 0;
  std::vector<double> ops;
  std::vector<int> images;
  double R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::string group;
};
// Reads .sym into s (sized here for nat atoms); uniq receives the
// symmetry-unique atoms, nuniq their count. More than kMaxOps operations
// stop the job.
void read_loop_sym(int nat, LoopSym& s, int& nuniq, std::vector<int>& uniq);
template <class Io>
void sym_record(Io& r, LoopSym& s) {
  r.io(s.ntrans);
  r.io(std::span<double>(s.ops));
  r.io(std::span<int>(s.images));
  r.io(s.ndeg);
  r.io(std::span<double>(s.R, 9));
  r.io(s.group, 4);
}

}  // namespace xal
