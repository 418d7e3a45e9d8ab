// The window's settings of a deck it wrote, so that an existing deck comes
// back into the controls instead of being replaced by blank ones.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "inpmaker/geominput.h"
#include "inpmaker/geometry.h"
#include "inpmaker/jobsettings.h"
#include "inpmaker/rules.h"

namespace inpmaker {

struct Restored {
  JobSettings js;
  WindowState ws;       // not modified
  int basis_entry = 0;  // the entry of the basis list
};

// The choices and entries of the window that give exactly `text` (a deck as
// saved; one final line feed is not counted), made through the window's
// rules as a user makes them: the entries, the calculation type, the method
// with its functional or semi-empirical method, a basis of the list, the
// properties, the style and the geometry form. The geometry, the builder
// file's name and whether there is one are those of the session. None when
// no choices give the text: a deck of another program, or one edited by
// hand.
std::optional<Restored> restore_settings(std::string_view text, const Geometry& g,
                                         const BasisList& basis, const std::string& builder_name,
                                         bool has_builder);

}  // namespace inpmaker
