// The two deck writers: the main program's own card syntax and the
// Tamsel style (route line and Z-matrix). The last line of either text has
// no line feed; Save adds one.
#pragma once
#include <iosfwd>
#include <span>
#include <string>

#include "inpmaker/geometry.h"
#include "inpmaker/jobsettings.h"

namespace inpmaker {

enum Style { kXalStyle = 0, kTamselStyle = 1 };

// Appends " word=value" for each set value option that differs from its
// default, " word" for each set flag, then a line feed.
void append_options(std::string& buf, const OptionTable& t, std::span<const std::string> values);

void write_xal_input(std::string& buf, const JobSettings& js, const Geometry& g, int included);
// The length of the text before its final line feed was removed.
std::size_t write_tamsel_input(std::string& buf, const JobSettings& js, const Geometry& g,
                               std::ostream& err);
// The deck of the window in its style; without a memory value, with the
// memory card that holds every step (memory_card_millions).
void make_input_text(std::string& buf, const JobSettings& js, const Geometry& g, int included,
                     int style, std::ostream& err);

}  // namespace inpmaker
