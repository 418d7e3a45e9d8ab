// Unit-layer timings: direct-access writes and reads (512-byte records,
// full and half-filled, and 1 MiB records) and named-record tapes (WRI and
// REA of 1 MiB records, and REA of the last of 200 records after reading
// the first). Files live in a fresh folder under $TMPDIR (else /tmp); the
// page cache holds them, so the figures are the layer's own cost.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/units.h"
#include "jobfiles/tapes.h"

namespace {

namespace fs = std::filesystem;
namespace io = xal::io;

// A private folder, removed at exit; also the units' scratch folder.
const fs::path& bench_dir() {
  static const fs::path dir = [] {
    const char* t = std::getenv("TMPDIR");
    std::string tmpl = std::string(t && *t ? t : "/tmp") + "/xal-bench-XXXXXX";
    const char* made = ::mkdtemp(tmpl.data());
    if (made == nullptr) std::abort();
    io::set_scratch_folder(std::string(made) + "/");
    std::atexit([] {
      std::error_code ec;
      fs::remove_all(bench_dir(), ec);
    });
    return fs::path(made);
  }();
  return dir;
}

constexpr int kUnit = 60;
constexpr std::int64_t kRecords = 2048;

void open_direct(std::int64_t reclen) {
  io::OpenSpec how;
  how.status = io::Status::Replace;
  how.form = io::Form::Unformatted;
  how.access = io::Access::Direct;
  how.reclen = reclen;
  if (io::open(kUnit, (bench_dir() / "direct").string(), how) != 0) std::abort();
}

// Arguments: record length in bytes, bytes per record, 0 write / 1 read.
void BM_direct(benchmark::State& st) {
  const std::int64_t reclen = st.range(0), n = st.range(1);
  const bool reading = st.range(2) != 0;
  open_direct(reclen);
  std::vector<std::byte> data(std::size_t(n), std::byte{1});
  const std::int64_t records = std::max<std::int64_t>(4, kRecords * 512 / reclen);
  if (reading)
    for (std::int64_t r = 1; r <= records; ++r)
      if (io::write_direct(kUnit, r, data) != 0) std::abort();
  std::int64_t rec = 0;
  for (auto _ : st) {
    const std::int64_t r = rec++ % records + 1;
    if ((reading ? io::read_direct(kUnit, r, data) : io::write_direct(kUnit, r, data)) != 0)
      std::abort();
  }
  io::close(kUnit, true);
  st.SetBytesProcessed(st.iterations() * reclen);
}

constexpr int kTape = 7;  // a scratch tape
constexpr int kWords = 131072;  // 1 MiB

std::string record_name(int k) { return "r" + std::to_string(1000 + k); }

void fresh_tape() {
  io::close(10 + kTape, true);
  xal::tapeinit();
}

// Argument: records written before the timing restarts the tape.
void BM_tape_write(benchmark::State& st) {
  const int per_tape = int(st.range(0));
  const std::vector<double> a(kWords, 1.5);
  fresh_tape();
  int k = 0;
  for (auto _ : st) {
    if (k == per_tape) {
      st.PauseTiming();
      fresh_tape();
      k = 0;
      st.ResumeTiming();
    }
    xal::WRI(a.data(), kWords, kTape, 0, record_name(++k));
  }
  fresh_tape();
  st.SetBytesProcessed(st.iterations() * std::int64_t(kWords) * 8);
}

// Argument: the record read after record 1 (alternating, so every read
// repositions the tape).
void BM_tape_read(benchmark::State& st) {
  const int last = int(st.range(0));
  std::vector<double> a(kWords, 2.5);
  fresh_tape();
  for (int k = 1; k <= std::max(last, 2); ++k) xal::WRI(a.data(), kWords, kTape, 0, record_name(k));
  bool first = true;
  for (auto _ : st) {
    xal::REA(a.data(), kWords, kTape, record_name(first ? 1 : last));
    first = !first;
    benchmark::DoNotOptimize(a.data());
  }
  fresh_tape();
  st.SetBytesProcessed(st.iterations() * std::int64_t(kWords) * 8);
}

}  // namespace

BENCHMARK(BM_direct)
    ->Args({512, 512, 0})
    ->Args({512, 256, 0})
    ->Args({1 << 20, 1 << 20, 0})
    ->Args({1 << 20, 1 << 19, 0})
    ->Args({512, 512, 1})
    ->Args({1 << 20, 1 << 20, 1});
BENCHMARK(BM_tape_write)->Arg(200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_tape_read)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
