/*
 * Accumulates the gradient sums in one pass over the stored pairs i >= j, then carries them to the
 * AO basis. For each pair the amplitudes are unpacked into Tij, combined into Ttilda and
 * multiplied with the exchange halves and with each other, so the loop holds a single pair at a
 * time. Matrices live in a named store, and the spans taken before the loop view the same data
 * that the multiplications address by name. After the loop the order of steps matters, because
 * scaled intermediates pass from one result to the next.
 */
#include "mp2/gradient/xwyterms.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "framework/fatal.h"
#include "framework/fortfmt.h"
#include "framework/units.h"
#include "jobfiles/matstore.h"
#include "mp2/canonical/mp2pack.h"
#include "mp2/gradient/mp2gbins.h"

namespace xal {

namespace {

void read_record(Mp2Record& rec, int unit, int p, std::span<std::int8_t> c, std::span<std::int32_t> v) {
  if (rec.read(unit, p, {}, c, v) != 0)
    fatalerr(1, "xwyterms", "Unable to read record " + std::to_string(p) + " of file " + io::unit_path(unit));
}

// Sum += TT and Sum4 += e TT.
void add_pair(std::span<const double> tt, double e, std::span<double> sum1, std::span<double> sum4) {
  for (std::size_t k = 0; k < tt.size(); ++k) {
    sum1[k] += tt[k];
    sum4[k] += e * tt[k];
  }
}

}  // namespace

void xwyterms(int ncf, int nact, int nvirt, int tij, int kov, int iprint, double thresh, int nocc) {
  const std::size_t nv2 = std::size_t(nvirt) * std::size_t(nvirt);
  const std::size_t nvo = std::size_t(nvirt) * std::size_t(nocc);
  for (const char* name : {"Tsum1", "Tsum2", "Tsum4"}) {
    matdef(name, 'q', nvirt, nvirt);
    matzero(name);
  }
  matdef("TT", 'q', nvirt, nvirt);
  Mp2Record trec(0, std::int64_t(nv2)), krec(0, 2 * std::int64_t(nvo));
  // Both records go through these buffers, so they take the longer one. Reading the K record
  // overwrites the amplitude codes, and whatever needs those must come before it.
  std::vector<std::int8_t> codes(std::max(nv2, 2 * nvo));
  std::vector<std::int32_t> ints(codes.size());
  std::vector<double> scratch(nv2);
  const std::span<double> t = matview("Tij"), tt = matview("Ttilda"), kvo = matview("Kvo");
  const std::span<double> tsum1 = matview("Tsum1"), tsum2 = matview("Tsum2"), tsum4 = matview("Tsum4");
  const std::span<const double> ttv = matview("TT"), eocc = matview("eocc"), evir = matview("evir");
  int p = 0;
  for (int i = 1; i <= nact; ++i)
    for (int j = 1; j <= i; ++j) {
      // Records lie in triangular order, p = i(i-1)/2 + j, so pair (3, 2) is record 5.
      ++p;
      read_record(trec, tij, p, std::span(codes.data(), nv2), std::span(ints.data(), nv2));
      mp2unpack_array(std::span(codes.data(), nv2), std::span(ints.data(), nv2), thresh, t);
      for (std::size_t k = 0; k < nv2; ++k)
        if (codes[k] < 0)
          io::write_line(6, fmt::ld({" Threshold Tij - imov:", std::int64_t(k + 1), " i1:", int(codes[k])}));
      // ampcomb works in place, so Ttilda starts as a copy and Tij keeps the plain amplitudes for
      // the products below.
      std::copy(t.begin(), t.end(), tt.begin());
      ampcomb(tt.data(), nvirt, true, scratch);
      read_record(krec, kov, p, std::span(codes.data(), 2 * nvo), std::span(ints.data(), 2 * nvo));
      mp2unpack_array(std::span(codes.data(), nvo), std::span(ints.data(), nvo), thresh, kvo);
      matmmul2("Ttilda", "Kvo", "B1", 'n', 'n', 'a');
      // The swapped pair (j, i) enters through transposes; for i = j it is the same pair and would
      // be counted twice.
      if (i > j) {
        mp2unpack_array(std::span(codes.data() + nvo, nvo), std::span(ints.data() + nvo, nvo), thresh, kvo);
        matmmul2("Ttilda", "Kvo", "B1", 't', 'n', 'a');
      }
      const double eij = eocc[std::size_t(i - 1)] + eocc[std::size_t(j - 1)];
      matmmul2("Tij", "Ttilda", "TT", 'n', 'n', 'n');
      // One product serves both sums, and the pair energy has to be applied here because it
      // changes from pair to pair.
      add_pair(ttv, eij, tsum1, tsum4);
      if (i > j) {
        matmmul2("Tij", "Ttilda", "TT", 't', 't', 'n');
        add_pair(ttv, eij, tsum1, tsum4);
      }
      matdef("txx", 'q', nvirt, nvirt);
      const std::span<double> txx = matview("txx");
      dgfmul(3, evir.data(), t.data(), txx.data(), nvirt, nvirt, nvirt, nvirt, false);
      matmmul2("txx", "Ttilda", "Tsum2", 'n', 'n', 'a');
      if (i > j) {
        dgfmul(4, evir.data(), t.data(), txx.data(), nvirt, nvirt, nvirt, nvirt, false);
        matmmul2("txx", "Ttilda", "Tsum2", 'n', 't', 'a');
      }
      matrem("txx");
    }
  matsimtr("Tsum1", "tvir", "X");
  matsimtr("Tsum2", "tvir", "W1");
  matsimtr("Tsum4", "tvir", "W2");
  if (iprint >= 3) {
    matprint("W1", 6);
    matprint("W2", 6);
  }
  for (const char* name : {"TT", "Tsum4", "Tsum2", "Tsum1"}) matrem(name);
  matcopy("W1", "W");
  matscal("W", 2.0);
  matadds("W2", -2.0, "W");
  matdef("tmw1", 'q', ncf, ncf);
  matdef("tmss02", 'r', ncf, nocc);
  matmult("virt", "B1", "tmss02");
  // tmss02 is now 2 Cv B1. Adding tmw1 to W with -2 makes the factor -4, and the later scaling of
  // tmss02 by -2 gives the -4 Cv B1 that Y needs.
  matscal("tmss02", 2.0);
  matmmul2("tmss02", "occa", "tmw1", 'n', 't', 'n');
  if (iprint >= 6) matprint("W", 6);
  matadds("tmw1", -2.0, "W");
  if (iprint >= 3) {
    matprint("W", 6);
    matprint("X", 6);
    matprint("B1", 6);
  }
  matscal("tmss02", -2.0);
  matmult("ovla", "tmss02", "Y");
  if (iprint >= 6) matprint("Y", 6);
  matrem("tmss02");
  matrem("tmw1");
  matdef("CA", 'r', ncf, nact);
  matdef("tmxni", 'r', ncf, nact);
  matmult("occu", "Aik", "CA");
  matmult("fock", "CA", "tmxni");
  matscal("tmxni", -4.0);
  matadd("tmxni", "Yp");
  matrem("tmxni");
  matmmul2("CA", "occu", "DDT", 'n', 't', 'n');
  // DDT holds Ca A Ca^T at this point; taking X away and then scaling by -2 leaves 2 X - 2 Ca A
  // Ca^T.
  matadds("X", -1.0, "DDT");
  matscal("DDT", -2.0);
  matrem("CA");
}

}  // namespace xal
