// Program main and job driver.
//
// progmain prepares the program-wide stores, runs one job through DRIVER
// and ends the program by throwing xal::Termination, which main() catches:
//   status 0, " JOB FINISHED"  after a normal end;
//   status 2, " JOB FINISHED"  when the driver ended the job because "forc"
//                               followed an SCF that did not converge, when
//                               a card word was not a card, or when an
//                               optimisation stopped at its cycle limit
//                               (the deck went on after its "jump");
//   status 1                    after fatalerr (thrown by fatalerr itself).
//
// DRIVER reads the working deck (unit 30) card by card. The card word is the
// four characters from the first non-blank character of the line, lower-
// cased, compared with the 42 words of `cardtab`. Blank lines have no card
// word and are skipped without a message.
#pragma once
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "framework/cards.h"
#include "framework/slv_targets.h"

namespace xal {

[[noreturn]] void progmain();
// Serial task layer entry: runs DRIVER.
void slvmain();
// Runs one job; returns after the end-of-job lines.
void DRIVER();
// Parallel step statistics (writes nothing in a serial run: 'nslv' = 0).
void parstat(int unit, double cpumin, double elapmin);
// The task layer's targets: the module routines and their stand-ins
// (slv_placeholders.cpp); progmain installs them.
const SlvTargets& slv_default_targets();
// Puts the frequency module's response kernels into the CPHF solvers'
// service table (derivatives/cphf/cphfsvc.h), and the frequency and optimizer
// modules' symmetry routines into the Hessian's (derivatives/hessian/hessvc.h).
void cphf_install_kernels();
// Puts the MP2 gradient into the FORCE module's service table.
void mp2_install_gradient();

// Loop counters that survive from one pass through a loop card to the next.
struct LoopCounters {
  int ncycle = 0;   // optimisation cycle
  int nscan = 0;    // scan and reaction-path step (shared)
  int ndyn = 0;     // molecular-dynamics step
  int nqmmm = 0;    // QM/MM pass
  int ffstate = 0;  // force-field state word
};

// The driver's state for one job (reset when DRIVER starts).
struct DriverState {
  std::int64_t memreq = 2000000;  // memory request, words ('lcore')
  std::int64_t incore = 0;        // in-core integral words
  std::int64_t indisk = 0;        // disk integral words
  int ioffset = 0;
  bool sized = false;             // work pool allocated
  bool mem_card = false;          // a memory card read before the pool was sized
  int lcore = 0;                  // words of the allocated pool
  double cpu_prev = 0, wall_prev = 0, wall_start = 0;
  std::string step = "INIT";      // step name (4 characters)
  bool guess_done = false;
  bool basis_read = false;
  bool scf_done = false;          // an SCF ran since the last geometry or basis step
  bool scf_on_geometry = false;   // an SCF ran since the last geometry step (a dual-basis MP2)
  bool model_done = false;        // a force-field or semi-empirical step ran since the last optimisation pass
  bool lmp2_after_scf = false;    // an lmp2 step ran after the last SCF and no mp2 since (no gradient of its own)
  bool geom_read_card = true;     // geometry step reads its card
  int natom = 0, ndummy = 0;      // from the last geometry step
  LoopCounters loops;
  int exit_status = 0;            // 2 after a step that did not do its work (jobstat_exit_status)
};
const DriverState& driver_state();

// The callees of the card actions. DRIVER dispatches with a switch over the
// card number and calls each module entry through this table; its members
// are the real entries (modules.h) unless a test replaced them.
struct ModuleTable {
  std::function<void(int, bool)> nuclrea;
  std::function<void(int, double*, int&, int&)> geomprep;
  std::function<void(int, int, double*, double*, double*)> symload;
  std::function<void(int)> basmain, intecard, scfentry;
  std::function<void(int)> scfcheck;  // the "scf" card's options, read ahead
  std::function<void(int, bool)> guessinp;
  std::function<void(int, double*, int)> guessmain;
  std::function<void()> FrcDrive;
  std::function<void(int, int, int)> optcard;
  std::function<void(int, double*, bool&)> OPTGEOM;
  std::function<void(int&, bool&, int)> dynamain;
  std::function<void(int, int&)> scancard;
  std::function<void(int, double*, bool&, int)> SCANSET;
  std::function<void(int, int&)> pathcard;
  std::function<void(int, double*, bool&, bool&)> PATHSET;
  std::function<void(int)> freqcard;
  std::function<void(int, double*)> FREQ;
  std::function<void(int)> numhcard;
  std::function<void(int, double*, bool&)> HESSNUM;
  std::function<void(int)> numpcard;
  std::function<void(int, double*, bool&)> POLNUM;
  std::function<void()> polarmain, hessmain, newtransloc, nmrshift;
  std::function<void(std::string_view, int, int)> cosmo_init;
  std::function<void(int, int&)> rdffld;
  std::function<void(int&, int, double*)> FFIELD;
  std::function<void(int, int&)> rdqmmm;
  std::function<void(int, double*, int&)> qmmmdrv;
  std::function<void(int)> rdpop;
  std::function<void(int, double*)> POPML;
  std::function<void(int)> rdprop;
  std::function<void(int, double*)> PROPERTY;
  std::function<void(int)> nborun, rdsemi;
  std::function<void(int, int, double*, int)> SEMIEMP;
  // Services of other subsystems that card actions call.
  std::function<void()> slvcmp2;
  std::function<void(bool)> symimg;
  std::function<void(int, int)> tapescan;
  std::function<void(int)> JobSumm;
};
ModuleTable& module_table();
// Restores the real entries.
void reset_module_table();

// Placeholder support: skip_card (framework/cards.h) consumes a card.
// Stops the job: card <current step> is not available in this build.
[[noreturn]] void card_not_available();

}  // namespace xal
