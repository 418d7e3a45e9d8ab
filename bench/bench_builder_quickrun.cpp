// The builder's quick optimisation of a 482-atom alkane (C160H322, UFF)
// against zazar_uff alone on the same input: wall time of the whole run
// from the builder (start, the progress window, the moving atoms, the end)
// and of the optimiser fed and read through a pipe. Target: the builder at
// most 10 % slower. Run under an X server.
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "builder/core/ffinput.h"
#include "builder/gui/bwindow.h"
#include "builder/gui/quickrun.h"
#include "viewer/core/config.h"
#include "viewer/core/elements.h"
#include "viewer/core/fftypes.h"
#include "viewer/core/launch.h"

namespace {

using namespace orvane;
using Clock = std::chrono::steady_clock;

// A zig-zag chain of n carbons with its hydrogens, in bohr.
void alkane(BModel& m, int n) {
  // n carbons carry 2n + 2 hydrogens, and a chain without rings has one bond fewer than atoms: n =
  // 160 gives 482 atoms and 481 bonds.
  const int atoms = 3 * n + 2;
  grow_bmodel_to(m, atoms, atoms - 1, std::cerr);
  const double b = kBohrPerAngstrom;
  // Neighbouring carbons differ by 1.258 along x and 2 x 0.444 across it, which makes a bond of
  // 1.54 angstrom.
  const double dx = 1.258 * b, dy = 0.444 * b;
  int a = 0, k = 0;
  // Element numbers start at 0 for hydrogen, so carbon is 5. The index returned is what bond()
  // expects.
  auto add = [&](int element, int uff, double x, double y, double z) {
    m.atom_types[std::size_t(a)] = element;
    m.atom_uff_types[std::size_t(a)] = uff;
    m.atom_sybyl_types[std::size_t(a)] = element == 5 ? 1 : 13;
    m.atom_coords[a][0] = x;
    m.atom_coords[a][1] = y;
    m.atom_coords[a][2] = z;
    return a++;
  };
  auto bond = [&](int i, int j) {
    m.bonds[k][0] = i;
    m.bonds[k][1] = j;
    m.bonds[k][2] = 0;
    ++k;
  };
  const int c_uff = get_uff_type_num("C_3"), h_uff = get_uff_type_num("H_");
  int prev = -1;
  for (int i = 0; i < n; ++i) {
    const double y = (i % 2 ? dy : -dy);
    const int c = add(5, c_uff, i * dx, y, 0);
    if (prev >= 0) bond(prev, c);
    // The two hydrogens go to the outer side of the zig-zag, above and below its plane, at
    // sqrt(0.63² + 0.89²) = 1.09 angstrom.
    const double hy = y + (i % 2 ? 0.63 : -0.63) * b;
    bond(c, add(0, h_uff, i * dx, hy, 0.89 * b));
    bond(c, add(0, h_uff, i * dx, hy, -0.89 * b));
    if (i == 0) bond(c, add(0, h_uff, -1.03 * b, y - 0.36 * b, 0));
    if (i == n - 1) bond(c, add(0, h_uff, i * dx + 1.03 * b, y + (i % 2 ? 0.36 : -0.36) * b, 0));
    prev = c;
  }
  // Atoms and bonds are rewritten from index 0 and the counts set at the end, so a further call on
  // the same model restores the starting geometry.
  m.n_atoms = a;
  m.n_bonds = k;
  m.ff_kind = 1;
}

// Times the optimiser from launch to exit: the input is written and its pipe closed so that the
// child sees end of file, then the output is drained. Returns -1 if the launch fails.
double optimiser_alone(const BModel& m) {
  const auto t0 = Clock::now();
  int out = -1, in = -1, err = -1;
  const pid_t pid = launch_ext_app({ZAZAR_UFF}, out, in, err, std::cerr);
  if (pid <= 0) return -1;
  uff_output(m, in);
  ::close(in);
  char buf[65536];
  long lines = 0;
  for (;;) {
    // Reading until end of file keeps the child from blocking on a full pipe. An interrupted read
    // is repeated; any other error ends the loop like end of file.
    const ssize_t r = ::read(out, buf, sizeof buf);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    for (ssize_t i = 0; i < r; ++i) lines += buf[i] == '\n';
  }
  ::close(out);
  wait_child(pid, 600.0);
  std::printf("  zazar_uff wrote %ld lines\n", lines);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

// User plus system time of this process only; RUSAGE_SELF leaves out the child optimiser.
double cpu_seconds() {
  rusage r{};
  ::getrusage(RUSAGE_SELF, &r);
  return double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) +
         1e-6 * double(r.ru_utime.tv_usec + r.ru_stime.tv_usec);
}

// Starts the run as the builder does and turns the GTK main loop until the view no longer reports
// reading. The blocking iteration sleeps between events, so waiting adds little CPU time.
double from_builder(BuilderWindow& b) {
  const auto t0 = Clock::now();
  const double c0 = cpu_seconds();
  call_optimizer(b);
  std::printf("  started in %.3f s\n", std::chrono::duration<double>(Clock::now() - t0).count());
  while (quick_run_view().reading) g_main_context_iteration(nullptr, TRUE);
  // Taken before the report and the button press below, so neither counts in the result.
  const double s = std::chrono::duration<double>(Clock::now() - t0).count();
  std::printf("  builder's own CPU time %.3f s\n", cpu_seconds() - c0);
  const QuickRunView v = quick_run_view();
  std::printf("  builder: %s\n", v.pbar ? gtk_progress_bar_get_text(GTK_PROGRESS_BAR(v.pbar)) : "(no window)");
  if (v.button) gtk_button_clicked(GTK_BUTTON(v.button));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  // The last argument 0 keeps a value already set in the environment.
  setenv("GDK_GL", "legacy", 0);
  if (!gtk_init_check(&argc, &argv)) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  // At least one round runs, even if the argument is not a number, since atoi then gives 0.
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
  const int every = argc > 2 ? std::atoi(argv[2]) : 40;  // the animation interval
  conf().optimizer_uff_path = ZAZAR_UFF;
  if (open_builder("", 18) != 1) return 1;
  BuilderWindow& b = *builder_window();
  while (gtk_events_pending()) gtk_main_iteration();
  double best_alone = 1e30, best_builder = 1e30;
  for (int r = 0; r < repeats; ++r) {
    alkane(*b.model, 160);
    b.model->build->bdisp->ff_nsteps = 100000;  // converged by the optimiser, not cut
    b.model->build->bdisp->ff_anim_update = every;
    const double alone = optimiser_alone(*b.model);
    // Built again so that both runs start from the same geometry; the builder's run moves the
    // atoms of this model.
    alkane(*b.model, 160);
    const double built = from_builder(b);
    std::printf("run %d: %d atoms, zazar_uff alone %.3f s, from the builder %.3f s (%+.1f %%)\n", r + 1,
                b.model->n_atoms, alone, built, 100.0 * (built / alone - 1.0));
    // The two minima are kept separately and may come from different rounds, so the final
    // percentage need not match any single line above it.
    best_alone = std::min(best_alone, alone);
    best_builder = std::min(best_builder, built);
  }
  std::printf("best: alone %.3f s, builder %.3f s, %+.1f %%\n", best_alone, best_builder,
              100.0 * (best_builder / best_alone - 1.0));
  return 0;
}
