// A job file (the job name followed by an extension) open on a unit for
// one scope: formatted, existing, closed with keep when the scope ends. A
// file that cannot be opened stops the job (fatal 2 under the caller's
// routine word, "Unable to open file <path>").
#pragma once
#include <string>
#include <string_view>

namespace xal {

class JobFileScope {
 public:
  JobFileScope(int unit, std::string_view ext, std::string_view routine);
  ~JobFileScope();
  JobFileScope(const JobFileScope&) = delete;
  JobFileScope& operator=(const JobFileScope&) = delete;
  // Values of a key of the file (rdcntrl's types 1, 2 and text; a missing
  // key is rdcntrl's fatal error).
  int ival(std::string_view key) const;
  double rval(std::string_view key) const;
  std::string cval(std::string_view key) const;

 private:
  struct Value {
    int i = 0;
    double r = 0.0;
    std::string c;
  };
  Value read(std::string_view key, int type) const;
  int unit_;
};

}  // namespace xal
