/*
 * Follows a job through its growing output and log files, then serves what comes after: comparing
 * geometries, starting the viewer and wording a stop message. Both files are reopened at each
 * step, so only the offsets, the tail and the end flags in JobFollow carry over, and the caller
 * must pass the same one each time. Once the end has been seen, the output is read no more, while
 * the log is still drained.
 */
#include "builder/core/jobout.h"

#include <vector>

#include <sstream>

#include <cstdio>
#include <memory>

#include "viewer/core/launch.h"
#include "viewer/core/vectors.h"

namespace orvane {

namespace {

constexpr std::size_t kChunk = 10000;
constexpr std::size_t kLogMinimum = 10;  // a log chunk this short waits for more
constexpr const char* kEndMark = "Termination on ";
constexpr const char* kErrorMark = "** Error no. ";
// 15 - 1 = 14 bytes can complete a mark cut at any point, yet cannot hold the longer mark whole.
constexpr std::size_t kTailKept = 14;  // the longer mark less one byte

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open_at(const std::string& path, long offset) {
  File f(std::fopen(path.c_str(), "rb"));
  if (f && std::fseek(f.get(), offset, SEEK_SET) != 0) f.reset();
  return f;
}

std::string read_chunk(std::FILE* f) {
  std::string chunk(kChunk, '\0');
  // Cut to what fread delivered, so an empty chunk means nothing more could be read now.
  chunk.resize(std::fread(chunk.data(), 1, kChunk, f));
  return chunk;
}

}  // namespace

std::string job_file_name(const std::string& job, const std::string& ext) {
  const auto dot = job.rfind('.');
  return (dot == std::string::npos ? job : job.substr(0, dot)) + ext;
}

JobStep job_follow_step(JobFollow& f, const std::string& out_path, const std::string& log_path) {
  JobStep s;
  File out = open_at(out_path, f.output_offset);
  if (!out) return s;
  s.out_open = true;
  while (!f.ended) {
    std::string chunk = read_chunk(out.get());
    if (chunk.empty()) break;
    for (char& c : chunk)
      if (c == '\0') c = ' ';
    f.output_offset += long(chunk.size());
    // the marks are looked for in the chunk with the end of the text before it
    const std::string seen = f.tail + chunk;
    // A failure also counts as an end. The loop tests the flag only at its top, so this chunk
    // still reaches out_text.
    if (seen.find(kErrorMark) != std::string::npos) f.ended = f.failed = true;
    if (seen.find(kEndMark) != std::string::npos) f.ended = true;
    f.tail = seen.substr(seen.size() > kTailKept ? seen.size() - kTailKept : 0);
    s.out_text += chunk;
  }
  out.reset();
  File log = open_at(log_path, f.log_offset);
  if (!log) return s;
  s.log_open = true;
  for (;;) {
    std::string chunk = read_chunk(log.get());
    // With 10007 new bytes, the first 10000 are taken and the last 7 wait, unless the job has
    // ended.
    if (chunk.size() <= kLogMinimum && !(f.ended && !chunk.empty())) break;
    for (char& c : chunk)
      if (c == '\0') c = ' ';
    f.log_offset += long(chunk.size());
    s.log_text += chunk;
    if (chunk.size() < kChunk) break;
  }
  return s;
}

bool same_geometry(const Molecule& model, const Molecule& result, double tol) {
  if (model.n_atoms != result.n_atoms) return false;
  for (int i = 0; i < model.n_atoms; ++i) {
    // Written as a negated <= so that a NaN distance also counts as different.
    if (!(get_distance(model.atom_coords[i], result.atom_coords[i]) <= tol)) return false;
  }
  return true;
}

std::vector<std::string> viewer_command(const std::string& viewer_path,
                                        const std::string& viewer_param,
                                        const std::string& out_name) {
  if (viewer_path.empty()) return {};
  std::vector<std::string> argv{viewer_path};
  for (std::string& w : split_command(viewer_param)) argv.push_back(std::move(w));
  argv.push_back(out_name);
  return argv;
}

namespace {

std::string last_lines(const std::string& text, int count) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
    if (!l.empty()) lines.push_back(l);
  }
  std::string r;
  // Five lines with a count of 3 start at k = 2; the size test keeps the unsigned subtraction from
  // wrapping when there are fewer.
  for (std::size_t k = lines.size() > std::size_t(count) ? lines.size() - std::size_t(count) : 0;
       k < lines.size(); ++k)
    r += lines[k] + "\n";
  return r;
}

}  // namespace

std::string job_stop_message(const std::string& stderr_text, const std::string& err_file_text) {
  const std::string r = last_lines(stderr_text, 3);
  return r.empty() ? last_lines(err_file_text, 3) : r;
}

}  // namespace orvane
