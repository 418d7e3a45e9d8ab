// Checkpoint records of the finite-difference loops.
#include "vibrations/ckpt.h"

#include <cstring>
#include <filesystem>

#include "framework/fatal.h"
#include "framework/units.h"
#include "jobfiles/control.h"
#include "jobfiles/resultsec.h"
#include "jobfiles/symfile.h"
#include "molecule/symframe.h"

namespace xal {

void CkptOut::put(const void* p, std::size_t n) {
  if (recs_.empty()) record();
  const auto* q = static_cast<const std::byte*>(p);
  recs_.back().insert(recs_.back().end(), q, q + n);
}
void CkptOut::io(std::string_view s, std::size_t n) {
  std::string t(s.substr(0, std::min(n, s.size())));
  t.resize(n, ' ');
  put(t.data(), n);
}

void CkptReader::refuse(std::string_view why) const {
  fatalerr(1, "FREQUENCY module", "Checkpoint file " + path_ + " " + std::string(why));
}

void CkptReader::record() {
  if (started_) done();
  started_ = true;
  std::int64_t n = 0;
  if (io::peek_record_length(unit_, n) != 0 || n < 0) refuse("ends before its last record");
  b_.assign(std::size_t(n), std::byte{0});
  if (io::read_record(unit_, {std::span<std::byte>(b_)}) != 0) refuse("cannot be read");
  pos_ = 0;
}
void CkptReader::get(void* p, std::size_t n) {
  if (pos_ + n > b_.size()) refuse("has a record shorter than this molecule needs");
  std::memcpy(p, b_.data() + pos_, n);
  pos_ += n;
}
void CkptReader::io(std::string& s, std::size_t n) {
  s.assign(n, ' ');
  get(s.data(), n);
}
void CkptReader::done() {
  if (pos_ != b_.size()) refuse("has a record longer than this molecule needs");
}

void ckpt_write(int unit, const std::string& path, std::string_view kind, int natoms, int ncentres,
                const CkptOut& records) {
  CkptOut head;
  head.record();
  head.io(kind, 8);
  head.io(natoms);
  head.io(ncentres);
  const std::string tmp = path + ".new";
  io::OpenSpec spec;
  spec.status = io::Status::Replace;
  spec.form = io::Form::Unformatted;
  if (io::open(unit, tmp, spec) != 0) fatalerr(1, "FREQUENCY module", "Unable to write " + tmp);
  const CkptOut* outs[2] = {&head, &records};
  for (const CkptOut* out : outs)
    for (const std::vector<std::byte>& r : out->records())
      if (io::write_record(unit, {std::span<const std::byte>(r)}) != 0) {
        io::close(unit, true);
        fatalerr(1, "FREQUENCY module", "Unable to write " + tmp);
      }
  if (io::close(unit) != 0) fatalerr(1, "FREQUENCY module", "Unable to write " + tmp);
  std::error_code ec;
  std::filesystem::rename(tmp, path, ec);
  if (ec) fatalerr(1, "FREQUENCY module", "Unable to replace " + path + ": " + ec.message());
}

bool ckpt_open(CkptReader& r, int unit, const std::string& path, std::string_view kind, int natoms,
               int ncentres) {
  if (!io::file_exists(path)) return false;
  io::OpenSpec spec;
  spec.status = io::Status::Old;
  spec.form = io::Form::Unformatted;
  if (io::open(unit, path, spec) != 0) r.refuse("cannot be opened");
  r.record();
  std::string k;
  int n = 0, nc = 0;
  r.io(k, 8);
  if (k != std::string(kind) + std::string(8 - kind.size(), ' ')) r.refuse("was not written by this loop");
  r.io(n);
  r.io(nc);
  if (n != natoms || nc != ncentres)
    r.refuse("belongs to a molecule of " + std::to_string(n) + " atoms and " + std::to_string(nc) +
             " centres, not " + std::to_string(natoms) + " and " + std::to_string(ncentres));
  return true;
}

void ckpt_close(int unit) { io::close(unit); }

void ckpt_remove(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

void save_results(int unit, bool with_escf, SavedResults& s) {
  int iv = 0, flag = 1;
  std::string cv;
  fdcntrl(unit, 7, "$energy", flag);
  if (flag == 0) {
    rdcntrl(unit, 7, "$energy", 2, iv, s.energy, cv);
    s.has_energy = true;
  }
  if (with_escf) {
    fdcntrl(unit, 5, "$escf", flag);
    if (flag == 0) {
      rdcntrl(unit, 5, "$escf", 2, iv, s.escf, cv);
      s.has_escf = true;
    }
  }
  RdDIPOLE(unit, s.dipole, s.has_dipole);
  RdS2(unit, s.s2[0], s.s2[1], s.has_s2);
}

void restore_results(int unit, bool with_escf, const SavedResults& s) {
  wrcntrl(unit, 7, "$energy", s.has_energy ? 2 : -1, 0, s.energy, "");
  if (with_escf) wrcntrl(unit, 5, "$escf", s.has_escf ? 2 : -1, 0, s.escf, "");
  if (s.has_dipole)
    WrDIPOLE(unit, s.dipole);
  else
    wrcntrl(unit, 7, "$dipole", -1, 0, 0.0, "");
  if (s.has_s2)
    WrS2(unit, s.s2[0], s.s2[1]);
  else
    wrcntrl(unit, 6, "$<s2>", -1, 0, 0.0, "");
}

void read_loop_sym(int nat, LoopSym& s, int& nuniq, std::vector<int>& uniq) {
  s.ops.assign(9 * kMaxOps, 0.0);
  s.images.assign(std::size_t(kMaxOps) * nat, 0);
  uniq.assign(std::size_t(nat), 0);
  int n = nat;
  RdSYM(true, n, s.R, s.group, s.ntrans, s.ndeg, nuniq, uniq, s.ops, s.images);
  if (s.ntrans > kMaxOps)
    fatalerr(4, "FREQUENCY module", "The symmetry file holds more than 120 operations", s.ntrans);
  s.group.resize(4, ' ');
}

}  // namespace xal
