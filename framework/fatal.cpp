// Fatal-error report, warnings, allocation-failure stop and the message
// buffer.
#include "framework/fatal.h"

#include <cstdio>
#include <string>

#include "framework/depot.h"
#include "framework/fortfmt.h"
#include "framework/keys.h"
#include "framework/pool.h"
#include "framework/slv.h"
#include "framework/textutil.h"
#include "framework/timers.h"
#include "framework/units.h"

namespace xal {

namespace {

constexpr const char* kStopText = "*** XAL Error Termination ***";
constexpr std::size_t kErrLineLen = 256;

int out_unit = 0;
FatalReport own_report = nullptr;
std::string detail;  // the line after the next report's message
// The message buffer's content: its characters up to the last non-blank one
// (the rest of the 10000 characters is blank).
std::string msgbuf;

// One record on `unit`; a unit that is not open (a report before the job's
// units exist) goes to standard error, so nothing of a report is lost.
void emit(int unit, std::string_view line) {
  if (io::is_open(unit) && io::write_line(unit, line) == 0) return;
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
}

}  // namespace

int err_output_unit() { return out_unit; }
void set_err_output_unit(int unit) { out_unit = unit; }
void set_fatal_report(FatalReport report) { own_report = report; }
void fatal_detail(std::string_view line) { detail.assign(line); }

void fatalerr(int errnum, std::string_view routine, std::string_view msg, std::int64_t n1,
              std::int64_t n2) {
  // A fatal error while a report is being written ends the program at once.
  static bool reporting = false;
  if (reporting) throw Termination{1, kStopText};
  reporting = true;
  struct Rearm {
    ~Rearm() { reporting = false; }
  } rearm;
  if (own_report) {
    detail.clear();
    own_report(errnum, routine, msg, n1, n2);
    io::abandon_staged();
    io::close_all();
    io::remove_job_scratch();
    throw Termination{1, ""};
  }

  std::string t1 = "** Error no. " + std::to_string(errnum) + " in " + rtrim(routine) + " **";
  // The routine's two numbers go on the output only: standard error gets
  // the message without them.
  const std::string box2 = " " + rtrim(msg);
  std::string t2 = box2;
  if (n1 != 0 || n2 != 0) t2 += " parameters:" + std::to_string(n1) + " " + std::to_string(n2);
  t1 = pad(t1, kErrLineLen);
  t2 = pad(t2, kErrLineLen);
  // With the character table full the texts are not kept; the report goes on.
  trysetchval(key::errm1, t1);
  trysetchval(key::errm2, t2);

  const std::string date = datetxt();
  int nreq, nmark;
  PoolWord lastw, avail, highw, basem1;
  memstat(nreq, nmark, lastw, avail, highw, basem1);
  const double cpu = cpusecs();
  const double wall = wallsecs();

  const int u = out_unit;
  msgclear();
  msgadd(t1);
  emit(u, t1);
  msgadd(box2);
  emit(u, t2);
  if (!detail.empty()) {
    const std::string d = " " + rtrim(detail);
    detail.clear();
    msgadd(d);
    emit(u, d);
  }
  msgshow(0, "XAL Fatal Error:");

  const std::string rule(72, '=');
  emit(u, rule);
  emit(u, "");
  emit(u, "Memory status:");
  emit(u, " request number=" + fmt::I(nreq, 4) + " memory marks=" + fmt::I(nmark, 3) +
              " last used address=" + fmt::I(lastw - basem1, 9));
  emit(u, " high water=" + fmt::I(highw, 9) + " total available memory=" + fmt::I(avail, 9));
  emit(u, "");
  emit(u, "Total CPU and elapsed time =" + fmt::F(cpu / 60.0, 10, 2) + fmt::F(wall / 60.0, 10, 2) +
              " min");
  emit(u, "");
  emit(u, "Termination on " + date);
  emit(u, rule);
  emit(u, "");
  slvstop();
  emit(u, kStopText);
  io::abandon_staged();
  io::close_all();
  io::remove_job_scratch();
  throw Termination{1, kStopText};
}

void warnmsg(std::string_view heading, std::string_view msg, int n1, int n2) {
  out_unit = getivalf(key::iout);
  emit(out_unit, rtrim(heading));
  std::string line = rtrim(msg);
  if (n1 != 0 || n2 != 0) line += " " + std::to_string(n1) + " " + std::to_string(n2);
  emit(out_unit, line);
}

void errstop(int code) {
  // A stop of a job that did its work keeps what it wrote.
  if (code != 0 && code != 2) io::abandon_staged();
  io::close_all();
  io::remove_job_scratch();
  throw Termination{code, ""};
}

void errstop_text(int unit, std::string_view text) {
  std::size_t start = 0;
  for (;;) {
    const std::size_t nl = text.find('\n', start);
    const std::string_view line = text.substr(start, nl == std::string_view::npos ? nl : nl - start);
    emit(unit, line);
    if (!rtrim(line).empty()) {
      std::fwrite(line.data(), 1, line.size(), stderr);
      std::fputc('\n', stderr);
    }
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  std::fflush(stderr);
}

void errstopi(int nbytes, int namelen, std::string_view name, std::string_view hint) {
  std::string nm(name.substr(0, namelen > 0 ? std::size_t(namelen) : 0));
  if (namelen > 0) nm.resize(std::size_t(namelen), ' ');
  std::string text = "\n  ***ERROR*** Unable to allocate " + fmt::I(nbytes, 12) + " bytes " +
                     " in Subroutine " + fmt::A(nm, 12);
  if (!hint.empty()) text += "\n" + std::string(hint);
  errstop_text(6, text);
  errstop(9);
}

void msgclear() { msgbuf.clear(); }

void msgadd(std::string_view text) {
  const std::size_t p = msgbuf.size();
  const std::string t = rtrim(text);
  if (p + t.size() + 2 > std::size_t(kMsgBufLen)) return;  // no room: dropped
  if (p == 0) {
    msgbuf = t;  // a blank text leaves the buffer blank
  } else {
    msgbuf += '\n';
    msgbuf += t;
  }
}

void msgwrite(int unit, std::string_view heading) {
  if (msgbuf.empty()) return;
  emit(unit, "");
  emit(unit, heading);
  emit(unit, "");
  emit(unit, msgbuf);
}

void msgfile(int unit, std::string_view title) {
  io::rewind(unit);
  msgclear();
  std::string line;
  while (io::read_line(unit, line) == 0) msgadd(line.substr(0, kErrLineLen));
  io::rewind(unit);
  io::endfile(unit);
  msgshow(0, title);
}

void msgshow(int ignored, std::string_view title) {
  const std::string t = rtrim(title);
  std::fwrite(t.data(), 1, t.size(), stderr);
  std::fputc('\n', stderr);
  if (!msgbuf.empty()) {
    std::fwrite(msgbuf.data(), 1, msgbuf.size(), stderr);
    std::fputc('\n', stderr);
  }
  std::fflush(stderr);
}

std::string msgcontent() { return msgbuf; }

}  // namespace xal
