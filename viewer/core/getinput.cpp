// Opening a molecule file by its name: the viewer's own formats or a
// converter that writes a viewer file on its standard output.
#include <unistd.h>

#include <fstream>
#include <vector>
#include <iostream>
#include <ostream>

#include "viewer/core/launch.h"
#include "viewer/core/readers.h"
#include "viewer/core/textin.h"

namespace orvane {

namespace {

// How long a converter may take to exit once its output has ended.
constexpr double kConverterExitWait = 30.0;

std::unique_ptr<Model> convert(const std::string& name, const Converter& cv, ReadFlags& flags,
                               std::ostream& out, std::ostream& err) {
  // The command's own words, then the file name and the style word, each one
  // argument: no shell sees the file name.
  std::vector<std::string> argv = split_command(cv.converter);
  argv.push_back(name);
  if (!cv.flag.empty()) argv.push_back(cv.flag);
  int out_fd, in_fd, err_fd;
  const pid_t pid = launch_ext_app(argv, out_fd, in_fd, err_fd, err);
  if (in_fd >= 0) ::close(in_fd);
  if (pid < 0) {
    if (out_fd >= 0) ::close(out_fd);
    return nullptr;
  }
  std::unique_ptr<Model> m;
  {
    FdReadBuf buf(out_fd);
    std::istream in(&buf);
    m = read_input_file(in, name, flags, out, err);
  }
  const int status = wait_child(pid, kConverterExitWait);
  if (status != 0 && (!m || m->n_atoms == 0)) {
    std::string command;
    for (const std::string& w : argv) command += (command.empty() ? "" : " ") + ("\"" + w + "\"");
    report(err, "The converter " + command + " ended with status " + std::to_string(status) +
                    " and gave no molecule.");
    return nullptr;
  }
  return m;
}

}  // namespace

std::unique_ptr<Model> get_input(const std::string& name, ReadFlags& flags, const Config& c,
                                 std::ostream& out, std::ostream& err) {
  if (name == "-") return read_input_file(std::cin, name, flags, out, err);
  std::ifstream file(name, std::ios::binary);
  if (!file.is_open()) {
    report(err, "Unable to open " + name + " file.");
    return nullptr;
  }
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) {
    report(err, "Invalid input file name: " + name);
    return nullptr;
  }
  const std::string ext = name.substr(dot + 1);
  if (ext == "xlr") return read_input_file(file, name, flags, out, err);
  file.close();
  if (ext == "xlf") return read_xlf_input_file(name, err);
  if (ext == "xlb") {
    auto b = read_build_file(name, flags, err);
    return b ? bmodel_to_model(b, err) : nullptr;
  }
  for (const Converter& cv : c.converters) {
    if (cv.ext.size() <= name.size() &&
        name.compare(name.size() - cv.ext.size(), cv.ext.size(), cv.ext) == 0)
      return convert(name, cv, flags, out, err);
  }
  std::string kinds = "xlr, xlb, xlf";
  for (const Converter& cv : c.converters) kinds += ", " + cv.ext;
  report(err, "unknown file kind \"" + ext + "\" (" + kinds + ")");
  return nullptr;
}

}  // namespace orvane
