// The texts of the builder's six status fields and the mode field's
// background, from the tool and the modes.
#pragma once
#include <string>

namespace orvane {

struct StatusTexts {
  std::string tool, hint;                  // "status_tool", "status_bar"
  std::string mode, torsion, select, ffld;  // the four mode fields
  unsigned mode_rgb[3];                     // 16-bit colour of the mode field
};

// The tool's status message: its tool text, a tab and its hint; empty for
// a number without one.
const char* tool_message(int build_mode);
StatusTexts status_texts(int build_mode, int unrestricted, int auto_torsion, int auto_selection,
                         int ff_is_uff);

}  // namespace orvane
