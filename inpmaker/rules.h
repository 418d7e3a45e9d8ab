// The rules of the job window as functions of the settings record and the
// window's own state, each also telling which controls are sensitive. The
// GTK window only mirrors this state.
#pragma once
#include <array>
#include <string>

#include "inpmaker/jobsettings.h"

namespace inpmaker {

// Entries of the method combos, from 0.
enum MethodChoice { kChooseNone, kChooseSemi, kChooseHf, kChooseDft, kChooseMp2 };
// Property buttons.
enum Button { kFreqButton, kEfgButton, kSpinButton, kPopButton, kNmrButton, kVcdButton,
              kCosmoButton, kButtons };

// The entries of the functional and semi-empirical combos.
inline constexpr std::array<const char*, 24> kFunctionals = {
    "O3LYP", "OLYP", "OPW91", "OVWN",  "OVWN5", "B3LYP", "BLYP", "B3PW91", "BPW91", "BVP86", "BVWN", "BVWN5",
    "SVWN",  "SVWN5", "HFS",  "HFB",   "B97",   "B97-1", "B97-2", "BP86",  "OP86",  "HCTH",  "PW91", "PBE"};
inline constexpr int kDefaultFunctional = 5;  // B3LYP
inline constexpr std::array<const char*, 4> kSemiMethods = {"PM3", "AM1", "MNDO", "MINDO"};

struct WindowState {
  int calc_type = 0;  // 0 single point, 1 geometry optimisation
  int method = kChooseNone;
  std::string dft = "B3LYP", semi = "PM3";
  std::array<bool, kButtons> on{};
  int style = 0;      // 0 XAL style, 1 Tamsel style
  int included = 0;   // geometry included in the deck
  bool has_builder = true;
  bool modified = false;
};

struct Sensitivity {
  bool sp_combo = false, opt_combo = false, basis = false, dft = false, semi = false;
  std::array<bool, kButtons> button{};
  bool input_row = false, geom_row = false;
};

Sensitivity sensitivity(const JobSettings& js, const WindowState& ws);

void choose_calc_type(JobSettings& js, WindowState& ws, int type);
// The text of the dialog to show ("" for none): MP2 needs multiplicity 1.
std::string choose_method(JobSettings& js, WindowState& ws, int choice);
void change_multiplicity(JobSettings& js, WindowState& ws, const std::string& text);
void toggle_property(JobSettings& js, WindowState& ws, Button b, bool on);
void choose_basis(JobSettings& js, WindowState& ws, const std::string& value);
void choose_dft(JobSettings& js, WindowState& ws, const std::string& functional);
void choose_semi(JobSettings& js, WindowState& ws, const std::string& method);
void choose_style(JobSettings& js, WindowState& ws, int style);
void choose_geometry(JobSettings& js, WindowState& ws, int included);

inline constexpr const char* kMp2Message =
    "MP2 only available for closed shell calculations (i.e. Multiplicity=1)";

}  // namespace inpmaker
