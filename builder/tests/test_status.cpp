// The status fields per tool and mode.
#include <gtest/gtest.h>

#include "builder/core/status.h"

namespace orvane {
namespace {

// Texts are matched letter for letter, with their spelling and padding: mode 24 has no leading
// space where the other named tools have one. A change of wording in status_texts has to be
// repeated here.
TEST(BuilderStatus, ToolAndHintTexts) {
  struct Case {
    int mode;
    const char* tool;
    const char* hint_start;
  } cases[] = {
      {0, " DEFAULT ", " [LMB]-Rotate   [LMB]+[SHIFT]-Z Rotate   [RMB]-Insert/Attach   "},
      {1, " ZOOM ", " [LMB] drag over area - Zoom Selection"},
      {5, " SELECT ", " [LMB] drag over empty space + [DRAG] + release - Box Selection  [LMB] presss"},
      {6, " HIDE NONESSENTIAL ", " [LMB] drag over area to select essential atoms"},
      {15, " REORIENT SELECTION ", " [LMB] to select the rotation origin"},
      {21, " BOND ORDER ", " [LMB] over a bond to cycle"},
      {24, "SELECT SEGMENT ", " [LMB] over any atom in a sgment  [LMB] presss"},
      {25, " MOVE TO ", " [LMB] over an atom, then enter coordinates"},
      {22, "", ""},
      {26, "", ""},
  };
  for (const Case& c : cases) {
    const StatusTexts t = status_texts(c.mode, 0, 0, 0, 0);
    // Searching backwards from position 0 can only match at the start, so this tests a prefix. An
    // empty start matches whatever the hint is, which leaves modes 22 and 26 checked by their
    // empty tool text.
    EXPECT_EQ(t.tool, c.tool) << c.mode;
    EXPECT_EQ(t.hint.rfind(c.hint_start, 0), 0u) << c.mode << ": " << t.hint;
  }
  EXPECT_EQ(status_texts(0, 0, 0, 0, 0).hint,
            " [LMB]-Rotate   [LMB]+[SHIFT]-Z Rotate   [RMB]-Insert/Attach   [CMB]-Zoom   "
            "[CMB]+[SHIFT]-Select   [CMB]+[CNTRL]-Move   [LMB]+[SHIFT]+[CNTRL]-Info");
  // The trailing space belongs to the text of mode 15.
  EXPECT_EQ(status_texts(15, 0, 0, 0, 0).hint.back(), ' ');
}

TEST(BuilderStatus, ModeFieldsAndColours) {
  struct Case {
    int unrestricted, torsion, selection, uff;
    const char *mode, *tors, *sel, *ffld;
    // Red, green and blue with 16 bits each: restricted shows green at full 0xFFFF, unrestricted
    // shows red.
    unsigned rgb[3];
  } cases[] = {
      {0, 0, 0, 0, " RESTRICTED ", " Torsion: Manual ", " Selection: Manual ", " FF: Sybyl5.2 ",
       {0x6666, 0xFFFF, 0x6666}},
      {1, 1, 1, 1, " UNRESTRICTED ", " Torsion: Auto ", " Selection: Auto ", " FF: Universal ",
       {0xFFFF, 0x6666, 0x6666}},
  };
  for (const Case& c : cases) {
    // The tool mode stays at 3 while the four settings change.
    const StatusTexts t = status_texts(3, c.unrestricted, c.torsion, c.selection, c.uff);
    EXPECT_EQ(t.mode, c.mode);
    EXPECT_EQ(t.torsion, c.tors);
    EXPECT_EQ(t.select, c.sel);
    EXPECT_EQ(t.ffld, c.ffld);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(t.mode_rgb[k], c.rgb[k]) << c.mode << k;
  }
}

}  // namespace
}  // namespace orvane
