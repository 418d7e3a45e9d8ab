// The bin sort of the ".htr" stream into one bin per symmetry-unique
// strong pair (the ".bins" files), the initial domains, and the reader of
// one pair's exchange matrix.
//
// A bin entry is two 4-byte words: the value in integral units, and the
// element (row | col << 16) of K(IJ), K(IJ)(mu, nu) = (mu I|nu J), I >= J.
// A record is the LB words of one bin; one written at the end of the sort
// ends with the entry (0, 0). Record k lies in file (k-1) div Pb.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "mp2/local/lmphalf.h"
#include "mp2/local/newtransloc.h"

namespace xal {

// The sizes of the sort (34.105's rules).
struct LmpBinPlan {
  std::int64_t est = 0;     // estimated entries of the stream
  std::int64_t lbin = 0;    // entries a bin record
  std::int64_t nbl2 = 0;    // 4-byte words a bin record, 2 lbin
  std::int64_t nbins = 0;   // estimated records (the directory's length)
  std::int64_t reclen = 0;  // bytes a record
  int nfiles = 0;           // ".bins" files
};
// sortmem: the pool words for the bins; a bin below 100 entries stops
// ("lmp2trans", "bin too small"). The length that the integrals need is
// raised to 100 entries when the memory allows it.
LmpBinPlan lmp_bin_plan(std::int64_t sortmem, int nsus, int ncorr, std::int64_t nrec, int prin);

// The open ".bins" family and what binsloc wrote.
struct LmpBins {
  int b0 = 22;
  int nfiles = 0;
  std::int64_t per_file = 0;
  int lbin = 0;
  std::vector<int> dir;     // the bin of each record written
  std::int64_t cap = 0;     // the directory's estimate
};
LmpBins lmp_open_bins(const std::string& prefix, const LmpBinPlan& plan);
void lmp_close_bins(const LmpBins& b);

// The domains: orbital (nbf x ncorr) and pair (nbf x nnd) lists, 1-based
// function numbers, and their sizes.
struct LmpDomains {
  std::vector<std::int16_t> orb, orbsz, pair, pairsz;
};

// Phase 1 of the sort: reads the stream once, stores every value and its
// symmetry images in the bins of the unique strong pairs (binlabel: the
// bin of each strong pair, 0 for an image), marks the initial domains and
// returns the estimated number of ".kij" files. funimg as in lmsym.h.
int binsloc(const LmpSetup& L, const LmpHtrStream& h, std::span<const int> binlabel, int nbins, const int* funimg,
            const int* inx, LmpBins& b, LmpDomains& d);

// K (nbf x nbf, cleared) of one bin, times s.
void readbin(int nbf, int bin, const LmpBins& b, double s, std::span<double> K);

// One direct-access record of words.
void lmwrbin(int unit, std::int64_t rec, std::span<const std::int32_t> words);

// Completes the flags (1 = in) of nbf functions to whole shells.
void lmshlfil(std::span<std::int16_t> flags, const int* inx, int ncs);

}  // namespace xal
