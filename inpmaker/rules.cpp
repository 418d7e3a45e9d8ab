/*
 * Keeps two records in step: the job settings that make up the deck, and the window state that the
 * controls show. Changing the multiplicity, calculation type or method clears the job and releases
 * the buttons, so those choices come first and the properties after them. Sensitivity is worked
 * out from both records on request and not stored. Apart from the MP2 check, the functions do not
 * refuse an insensitive control; the caller has to ask before calling.
 */
#include "inpmaker/rules.h"

namespace inpmaker {

namespace {

constexpr int kWindowSteps = 3;

// A comparison of text: "1" alone counts as closed shell.
bool closed_shell(const JobSettings& js) { return js.geom_opts[kMult] == "1"; }

// Methods, properties and their options of steps 1..3 cleared, later steps
// without calculation words, one step.
void clear_job(JobSettings& js) {
  for (int s = 1; s <= kWindowSteps; ++s) {
    for (Phase& ph : js.step(s).phase) clear_phase(ph);
    // Step 1 keeps its calculation word and basis, so a new method does not undo the chosen
    // optimisation or basis set.
    if (s > 1) {
      js.step(s).calc.clear();
      js.step(s).basis.clear();
    }
  }
  js.n_steps = 1;
}

void buttons_off(WindowState& ws) { ws.on.fill(false); }

// An optimisation has its method in phase 1 of step 1, a single point in phase 0.
int main_phase(const JobSettings& js) { return js.step(1).calc == "OPTImize" ? 1 : 0; }

// Frequencies by finite differences of gradients: step 2 runs NUMHess,
// step 3 the method of an optimisation once more at the final geometry.
void numerical_hessian(JobSettings& js) {
  Phase& p0 = js.phase(0, 1);
  // The analytic cards go first; both kinds of Hessian must not stand in the deck together.
  p0.props[kHess] = p0.props[kFreq] = false;
  const Phase& m = js.phase(main_phase(js), 1);
  const std::string method = m.method, param = m.param;
  for (int s = 2; s <= kWindowSteps; ++s)
    for (Phase& ph : js.step(s).phase) clear_phase(ph);
  Step& s2 = js.step(2);
  s2.calc = "NUMHess";
  Phase& in = s2.phase[1];
  in.props[kGeom] = true;
  js.option(1, 2, kGeomCard, "PRINt") = "1";
  js.option(1, 2, kGeomCard, "NOORient") = "NOORient";
  in.method = method;
  in.param = param;
  // A semi-empirical method gets no FORCe card, the same rule as in choose_method.
  if (method != "SEMI") in.props[kForce] = true;
  Phase& before = s2.phase[0];
  before.props[kGeom] = true;
  js.option(0, 2, kGeomCard, "PRINt") = "1";
  before.props[kFreq] = true;
  Step& s3 = js.step(3);
  s3.calc.clear();
  // After a single point step 3 stays empty, yet the job still counts three steps.
  if (main_phase(js) == 1) {
    s3.phase[0].method = method;
    if (method == "SCF DFT") s3.phase[0].param = param;
  }
  js.n_steps = 3;
}

void frequencies_off(JobSettings& js) {
  Phase& p0 = js.phase(0, 1);
  p0.props[kHess] = p0.props[kFreq] = false;
  // Steps 2 and 3 are cleared whether or not the numerical route was in use; the method and the
  // other properties of step 1 stay.
  for (int s = 2; s <= kWindowSteps; ++s) {
    js.step(s).calc.clear();
    for (Phase& ph : js.step(s).phase) clear_phase(ph);
  }
  js.n_steps = 1;
}

// The parameter slots the functional and semi-empirical combos feed.
void set_param(JobSettings& js, const std::string& value, std::string_view method) {
  js.phase(0, 1).param = value;
  js.phase(1, 1).param = value;
  js.phase(1, 2).param = value;
  // Step 3 repeats an optimisation's functional: keep it the same one.
  if (method == "SCF DFT" && js.phase(0, 3).method == method) js.phase(0, 3).param = value;
}

}  // namespace

Sensitivity sensitivity(const JobSettings& js, const WindowState& ws) {
  Sensitivity s;
  const bool tamsel = ws.style == 1;
  const int m = ws.method;
  const bool hf_dft = m == kChooseHf || m == kChooseDft;
  s.sp_combo = ws.calc_type == 0;
  s.opt_combo = ws.calc_type == 1;
  s.basis = hf_dft || m == kChooseMp2;
  s.dft = m == kChooseDft;
  s.semi = m == kChooseSemi;
  // Frequencies go with every method, because those without an analytic Hessian take the numerical
  // route.
  s.button[kFreqButton] = m != kChooseNone;
  s.button[kEfgButton] = hf_dft && !tamsel;
  s.button[kSpinButton] = hf_dft && !tamsel;
  s.button[kPopButton] = hf_dft;
  s.button[kNmrButton] = hf_dft && closed_shell(js);
  s.button[kCosmoButton] = (hf_dft || m == kChooseMp2) && !tamsel;
  // Uses the NMR entry set above, so it has to follow it; the closed shell condition comes in that
  // way.
  s.button[kVcdButton] =
      s.button[kNmrButton] && ws.on[kFreqButton] && ws.on[kNmrButton] && !tamsel;
  s.input_row = ws.has_builder;
  s.geom_row = ws.has_builder && !tamsel;
  return s;
}

void choose_calc_type(JobSettings& js, WindowState& ws, int type) {
  clear_job(js);
  buttons_off(ws);
  ws.method = kChooseNone;
  ws.calc_type = type;
  js.step(1).calc = type == 1 ? "OPTImize" : "";
  ws.modified = true;
}

std::string choose_method(JobSettings& js, WindowState& ws, int choice) {
  // The clearing comes before the MP2 check, so a refused MP2 leaves the window with no method and
  // no buttons pressed, not with the earlier choice.
  buttons_off(ws);
  clear_job(js);
  ws.modified = true;
  ws.method = kChooseNone;
  const int p = ws.calc_type == 1 ? 1 : 0;
  Phase& ph = js.phase(p, 1);
  switch (choice) {
    case kChooseSemi:
      // The basis is really gone: going back to Hartree-Fock needs a new choice of basis.
      js.step(1).basis.clear();
      ph.method = "SEMI";
      ph.param = ws.semi;
      break;
    case kChooseHf:
      ph.method = "SCF";
      break;
    case kChooseDft:
      ph.method = "SCF DFT";
      ph.param = ws.dft;
      break;
    case kChooseMp2:
      if (!closed_shell(js)) return kMp2Message;
      ph.method = "MP2";
      break;
    default:
      return "";
  }
  // An optimisation needs the gradient at each geometry.
  if (p == 1 && choice != kChooseSemi) ph.props[kForce] = true;
  ws.method = choice;
  return "";
}

void change_multiplicity(JobSettings& js, WindowState& ws, const std::string& text) {
  js.geom_opts[kMult] = text;
  // MP2, NMR and the analytic Hessian depend on the multiplicity, so the method has to be chosen
  // again.
  clear_job(js);
  buttons_off(ws);
  ws.method = kChooseNone;
  ws.modified = true;
}

void toggle_property(JobSettings& js, WindowState& ws, Button b, bool on) {
  ws.on[std::size_t(b)] = on;
  ws.modified = true;
  Phase& p0 = js.phase(0, 1);
  switch (b) {
    case kEfgButton:
      js.option(0, 1, kPropCard, "EFG") = on ? "EFG" : "";
      break;
    case kSpinButton:
      js.option(0, 1, kPropCard, "SPIN") = on ? "SPIN" : "";
      break;
    case kPopButton:
      p0.props[kPop] = on;
      break;
    case kNmrButton:
      p0.props[kNmr] = on;
      break;
    case kVcdButton:
      p0.props[kVcd] = on;
      break;
    case kCosmoButton:
      p0.props[kCosmo] = on;
      break;
    case kFreqButton:
      if (!on) {
        frequencies_off(js);
      } else if ((ws.method == kChooseHf || ws.method == kChooseDft) && closed_shell(js)) {
        // The analytic Hessian is used for closed shell Hartree-Fock and DFT only.
        p0.props[kHess] = p0.props[kFreq] = true;
      } else {
        numerical_hessian(js);
      }
      break;
    default:
      break;
  }
  // Checked after every toggle, so COSMO and frequencies end on the numerical route in whichever
  // order they are pressed. numerical_hessian clears kHess, so the next toggle does not rebuild
  // the steps.
  if (p0.props[kCosmo] && p0.props[kHess]) numerical_hessian(js);
  // Releasing NMR or frequencies takes VCD with it, in the window state and in the deck.
  if (!sensitivity(js, ws).button[kVcdButton]) {
    ws.on[kVcdButton] = false;
    p0.props[kVcd] = false;
  }
}

void choose_basis(JobSettings& js, WindowState& ws, const std::string& value) {
  js.step(1).basis = value;
  ws.modified = true;
}

void choose_dft(JobSettings& js, WindowState& ws, const std::string& functional) {
  // Remembered here for a later choose_method, while set_param updates a job that already exists.
  ws.dft = functional;
  set_param(js, functional, "SCF DFT");
  ws.modified = true;
}

void choose_semi(JobSettings& js, WindowState& ws, const std::string& method) {
  ws.semi = method;
  set_param(js, method, "SEMI");
  ws.modified = true;
}

void choose_style(JobSettings& js, WindowState& ws, int style) {
  ws.style = style;
  ws.modified = true;
}

void choose_geometry(JobSettings& js, WindowState& ws, int included) {
  // Both records hold this flag and must agree.
  ws.included = included;
  js.geom_included = included;
  ws.modified = true;
}

}  // namespace inpmaker
