// Route-line deck converter.
//
// A route-line deck is a header of "%" lines (%mem=, %chk=, %rwf=), a route
// line beginning with "#" (method/basis and job words), further route
// lines up to a blank line, a title section up to a blank line, the charge
// and multiplicity and the molecule. `rteconv` turns it into the equivalent
// native deck.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

// Rewrites a route-line working deck on unit `inp` as a native deck, writes
// the native deck to <jobname>.xal as well, and leaves the unit rewound. A
// deck without a route line (no line whose first non-blank character is
// "#" before a "$" line or the end) is left untouched. When a column-1 word
// of the deck contains "conv" (any case), the program reports the
// conversion on the output unit and stops with status 0 instead.
// Reads "jobname" and "iout". Uses unit 1 (scratch, then the .xal file).
// Stops through fatalerr on a bad "%mem=" value and on a deck that ends
// before its charge and multiplicity. `input_path`, when given, is the deck
// file the job was started on: a .xal file that is that deck is not
// overwritten (the user's deck would be lost); the working deck is still
// converted and a warning says so.
void rteconv(int inp, const std::string& input_path = {});

// Option reader of the route lines. Reads 80-column lines from `unit` and
// matches each word (first four characters, lower-cased) against the nopt
// packed 4-character `words`; arrays as for readopt (framework/optread.h):
// ivals and rvals 3 per option, cvals one 256-character text per option,
// found 0/1 per option (cleared first). A word not in the table ends the
// reading: as the first word of a following line the line is left for the
// next read (unit stepped back); otherwise "wrong keyword= " + word is
// reported through warnmsg. Value kinds: 0 none, 1-3 integers, 11-13
// reals, 21 text; another kind with a value stops with "Wrong ioptyp".
void readop2(int unit, int nopt, std::string_view words, std::span<const int> types,
             std::span<int> ivals, std::span<double> rvals, std::span<std::string> cvals,
             std::span<int> found);

}  // namespace xal
