// MOPAC internal coordinates: three header lines, then one line a centre
// "sym r fr a fa d fd na nb nc" (centre numbers 1-based). Centre 1 at the
// origin, centre 2 on +z, centre 3 in the xz plane. A line that is not a
// centre line ends the geometry; one shaped like a centre line whose symbol
// is not in the table stops the job, naming the line.
#include "molecule/readmopac.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "framework/atoms.h"
#include "framework/fatal.h"
#include "framework/geomutil.h"
#include "framework/listread.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "molecule/readers.h"
#include "molecule/readforeign.h"

namespace xal {

void mopcross(const double* u, const double* v, double* w) {
  w[0] = u[1] * v[2] - u[2] * v[1];
  w[1] = u[2] * v[0] - u[0] * v[2];
  w[2] = u[0] * v[1] - u[1] * v[0];
}

void mopplace(double* v, const double* k, double c, double s) {
  const double kv = vdot(3, k, v);
  double kx[3];
  mopcross(k, v, kx);
  for (int i = 0; i < 3; ++i) {
    const double p = kv * k[i];
    v[i] = p + c * (v[i] - p) + s * kx[i];
  }
}

void bondvec(const double* from, const double* to, double* u) {
  double len = 0.0;
  for (int i = 0; i < 3; ++i) {
    u[i] = to[i] - from[i];
    len += u[i] * u[i];
  }
  len = std::sqrt(len);
  if (len <= 1e-6) fatalerr(1, "bondvec", "bondvec called with coinciding atoms");
  for (int i = 0; i < 3; ++i) u[i] /= len;
}

void azimuth(const double* w, double r, double a, double d, double* p) {
  if (std::sqrt(w[0] * w[0] + w[1] * w[1]) < 1e-4)
    fatalerr(1, "azimuth", "vectors in azimuth are almost collinear");
  const double pi = 4.0 * std::atan(1.0);
  double phi;
  if (std::fabs(w[0]) > 1e-6) {
    phi = std::atan(w[1] / w[0]);
    if (w[0] < 0.0) phi += pi;
  } else {
    phi = w[1] > 0.0 ? pi / 2 : -pi / 2;
  }
  p[0] = r * std::sin(a) * std::cos(phi + d);
  p[1] = r * std::sin(a) * std::sin(phi + d);
  p[2] = -r * std::cos(a);
}

void mopatoms(const double* xnc, const double* xnb, const double* xna, double r, double a, double d,
              double* out) {
  double e1[3], e2[3], p[3];
  bondvec(xnb, xnc, e1);
  bondvec(xnb, xna, e2);
  const double s = std::sqrt(e2[0] * e2[0] + e2[1] * e2[1]);
  if (s < 1e-8 && e2[2] > 0.0) {
    azimuth(e1, r, a, d, p);
  } else {
    // The rotation that turns e2 onto +z, and back.
    double k[3] = {1.0, 0.0, 0.0};
    double c = -1.0, sn = 0.0;
    if (s >= 1e-8) {
      k[0] = e2[1] / s;
      k[1] = -e2[0] / s;
      k[2] = 0.0;
      c = e2[2];
      sn = std::sqrt(std::max(0.0, 1.0 - e2[2] * e2[2]));
    }
    mopplace(e1, k, c, sn);
    azimuth(e1, r, a, d, p);
    mopplace(p, k, c, -sn);
  }
  for (int i = 0; i < 3; ++i) out[i] = p[i] + xna[i];
}

void readmopac(int inp, std::span<double> xnuc, int& nat) {
  ReaderInput in(inp);
  const double deg = std::atan(1.0) / 45.0;
  const int room = int(xnuc.size() / 5);
  std::string line;
  nat = 0;
  for (int k = 0; k < 3; ++k) {
    const int rc = in.get(line);
    if (rc == io::kEof)
      fatalerr(1, "readmopac", "End of file in the three MOPAC header lines (" + in.source() + ")");
    if (rc != 0) reader_fail(2, "readmopac", "Read error in MOPAC input", in);
  }
  for (;;) {
    const int rc = in.get(line);
    if (rc == io::kEof) return;
    if (rc != 0) reader_fail(2, "readmopac", "Read error in MOPAC input", in);
    line = pad(ltrim(line), 80);
    const std::string sym = lower(line.substr(0, 2));
    const int z = reader_symz(sym);
    if (z < 0) {
      // A line shaped like a centre line (a word, then a number) with a
      // symbol not in the table is a mistake; any other line (an empty one,
      // a line of zeros) ends the geometry.
      const std::size_t b = line.find(' ');
      double first = 0.0;
      ListReader after(std::string_view(line).substr(std::min(b, line.size())));
      const bool word = std::isalpha(static_cast<unsigned char>(line[0])) != 0;
      if (word && after.next_real(first) == 0)
        reader_fail(5, "readmopac",
                    "Unknown atomic symbol \"" + line.substr(0, b) + "\" on a MOPAC centre line", in);
      return;
    }
    const int i = nat + 1;
    reader_room_check("readmopac", i, room);
    double* rec = xnuc.data() + 5 * (i - 1);
    rec[0] = z;
    rec[1] = rec[2] = rec[3] = 0.0;
    set_atom_label(rec, sym + "      ");
    nat = i;
    const std::string rest = line.substr(2);
    // r fr a fa d fd na nb nc; fewer than `need` readable values is an error.
    double r = 0.0, a = 0.0, d = 0.0;
    int fr = 0, fa = 0, fd = 0, na = 0, nb = 0, nc = 0;
    auto read_nine = [&](bool with_dihedral) {
      ListReader lr(rest);
      if (lr.next_real(r) || lr.next_int(fr) || lr.next_real(a) || lr.next_int(fa)) return false;
      if (with_dihedral && (lr.next_real(d) || lr.next_int(fd))) return false;
      return lr.next_int(na) == 0 && lr.next_int(nb) == 0 && lr.next_int(nc) == 0;
    };
    if (i == 1) continue;
    if (i == 2) {
      ListReader lr(rest);
      if (lr.next_real(r) != 0)
        reader_fail(3, "readmopac", "MOPAC centre 2 has no bond length", in);
      rec[3] = r;
      continue;
    }
    if (i == 3) {
      if (!read_nine(true) && !read_nine(false))
        reader_fail(3, "readmopac", "MOPAC centre 3 line ends before its seven numbers", in);
      a *= deg;
      const double* x2 = xnuc.data() + 5;
      if (na == 2 && nb == 1) {
        rec[1] = r * std::sin(a);
        rec[3] = x2[3] - r * std::cos(a);
      } else if (na == 1 && nb == 2) {
        rec[1] = r * std::sin(a);
        rec[3] = r * std::cos(a);
      } else {
        fatalerr(4, "readmopac", "incorrect connecting atoms for atom #3", na, nb);
      }
      continue;
    }
    if (!read_nine(true))
      reader_fail(3, "readmopac", "MOPAC centre line has fewer than nine numbers", in);
    if (na >= i || nb >= i || nc >= i || na < 1 || nb < 1 || nc < 1 || na == nb || na == nc ||
        nb == nc)
      fatalerr(5, "readmopac", "error in connectng atom definition at ", i, nc);
    auto pos = [&](int j) { return xnuc.data() + 5 * (j - 1) + 1; };
    mopatoms(pos(nc), pos(nb), pos(na), r, a * deg, d * deg, rec + 1);
  }
}

}  // namespace xal
