// The "scan" card: the scan's definition into the $scan line of .control.
#include <string>

#include "framework/depot.h"
#include "framework/fatal.h"
#include "framework/keys.h"
#include "framework/listread.h"
#include "framework/optcheck.h"
#include "framework/optread.h"
#include "framework/textutil.h"
#include "framework/units.h"
#include "jobfiles/fileio.h"
#include "jobfiles/resultsec.h"
#include "optimizer/jobs/scan.h"

namespace xal {

namespace {

constexpr int kCardLen = 80;

// The values the $scan line holds (F12.6).
constexpr OptionRange kValues[3] = {{"start", 0, -9999.999999, 99999.999999, "the field of the $scan line"},
                                    {"end", 0, -9999.999999, 99999.999999, "the field of the $scan line"},
                                    {"step", 0, -9999.999999, 99999.999999, "the field of the $scan line"}};

[[noreturn]] void unreadable() {
  fatalerr(1, "SCAN Module", "Problems Reading Data for Potential Scan - check input file");
}

}  // namespace

void scancard(int inp, int& nstep) {
  std::string line;
  io::read_cols(inp, line, kCardLen);
  if (nstep > 0) return;
  line = lower(line);
  int pos = 1, nc = 0, eq = 0;
  std::string word;
  auto next = [&](int len) {
    Rdword(line, pos, kCardLen, word, len, nc, eq);
    return nc > 0;
  };
  next(4);  // the card word
  ScanDef d;
  if (!next(4)) unreadable();
  d.word = word.substr(0, 4);
  if (d.word == "zmat") {
    d.zmat = true;
    if (!next(4)) unreadable();
    d.word = word.substr(0, 4);
  } else {
    const int natoms = d.word == "stre" ? 2 : d.word == "bend" ? 3 : 4;
    for (int k = 0; k < natoms; ++k)
      if (!next(256) || !parse_int(rtrim(word), d.atoms[k])) unreadable();
  }
  next(256);  // a word of the user's choice
  double v[3];
  for (double& x : v)
    if (!next(256) || !parse_real(rtrim(word), x)) unreadable();
  d.start = v[0];
  d.end = v[1];
  d.step = v[2];
  // A step of 0 never passes the end value.
  if (d.step == 0.0)
    fatalerr(9, "SCAN Module",
             "The scan step must not be 0: the scan would never reach its end (step " +
                 option_value_text(d.step) + ")");
  for (int k = 0; k < 3; ++k) option_in_range("SCAN Module", "scan", kValues[k], v[k]);
  // A step of the wrong sign never reaches the end: not even the first point.
  if ((d.end - d.start) * d.step < 0.0)
    option_refused("SCAN Module", "scan", "step",
                   option_value_text(d.step) + " leads away from the end " + option_value_text(d.end) +
                       " (the start is " + option_value_text(d.start) + ")");
  setival(key::isumscf, 1);
  // Each scan is sized by its own primitive estimate.
  if (ivalexf(key::npscan)) delival(key::npscan);
  jfio::open_or_fail(1, jfio::job_file(".control"), io::Status::Old, "SCAN Module");
  WrSCAN(1, d.zmat, d.word, d.atoms[0], d.atoms[1], d.atoms[2], d.atoms[3], d.start, d.end, d.step);
  jfio::close(1);
}

}  // namespace xal
