/*
 * Gives a test a job environment of its own and the means to observe it. FreshJob::SetUp runs the
 * reset table, moves into a new temporary directory, loads the start-up settings and opens unit 6
 * on out.txt; TearDown closes the units and leaves the directory. The program state and the
 * current directory belong to the whole process, so two such tests cannot run at once in one
 * process. stop_output and expect_termination turn a stop, thrown as xal::Termination, into
 * something a test can inspect.
 */
#include "tests/support/xaltest.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "derivatives/cphf/cphfconv.h"
#include "derivatives/cphf/cphfsvc.h"
#include "derivatives/cphf/cphfxc.h"
#include "integrals/deriv/forcopt.h"
#include "derivatives/force/frcdrive.h"
#include "derivatives/force/frconee.h"
#include "derivatives/force/frcsvc.h"
#include "derivatives/cphf/cphfnucu.h"
#include "derivatives/hessian/hessmain.h"
#include "derivatives/hessian/hessvc.h"
#include "derivatives/force/symops.h"
#include "dft/dftfock.h"
#include "dft/dfthess.h"
#include "dft/dftmem.h"
#include "dft/xcfunset.h"
#include "driver/driver.h"
#include "framework/depot.h"
#include "framework/jobstat.h"
#include "framework/pool.h"
#include "framework/random.h"
#include "framework/scratchdir.h"
#include "framework/slv.h"
#include "framework/units.h"
#include "integrals/engine/boys.h"
#include "integrals/engine/datlog.h"
#include "integrals/fock/intstore.h"
#include "integrals/setup/intplan.h"
#include "integrals/setup/settings.h"
#include "integrals/setup/twotask.h"
#include "jobfiles/ckptfile.h"
#include "jobfiles/jobsumm.h"
#include "jobfiles/matstore.h"
#include "jobfiles/tapes.h"
#include "molecule/geometry.h"
#include "nmr/nmrrec.h"
#include "optimizer/jobs/dynamics.h"
#include "optimizer/jobs/optstate.h"
#include "optimizer/intcoords/transform.h"
#include "derivatives/force/ldcommon.h"
#include "properties/ffld/ffcard.h"
#include "properties/population/propmod.h"
#include "scf/diis.h"
#include "scf/scfopts.h"

namespace xaltest {

namespace {

// The reset of every layer and module that keeps program-wide state, in
// layer order (the chemistry folders as cmake/layers.cmake orders them):
// each brings its blocks back to their load-time values. A
// module that adds such state gives it one reset function and joins here.
struct ModuleReset {
  const char* owner;
  // A plain function pointer: a lambda in the table converts to it only without captures.
  void (*reset)();
};
// The entries run from top to bottom, so a reset that relies on another layer belongs below that
// layer's entry.
const ModuleReset kResets[] = {
    {"framework units",
     [] {
       // Units are closed before the scratch files are removed, and the prefixes and the folder
       // are cleared last.
       xal::io::close_all();
       xal::io::remove_job_scratch();
       xal::io::set_scratch_prefix("");
       xal::io::set_keep_prefix("");
       xal::io::set_scratch_folder("");
     }},
    {"framework messages", [] { xal::msgclear(); }},
    {"framework store", [] { xal::depot_reset_for_run(); xal::depotclr(); }},
    {"framework pool", [] { int st = 0; xal::freework(st); xal::meminit(0); }},
    {"framework fatal", [] { xal::set_err_output_unit(0); }},
    {"framework random numbers", xal::random_reset},
    {"framework job status and loops under way", xal::jobstat_reset},
    {"jobfiles matrices", xal::matreset},
    {"jobfiles tapes", xal::tapeinit},
    {"jobfiles summary", xal::jobsumm_reset},
    {"jobfiles checkpoints", xal::ckpt_reset},
    {"molecule", xal::geometry_reset},
    {"integrals settings", xal::integral_settings_reset},
    {"integrals logic tables", xal::datlog_reset},
    {"integrals task set-up", xal::twotask_reset},
    {"integrals storage plan", xal::storcom_reset},
    {"integrals stored-integral record", xal::intstore_reset},
    {"integrals Boys tables", xal::boys_reset},
    {"dft memory table", xal::dftmem_reset},
    {"dft Fock pass sums", xal::dftfock_reset},
    {"dft Hessian statistics and kernels", xal::dfthess_reset},
    {"dft functional weights", xal::xccoef_reset},
    {"force-field module state", xal::ffld_reset},
    {"scf DIIS subspace", xal::diis_reset},
    {"scf card arrays", xal::scf_module_reset},
    {"properties at the nuclei: the card's word", xal::prop_module_reset},
    {"derivatives settings record", xal::forcopt_reset},
    {"derivatives operation signs", xal::opsigns_reset},
    {"derivatives module record", xal::ldcommon_reset},
    {"derivatives FORCE module", [] {
       xal::frcdrive_reset();
       xal::frcsvc_reset();
       xal::set_force_term_hook(nullptr);
     }},
    {"derivatives CPHF services", xal::cphfsvc_reset},
    {"derivatives CPHF convergence report", xal::cphfconv_reset},
    {"derivatives CPHF exchange-correlation step", xal::cphfdft_reset},
    {"derivatives Hessian services", xal::hessvc_reset},
    {"derivatives open-shell CPHF build", [] { xal::set_cphfnucu_fock({}); }},
    {"derivatives Hessian module", xal::hess_steps_reset},
    {"optimizer run state", xal::intc_reset},
    {"optimizer dynamics", xal::dyna_reset},
    {"optimizer card estimate", xal::optcard_reset},
    {"optimizer passes without forces", xal::optdrive_reset},
    {"optimizer dispatcher services", xal::optimize_services_reset},
    {"nmr records", xal::nmr_records_reset},
    {"driver task targets",
     [] {
       // The default targets go in first; the CPHF kernels and the MP2 gradient are then installed
       // on top of them.
       xal::slv_install(xal::slv_default_targets());
       xal::cphf_install_kernels();
       xal::mp2_install_gradient();
     }},
    {"driver module table", xal::reset_module_table},
};

}  // namespace

void reset_program_state() {
  for (const auto& r : kResets) r.reset();
}

void alloc_pool(int words) {
  int st = 0;
  xal::allocwork(words, st);
  // On failure ASSERT_EQ returns from this function alone: the calling test goes on, with the
  // failure recorded but without the two set-up calls below.
  ASSERT_EQ(st, 0);
  xal::meminit(0);
  int first = 0;
  xal::getmem(0, first);
}

int pool_requests() {
  // memstat reports all six values at once; the other five are received here and dropped.
  int nreq, nmark;
  xal::PoolWord lastw, avail, highw, basem1;
  xal::memstat(nreq, nmark, lastw, avail, highw, basem1);
  return nreq;
}

std::filesystem::path make_temp_dir(const std::string& tag) {
  // The process number separates test programs running side by side, the counter separates calls
  // within one; atomic, so threads cannot draw the same number.
  static std::atomic<int> counter{0};
  // One folder: a parameterised test's name holds slashes.
  std::string leaf = tag;
  std::replace(leaf.begin(), leaf.end(), '/', '_');
  auto base = std::filesystem::temp_directory_path() /
              ("xaltest-" + std::to_string(::getpid()) + "-" + leaf + "-" +
               std::to_string(counter++));
  // TearDown keeps the folder of a failed test and process numbers come round again, so an old
  // folder of this name may exist; without the removal its files would show up in the new test.
  std::filesystem::remove_all(base);
  std::filesystem::create_directories(base);
  return base;
}

std::filesystem::path source_path(const std::string& rel) {
  // Only an unset variable selects XAL_TREE. A relative value is resolved against the current
  // directory, which in a FreshJob test is the temporary one.
  const char* src = std::getenv("XAL_SOURCE_DIR");
  const std::filesystem::path top =
      src ? std::filesystem::path(src)
          : std::filesystem::path(XAL_TREE);
  return top / rel;
}

std::string source_text(const std::string& rel) {
  std::ifstream f(source_path(rel), std::ios::binary);
  // The expectation does not end the function, so an unreadable file still returns the empty text.
  EXPECT_TRUE(f) << rel;
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void FreshJob::SetUp() {
  // The reset comes first because it clears the settings and closes the units that the rest of
  // SetUp puts in place.
  reset_program_state();
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  dir = make_temp_dir(std::string(info->test_suite_name()) + "." + info->name());
  // Saved before the move, since TearDown has to go back there.
  old_cwd_ = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  xal::setival("accu", 15);
  xal::depotini();
  xal::integral_defaults();
  xal::physcon();
  xal::setival("iout", 6);
  xal::setival("icond", 8);
  xal::io::OpenSpec spec;
  xal::io::open(6, (dir / "out.txt").string(), spec);
  // The reset set this unit to 0; with 6 the message of a stop lands in out.txt, where stop_output
  // looks for it.
  xal::set_err_output_unit(6);
}

void FreshJob::TearDown() {
  xal::io::close_all();
  xal::io::set_scratch_folder("");
  // The test must leave its directory, and have its units closed, before the directory can be
  // deleted on every platform.
  std::filesystem::current_path(old_cwd_);
  std::error_code ec;
  // A failed test keeps its files for inspection. The error code stops a failing removal from
  // throwing out of TearDown.
  if (!HasFailure()) std::filesystem::remove_all(dir, ec);
}

std::string FreshJob::read_file(const std::string& name) const {
  // Unlike source_text, a missing file gives an empty string here and records no failure.
  std::ifstream f(dir / name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::string FreshJob::output() const {
  // The file is read through a second stream, which sees only what unit 6 has already written out.
  xal::io::flush(6);
  return read_file("out.txt");
}

std::string FreshJob::stop_output(const std::function<void()>& fn) {
  // The length in bytes marks where the new text starts: with 120 bytes before and 200 after, the
  // last 80 are returned.
  const std::size_t before = output().size();
  expect_termination(fn);
  xal::io::OpenSpec spec;
  // Appending keeps the earlier text, on which both the offset and later calls of output depend.
  spec.append = true;
  xal::io::open(6, (dir / "out.txt").string(), spec);
  return output().substr(before);
}

xal::Termination expect_termination(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const xal::Termination& t) {
    return t;
  }
  ADD_FAILURE() << "expected the job to stop";
  return {-1, {}};
}

}  // namespace xaltest
