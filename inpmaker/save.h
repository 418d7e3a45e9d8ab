// Saving the deck: the checks come before anything is written, and the
// deck and the ".ils" list beside the builder file are written beside and
// renamed over, so a refused or failed save leaves every file whole.
#pragma once
#include <iosfwd>
#include <string>

namespace inpmaker {

struct SaveRequest {
  std::string entry;         // the file-name entry
  std::string builder_path;  // empty without a builder file
  std::string start_deck;    // the deck path at start (its folder serves without a builder file)
  int included = 0;
  int style = 0;
  std::string memory;
  std::string text;  // the preview; a line feed is added
};

struct SaveResult {
  bool saved = false;
  std::string deck;     // the path written (or refused)
  std::string problem;  // the "Input File Problem" text when refused
  bool standalone = false;  // show the "Standalone Input File" note first
};

inline constexpr const char* kStandaloneNote =
    "A standalone input file (hardcoded geometry) is not\n"
    "associated with the geometry (.xlb) file on which\n"
    "it is based.  To launch a XAL job with this input\n"
    "file go to:\n\n"
    "     Calculation->Job Input->Browse\n\n"
    "and select this input file. Then:\n\n"
    "     Calculation->Submit Job\n";

// The deck path Save writes for the file-name entry.
std::string deck_path_for(const std::string& entry, const std::string& builder_path,
                          const std::string& start_deck);

SaveResult save_deck(const SaveRequest& r, std::ostream& err);

}  // namespace inpmaker
