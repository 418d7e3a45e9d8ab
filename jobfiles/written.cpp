#include "jobfiles/written.h"

#include <map>

namespace xal {
namespace {

// The pass each file was last written in; the present pass.
std::map<std::string, long> g_pass_of;
long g_pass = 0;

}  // namespace

void note_written(const std::string& path) { g_pass_of[path] = g_pass; }
void note_removed(const std::string& path) { g_pass_of.erase(path); }
bool written_in_run(const std::string& path) { return g_pass_of.count(path) != 0; }

bool written_in_pass(const std::string& path) {
  const auto it = g_pass_of.find(path);
  return it != g_pass_of.end() && it->second == g_pass;
}

void begin_pass() { ++g_pass; }

void written_reset() {
  g_pass_of.clear();
  g_pass = 0;
}

}  // namespace xal
