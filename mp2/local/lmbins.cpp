/*
 * Sorts a stream of integrals by orbital pair on disk, so that the exchange matrix of one pair can
 * be rebuilt at a time. lmp_bin_plan fixes the record length and the number of files,
 * lmp_open_bins opens them, and binsloc fills one memory bin per unique pair and writes a bin out
 * when it runs out of room. Writer and reader are linked by the directory in LmpBins: its k-th
 * element names the bin of record k, and readbin scans it for the records it wants. The same pass
 * over the stream marks the functions that form the initial domains.
 */
#include "mp2/local/lmbins.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/pool.h"
#include "framework/units.h"
#include "mp2/local/lmpfiles.h"
#include "mp2/local/lmsym.h"

namespace xal {

namespace {

constexpr int kOut = 6;

void put(std::string_view s) { io::write_line(kOut, s); }

std::int32_t element(int row, int col) {
  // The row takes the low 16 bits and the column the high ones: element(3, 2) = 3 + 2 * 65536 =
  // 131075. Numbers must lie in 1 to 32767, so that a real element word is positive and 0 can mark
  // the end.
  return std::int32_t(std::uint32_t(std::uint16_t(row)) | (std::uint32_t(std::uint16_t(col)) << 16));
}

}  // namespace

LmpBinPlan lmp_bin_plan(std::int64_t sortmem, int nsus, int ncorr, std::int64_t nrec, int prin) {
  LmpBinPlan p;
  put(fmt::ld({nrec, " records of ", kHtrRecordWords, " integers written,file htr"}));
  p.est = (nrec * kHtrRecordWords + 2) / 3;
  put(fmt::ld({"estimated number of nonzero htrs.", p.est}));
  const std::int64_t lenbf = 4 * p.est;
  const std::int64_t la = sortmem / std::max(nsus, 1), lb = (2 * p.est + 1) / std::max(ncorr, 1);
  put(fmt::ld({"lbinab", la, lb}));
  // a small stream needs short bins only; 100 entries when memory allows
  p.lbin = std::max(std::min(la, lb), std::min<std::int64_t>(100, la));
  if (p.lbin < 100) fatalerr(1, "lmp2trans", "bin too small", la, lb);
  p.nbl2 = 2 * p.lbin;
  // Full records, one partly filled record per bin and one for rounding: est = 1000000, lbin =
  // 1000 and nsus = 50 give 50 + 2000 + 1 = 2051. binsloc stops if it needs more.
  p.nbins = nsus + lenbf / p.nbl2 + 1;
  if (prin >= 2) {
    put(" Storage estimates  for Binsort in words: ");
    put("available memory:   " + fmt::I(sortmem, 20));
    put("length of bin file: " + fmt::I(lenbf, 20));
    put("length of one bin : " + fmt::I(p.nbl2, 20));
    put("number of bins:     " + fmt::I(p.nbins, 20));
    put("memory for bins:    " + fmt::I(p.lbin * nsus, 20));
    put("number of pairs:    " + fmt::I(nsus, 20));
  }
  p.reclen = 4 * p.nbl2;
  const double total = double(p.reclen) * double(p.nbins);
  p.nfiles = int(total / double(kDirectFileBytes) + 1.0);
  put(fmt::ld({"binfls: bytes: ", p.nbins, p.nbl2, 4, total, p.nfiles}));
  return p;
}

LmpBins lmp_open_bins(const std::string& prefix, const LmpBinPlan& plan) {
  LmpBins b;
  b.nfiles = plan.nfiles;
  b.per_file = lmp_records_per_file(plan.reclen);
  b.lbin = int(plan.lbin);
  b.cap = plan.nbins;
  const io::OpenSpec spec{io::Status::Replace, io::Form::Unformatted, io::Access::Direct, plan.reclen};
  for (int l = 0; l < b.nfiles; ++l) {
    const std::string name = lmp_file_name(prefix, ".bins", l);
    if (io::open(b.b0 + l, name, spec) != 0) fatalerr(1, "newtransloc", "Unable to open file " + name);
  }
  put(fmt::ld({"A total of ", b.nfiles, " files  opened for bins unit=", b.b0}));
  put(fmt::ld({"Number of records per file: ", b.per_file}));
  return b;
}

void lmp_close_bins(const LmpBins& b) {
  for (int l = 0; l < b.nfiles; ++l) io::close(b.b0 + l, true);
}

void lmwrbin(int unit, std::int64_t rec, std::span<const std::int32_t> words) {
  if (io::write_direct(unit, rec, std::as_bytes(words)) != 0)
    fatalerr(1, "lmwrbin", "Writing record " + std::to_string(rec) + " failed on " + io::unit_path(unit));
}

void lmshlfil(std::span<std::int16_t> flags, const int* inx, int ncs) {
  for (int s = 0; s < ncs; ++s) {
    // Each shell has 12 integers in inx; the values 4 at offset 10 and 7 at offset 9 mean
    // functions 5 to 7.
    const int f1 = inx[12 * s + 10] + 1, f2 = inx[12 * s + 9];
    bool any = false;
    for (int f = f1; f <= f2; ++f) any = any || flags[std::size_t(f - 1)] == 1;
    if (any)
      for (int f = f1; f <= f2; ++f) flags[std::size_t(f - 1)] = 1;
  }
}

int binsloc(const LmpSetup& L, const LmpHtrStream& h, std::span<const int> binlabel, int nbins, const int* funimg,
            const int* inx, LmpBins& b, LmpDomains& d) {
  const int nbf = L.ncf, nocc = L.ncorr, nsym = L.nsym, ncs = L.ncs;
  const LmpPairs& P = L.pairs;
  const std::size_t nb = std::size_t(nbf), no = std::size_t(nocc), nnd = std::size_t(std::max(P.nnd, 0));
  const int nvirt = nbf - nocc - L.ncore;
  const int LB = 2 * b.lbin;
  put(fmt::ld({"Phase1"}));
  put(fmt::ld({nbf, nocc, nvirt, int(h.rec.size()), LB}));
  d.orb.assign(nb * no, 0);
  d.orbsz.assign(no, 0);
  d.pair.assign(nb * std::max<std::size_t>(nnd, 1), 0);
  d.pairsz.assign(std::max<std::size_t>(nnd, 1), 0);
  b.dir.clear();

  // the bins in the pool
  PoolWord ibins = 0;
  getmem4b(PoolWord(nbins) * LB, ibins);
  const std::span<int> bins = pool_start_ints(ibins, PoolWord(nbins) * LB);
  // Counts the 4-byte words in use in each bin, two per entry, so the count stays even.
  std::vector<int> fill(std::size_t(nbins), 0);
  const auto flush = [&](int bin) {
    if (std::int64_t(b.dir.size()) >= b.cap) {
      put(" ******Number of bins greater than estimate");
      put(" estimate= " + fmt::I(b.cap, 10) + " actual= " + fmt::I(std::int64_t(b.dir.size()) + 1, 10));
      put(" stopping........ ");
      fatalerr(96, "phase1", "error");
    }
    const std::int64_t k = std::int64_t(b.dir.size()) + 1;
    const DirectPlace pl = lmp_direct_place(k, b.b0, b.nfiles, b.per_file, ".bins");
    // The whole bin is written whatever its fill, so the words behind the last entry can be left
    // over from earlier contents.
    lmwrbin(pl.unit, pl.record,
            std::span<const std::int32_t>(bins.data() + std::size_t(bin - 1) * std::size_t(LB), std::size_t(LB)));
    // The directory must grow in step with the writes, because readbin takes the record number
    // from the position in it.
    b.dir.push_back(bin);
    fill[std::size_t(bin - 1)] = 0;
  };
  const auto store = [&](int bin, std::int32_t v, std::int32_t el) {
    int& f = fill[std::size_t(bin - 1)];
    // A bin is emptied only when the next entry needs room, so it can be exactly full when the
    // stream ends.
    if (f >= LB) flush(bin);
    int* w = bins.data() + std::size_t(bin - 1) * std::size_t(LB) + std::size_t(f);
    w[0] = v;
    w[1] = el;
    f += 2;
  };
  // Files a value under the pair with the larger orbital first, transposing the element when i <
  // j. For i = j both triangles are stored, since readbin fills in just the elements it finds; an
  // element with lam = sig goes in once.
  const auto put_entry = [&](int bin, std::int32_t v, int lam, int sig, int i, int j) {
    if (lam == sig) {
      store(bin, v, element(lam, sig));
    } else if (j < i) {
      store(bin, v, element(lam, sig));
    } else if (i < j) {
      store(bin, v, element(sig, lam));
    } else {
      store(bin, v, element(lam, sig));
      store(bin, v, element(sig, lam));
    }
  };
  const auto mark = [&](int lam, int sig, int i, int j) {
    const auto flag = [&](int f, int o) { d.orb[std::size_t(f - 1) + nb * std::size_t(o - 1)] = 1; };
    if (L.card.lalb) {
      if (i >= j) {
        flag(lam, i);
        flag(sig, j);
      }
      if (j >= i) {
        flag(lam, j);
        flag(sig, i);
      }
    } else if (i == j) {
      flag(lam, i);
      flag(sig, i);
    }
  };
  const auto strong_number = [&](int i, int j) {
    return P.pclass[std::size_t(P.pindex[std::size_t(i - 1) + no * std::size_t(j - 1)] - 1)];
  };
  const auto mark_pair = [&](int sp, int lam, int sig) {
    // ndnum turns the strong pair number into a column among the off-diagonal pairs, so the
    // callers must rule out i = j first.
    const std::size_t k = std::size_t(L.ndnum[std::size_t(sp - 1)]);
    d.pair[std::size_t(lam - 1) + nb * (k - 1)] = 1;
    d.pair[std::size_t(sig - 1) + nb * (k - 1)] = 1;
  };
  const auto img = [&](int o, int op) { return L.orbimg[std::size_t(o - 1) + no * std::size_t(op - 1)]; };
  const auto fimg = [&](int f, int op) { return funimg[(op - 1) + 7 * (f - 1)]; };

  std::vector<std::int32_t> words(h.rec.size());
  std::vector<LmpHtrEntry> entries;
  for (std::int64_t r = 1; r <= h.nrec; ++r) {
    lmp_htr_read(h, r, words);
    if (words[0] == 0) fatalerr(96, "phase1", "error");
    entries.clear();
    lmp_htr_decode(words, entries);
    for (const LmpHtrEntry& e : entries) {
      if (e.lambda == 0) fatalerr(96, "phase1", "error");
      mark(e.lambda, e.sigma, e.i, e.j);
      const int sp = strong_number(e.i, e.j);
      if (e.i != e.j) mark_pair(sp, e.lambda, e.sigma);
      const int bin = binlabel[std::size_t(sp - 1)];
      // A pair without a bin is an image; its value reaches the unique pair's bin through the
      // operations below.
      if (bin > 0) put_entry(bin, e.value, e.lambda, e.sigma, e.i, e.j);
      for (int op = 1; op <= nsym; ++op) {
        const int ii = std::abs(img(e.i, op)), jj = std::abs(img(e.j, op));
        const int ll = std::abs(fimg(e.lambda, op)), ss = std::abs(fimg(e.sigma, op));
        // Images carry their sign as a negative number, and g is the product of the four signs:
        // orbital images -3 and 2 with function images 5 and -4 give (-1)(-1) = 1.
        const int g = (img(e.i, op) * fimg(e.lambda, op) < 0 ? -1 : 1) * (img(e.j, op) * fimg(e.sigma, op) < 0 ? -1 : 1);
        if (P.notstrong[std::size_t(ii - 1) + no * std::size_t(jj - 1)] != 0) {
          put(fmt::ld({"weak pair:", ii, jj, op, e.i, e.j}));
          fatalerr(96, "phase1", "error");
        }
        mark(ll, ss, ii, jj);
        const int sq = strong_number(ii, jj);
        if (sq < 1) {
          put(fmt::ld({ii, jj, sq}));
          fatalerr(1, "phase1", "error");
        }
        if (ii != jj) mark_pair(sq, ll, ss);
        const int bq = binlabel[std::size_t(sq - 1)];
        if (bq > 0) put_entry(bq, g * e.value, ll, ss, ii, jj);
      }
    }
  }
  for (int bin = 1; bin <= nbins; ++bin) {
    int& f = fill[std::size_t(bin - 1)];
    // A full bin goes out without an end mark, and the reader stops at the record's length.
    // Otherwise the even fill leaves room for the (0, 0) entry, which keeps the reader off stale
    // words; with LB = 200 and f = 198 it takes the last two.
    if (f == LB) flush(bin);
    if (f > 0) {
      int* w = bins.data() + std::size_t(bin - 1) * std::size_t(LB) + std::size_t(f);
      w[0] = 0;
      w[1] = 0;
      f += 2;
      flush(bin);
    }
  }
  // The bins must not be touched after this release, so the last flush has to come before it.
  relmem(1);

  // the initial domains: all functions with full
  if (L.card.full) std::fill(d.orb.begin(), d.orb.end(), std::int16_t(1));
  if (L.card.prin >= 3) put(fmt::ld({"***** Local Domains before checking*******"}));
  double total = 0.0;
  std::vector<std::int16_t> flags(nb);
  const auto list_flags = [&](std::int16_t* col, std::int16_t& size) {
    // The column is rewritten in place from flags to function numbers, hence the copy: 0 1 1 0
    // becomes 2 3 0 0 with size 2.
    std::copy(col, col + nb, flags.begin());
    int n = 0;
    for (std::size_t f = 0; f < nb; ++f)
      if (flags[f] == 1) col[n++] = std::int16_t(f + 1);
    std::fill(col + n, col + nb, std::int16_t(0));
    size = std::int16_t(n);
  };
  for (std::size_t i = 0; i < no; ++i) {
    // Columns skipped here still hold flags, not function numbers, when the loop ends.
    if (L.uniqmo[2 * i] <= 0) continue;
    std::int16_t* col = d.orb.data() + nb * i;
    lmshlfil(std::span<std::int16_t>(col, nb), inx, ncs);
    list_flags(col, d.orbsz[i]);
    if (L.card.prin >= 3) {
      put(fmt::ld({"Local domain for Valence Orbital no.: ", int(i + 1)}));
      put(fmt::ld({"Dimension: ", int(d.orbsz[i])}));
      std::vector<fmt::FArg> row = {"AOs: "};
      for (int k = 0; k < d.orbsz[i]; ++k) row.emplace_back(int(col[k]));
      put(fmt::ld(std::span<const fmt::FArg>(row)));
    }
    const double m = std::min<int>(d.orbsz[i], nvirt);
    total += m * m;
  }
  for (std::size_t k = 0; k < nnd; ++k) {
    // The pair lists are neither completed to shells nor widened by full.
    list_flags(d.pair.data() + nb * k, d.pairsz[k]);
    const double m = std::min<int>(d.pairsz[k], nvirt);
    total += m * m * L.frac;
  }
  if (nsym > 0) lmsymdom(L.uniqmo, funimg, d.orb, d.orbsz, nocc, nbf, L.card.prin);
  put(fmt::ld({"Initial Total local dimension: ", total}));
  const double bytes = 8.0 * total;
  // Rounds up by adding 1 before the cut to int: total = 5e8 gives 4e9 bytes, 1.86 + 1, hence 2
  // files.
  const int nkij = int(bytes / 2.147e9 + 1.0);
  put(fmt::ld({"number of files needed for kij: ", nkij, bytes}));
  if (nkij > 9) put(fmt::ld({"warning no of files=", nkij}));
  return nkij;
}

void readbin(int nbf, int bin, const LmpBins& b, double s, std::span<double> K) {
  const std::size_t nb = std::size_t(nbf);
  std::fill_n(K.begin(), nb * nb, 0.0);
  std::vector<std::int32_t> words(2 * std::size_t(b.lbin));
  for (std::size_t k = 0; k < b.dir.size(); ++k) {
    if (b.dir[k] != bin) continue;
    const DirectPlace pl = lmp_direct_place(std::int64_t(k + 1), b.b0, b.nfiles, b.per_file, ".bins");
    if (io::read_direct(pl.unit, pl.record, std::as_writable_bytes(std::span(words))) != 0)
      fatalerr(1, "readbin", "Reading record " + std::to_string(k + 1) + " failed on " + io::unit_path(pl.unit));
    for (std::size_t e = 0; e < words.size(); e += 2) {
      // The end mark closes this record only; the scan of the directory goes on to the bin's other
      // records.
      if (words[e + 1] < 1) break;
      const int row = int(std::int16_t(std::uint32_t(words[e + 1]) & 0xffffu));
      const int col = int(std::int16_t(std::uint32_t(words[e + 1]) >> 16));
      if (row < 1 || row > nbf || col < 1 || col > nbf) fatalerr(1, "readbin", "wrong index", row, nbf);
      // Assigned, not added: an operation can map an entry onto itself, so the same element may be
      // stored more than once and a sum would count it repeatedly.
      K[std::size_t(row - 1) + nb * std::size_t(col - 1)] = double(words[e]) * s;
    }
  }
}

}  // namespace xal
