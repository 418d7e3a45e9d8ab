// Saving the deck: the checks come before anything is written, and the
// deck and the ".ils" list beside the builder file are written beside and
// renamed over, so a refused or failed save leaves every file whole.
#pragma once
#include <functional>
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
  // Whether an existing deck is one of this window's (its settings come
  // back into the controls); another is replaced only with `replace`.
  std::function<bool(const std::string& text)> ours;
  bool replace = false;
};

struct SaveResult {
  bool saved = false;
  std::string deck;     // the path written (or refused)
  std::string problem;  // the "Input File Problem" text when refused
  std::string question;  // asked before another program's deck is replaced; nothing written
  bool standalone = false;  // show the "Standalone Input File" note first
};

// The "Standalone Input File" note for the deck saved. Such a deck belongs
// to no builder file: save_deck records it as the builder's standalone deck
// ($HOME/.orvane/standalone), the last entry of the builder's Calculation
// menu.
std::string standalone_note(const std::string& deck);

// The deck path Save writes for the file-name entry.
std::string deck_path_for(const std::string& entry, const std::string& builder_path,
                          const std::string& start_deck);

// The checks, then the question when the deck file exists, is not one of
// this window's and holds another text, then the deck and the list (a
// standalone deck: the standalone file).
SaveResult save_deck(const SaveRequest& r, std::ostream& err);

}  // namespace inpmaker
