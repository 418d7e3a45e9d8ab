/*
 * Turns a save request into a deck on disk, or into a reason why not. The path is worked out
 * first, then the checks run in turn and the first that fails returns with a problem text, or with
 * a question the caller answers by calling again with replace set. The list beside the builder
 * file or the standalone record is updated only once the deck is written, so a failed write adds
 * no entry.
 */
#include "inpmaker/save.h"

#include <cctype>
#include <filesystem>
#include <ostream>

#include "inpmaker/decks.h"
#include "inpmaker/geominput.h"
#include "viewer/core/config.h"
#include "viewer/core/fileutil.h"
#include "viewer/core/jobfiles.h"

namespace inpmaker {

namespace {

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

std::string folder_of(const std::string& path) {
  const std::string d = orvane::dir_part(path);
  // "." for a bare name lets water.inp and water.xlb compare as being in the same folder.
  return d.empty() ? std::string(".") : d;
}

// The main program's memory card takes a whole number.
bool whole_number(const std::string& m) {
  // An empty entry or a single blank passes: no value was typed.
  if (m.empty() || m == " ") return true;
  // One leading plus is allowed: "+12" passes, while "+", "-4" and "12.5" do not.
  std::size_t i = (m[0] == '+') ? 1 : 0;
  if (i == m.size()) return false;
  for (; i < m.size(); ++i)
    if (!std::isdigit(static_cast<unsigned char>(m[i]))) return false;
  return true;
}

// The deck as the builder's standalone deck: its whole path, the first line
// of the user folder's "standalone" file.
void record_standalone(const std::string& deck, std::ostream& err) {
  std::string dir;
  if (!orvane::make_local_confdir(dir, orvane::process_env()) || dir.empty()) return;
  std::error_code ec;
  // Made absolute because a relative path would have a meaning only in this process's working
  // folder.
  const std::string path = std::filesystem::absolute(deck, ec).lexically_normal().string();
  const std::string file = dir + "/standalone";
  // The file is replaced whole, so it names just the last standalone deck. A failure is reported
  // but does not undo the save.
  if (!orvane::write_beside(file, "-tmp", [&](std::ostream& os) { return bool(os << path << '\n'); }))
    err << "Cannot write " << file << "\n";
}

}  // namespace

std::string standalone_note(const std::string& deck) {
  return "A standalone input file (hardcoded geometry) is not\n"
         "associated with the geometry (.xlb) file on which\n"
         "it is based.  The builder lists the last one saved\n"
         "at the end of its Calculation menu.  To launch a XAL\n"
         "job with this input file go to:\n\n"
         "     Calculation->" + orvane::base_part(deck) + "->Submit Serial Job\n";
}

std::string deck_path_for(const std::string& entry, const std::string& builder_path,
                          const std::string& start_deck) {
  std::string path = entry;
  if (!ends_with(path, "inp")) {
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // "water.xlb" becomes "water.inp". In "run.d/water" the dot lies before the slash and belongs
    // to the folder, so the result is "run.d/water.inp".
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
      path = path.substr(0, dot);
    path += ".inp";
  }
  // Only a bare name gets a folder; an entry with a slash is used as it stands.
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
    // The folders are compared as text, so the same folder may be spelled in two ways; a file of
    // the builder's name beside the deck settles it.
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
  // The test is for the XAL style only, whose decks name the basis on a card of its own. A SEMI=
  // card needs none.
  if (r.style == kXalStyle && r.text.find("BASIS=") == std::string::npos &&
      r.text.find("BASIS FILE=") == std::string::npos && r.text.find("SEMI=") == std::string::npos) {
    res.problem = "Please specify a basis set.";
    return res;
  }
  std::string existing;
  // Saving an unchanged deck again asks nothing. Without an `ours` function, an existing deck with
  // other text counts as foreign.
  if (!r.replace && orvane::isafile(res.deck) && read_text_file(res.deck, existing) == 0 &&
      existing != r.text + '\n' && !(r.ours && r.ours(existing))) {
    res.question = "The file\n\n" + res.deck +
                   "\n\nholds an input file whose settings this window\ncannot show.  Replace it?";
    return res;
  }
  const bool ok = orvane::write_beside(res.deck, "-tmp", [&](std::ostream& os) {
    os << r.text << '\n';
    // The stream's state tells write_beside whether the text went out completely.
    return bool(os);
  });
  if (!ok) {
    res.problem = "Unable to open " + res.deck + " for writting.";
    return res;
  }
  if (referenced) orvane::append_ils(r.builder_path, res.deck, err);
  if (res.standalone) record_standalone(res.deck, err);
  res.saved = true;
  return res;
}

}  // namespace inpmaker
