#include "inpmaker/save.h"

#include <cctype>
#include <ostream>

#include "inpmaker/decks.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/jobfiles.h"

namespace inpmaker {

namespace {

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string folder_of(const std::string& path) {
  const std::string d = orvane::dir_part(path);
  return d.empty() ? std::string(".") : d;
}

// The main program's memory card takes a whole number.
bool whole_number(const std::string& m) {
  if (m.empty() || m == " ") return true;
  std::size_t i = (m[0] == '+') ? 1 : 0;
  if (i == m.size()) return false;
  for (; i < m.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(m[i]))) return false;
  return true;
}

}  // namespace

std::string deck_path_for(const std::string& entry, const std::string& builder_path,
                          const std::string& start_deck) {
  std::string path = entry;
  if (!ends_with(path, "inp")) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
      path = path.substr(0, dot);
    path += ".inp";
  }
  if (path.find('/') == std::string::npos) {
    const std::string& home = builder_path.empty() ? start_deck : builder_path;
    const std::string dir = orvane::dir_part(home);
    if (!dir.empty()) path = dir + "/" + path;
  }
  return path;
}

SaveResult save_deck(const SaveRequest& r, std::ostream& err) {
  SaveResult res;
  res.deck = deck_path_for(r.entry, r.builder_path, r.start_deck);
  const bool referenced = !r.builder_path.empty() && !r.included;
  if (referenced) {
    const std::string deck_dir = folder_of(res.deck), geom_dir = folder_of(r.builder_path);
    const std::string beside = deck_dir + "/" + orvane::base_part(r.builder_path);
    if (deck_dir != geom_dir && !orvane::isafile(beside)) {
      res.problem = "The geometry and the input files must be\nin the same directory.  Unable to save\n"
                    "input file:\n\n" +
                    deck_dir + "/" + orvane::base_part(res.deck) + "\n\nreferencing:\n\n" +
                    r.builder_path + "\n";
      return res;
    }
  }
  res.standalone = r.included != 0;
  if (!whole_number(r.memory)) {
    res.problem = "The memory value \"" + r.memory +
                  "\" is not a whole number.  Unable to save\ninput file:\n\n" + res.deck + "\n";
    return res;
  }
  if (r.style == kXalStyle && r.text.find("BASIS=") == std::string::npos &&
      r.text.find("BASIS FILE=") == std::string::npos && r.text.find("SEMI=") == std::string::npos) {
    res.problem = "Please specify a basis set.";
    return res;
  }
  const bool ok = orvane::write_beside(res.deck, "-tmp", [&](std::ostream& os) {
    os << r.text << '\n';
    return bool(os);
  });
  if (!ok) {
    res.problem = "Unable to open " + res.deck + " for writting.";
    return res;
  }
  if (referenced) orvane::append_ils(r.builder_path, res.deck, err);
  res.saved = true;
  return res;
}

}  // namespace inpmaker
