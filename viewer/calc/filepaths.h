// The path rules of the file dialog: extension completion, folder and name,
// folder listings and the folder a dialog opens in. Paths use "/".
#pragma once
#include <span>
#include <string>
#include <vector>

namespace orvane {

// Leaves a path ending in one of exts (case-sensitive); otherwise cuts it at
// a "." of its last element and appends chosen, or exts[0] when chosen is
// null or empty.
void append_default_ext(std::span<const std::string> exts, std::string& path,
                        const std::string* chosen);

// Folder and name of a path: "." and "unnamed" for none, "." and the path
// without a "/"; otherwise cut at the last "/".
void get_dir_and_fname(const std::string* path, std::string& dir, std::string& name);

// Entries of a folder (not "." and ".."), sorted byte-wise: its subfolders
// for kind "DIRECTORY", else the names ending exactly in kind. A folder in
// double quotes is used without them; an unreadable one lists nothing.
std::vector<std::string> get_dir_listing(const std::string& folder, const std::string& kind);

// Where the first dialog opens: "$HOME/XAL jobs" when that is a folder,
// else $HOME ("." without HOME).
std::string default_dialog_dir();

}  // namespace orvane
