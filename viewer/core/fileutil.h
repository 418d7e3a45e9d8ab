// File predicates and path pieces ("/" separates folders).
#pragma once
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

namespace orvane {

int readable(const std::string& path);  // more than one character and opens for reading
int writable(const std::string& path);  // absent or writable, in a writable current folder
int isadirectory(const std::string& path);
int isafile(const std::string& path);  // a regular file

std::string dir_part(const std::string& path);   // before the last "/", "" without one
std::string base_part(const std::string& path);  // after the last "/"

// Makes the folder with every missing folder above it, each new one with
// mode 0700 (folders that exist keep theirs); true when `path` then names a
// folder.
bool make_folders(const std::string& path);

// Writes the whole text to the descriptor (partial writes continued, EINTR
// retried); false when the descriptor takes no more.
bool write_all(int fd, std::string_view text);

// Writes a file through a new file beside it (`path` + suffix), renamed over
// it once `write` has succeeded and the data is on disk; on any failure the
// new file is removed and an existing `path` stays whole. `write` returns
// false when it could not write everything.
bool write_beside(const std::string& path, const std::string& suffix,
                  const std::function<bool(std::ostream&)>& write);

}  // namespace orvane
