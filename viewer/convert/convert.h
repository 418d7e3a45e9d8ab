// The converter that writes one viewer file from a finished job of the main
// program or from another program's geometry file.
#pragma once
#include <iosfwd>
#include <string>

namespace xalconv {

// Writes the viewer file for `file` on `out`; warnings and errors go to
// `err`. `style` is the word the viewer passes (the file kind: "out", "log",
// "coord", or a geometry style "xyz", "pdb", "mop", "car", "hin", "zmat",
// "rv90"); an empty or unknown word is taken from the file's extension.
// Returns 0 when a viewer file was written, 1 when the molecule could not be
// read (then `out` receives nothing). Reads only: no file beside `file` is
// written.
int convert(const std::string& file, const std::string& style, std::ostream& out,
            std::ostream& err);

}  // namespace xalconv
