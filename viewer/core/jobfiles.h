// Services around jobs of the main program: finished jobs, lines from a
// child's pipe, names from a formula and of a job's files, the geometry list
// beside a deck, the scratch job's files, the recent builder files and the
// help viewer. Paths use "/".
#pragma once
#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>

#include "viewer/core/config.h"

namespace orvane {

// 1 when a line of the output file begins with "Termination on", else 0.
int isjobdone(const std::string& out_file);
// One line of the descriptor (up to a line feed, carriage return, zero byte
// or the end) into `line`, without its end; the number of characters.
int get_line(int fd, std::string& line);
// The formula of the atoms (C, H, N, O, F, He, Li, Be, B, Ne, then the
// other elements from the heaviest): "H2O"; its length.
int auto_fname(std::span<const std::int32_t> elements, int n_atoms, std::string& out);
// The name with its extension replaced by ".xlb" (appended without one);
// the length of the name without its extension.
int fname_xlb(const std::string& name, std::string& out);
// Output file (the deck with ".out"), job name (the deck without folder and
// extension) and the folder of the molecule file ("untitled": the deck's;
// "." without a folder).
void get_job_file_names(const std::string& deck, const std::string& mol_file,
                        std::string& out_file, std::string& job_name, std::string& dir);
// The first name's folder, "/", the second name's base name; its length.
int get_job_full_pathname(const std::string& dir_from, const std::string& base_from,
                          std::string& out);
// The ".ils" list beside a deck: 1 when a line begins with the geometry
// file's name or base name.
int geom_referenced(const std::string& geom_file, const std::string& deck);
// Adds the geometry file's base name to the deck's list unless listed.
void append_ils(const std::string& deck, const std::string& geom_file, std::ostream& err);
// Deletes the default scratch job's files (xaljob.*) in `folder`; the sum
// of the delete results (0 when every file present was deleted).
int clear_default_xal_job(const std::string& folder);
// Puts a builder file at the head of the recent list ($HOME/.orvane/recent,
// at most six names); 0, or -1 for another file kind or a failed write.
int update_recent_files(const std::string& file, const EnvLookup& env, std::ostream& err);
// Opens the help file in the help viewer (help's third field, else
// xdg-open); its process id, or -1.
int launch_help_window(const Config& c, std::ostream& err);

}  // namespace orvane
