// Text helpers on blank-padded Fortran-style texts.
#pragma once
#include <string>
#include <string_view>

namespace xal {

void lowcase(std::string& s, int n);
void lowerc(std::string& s, int n);
void upcase(std::string& s, int n);
int lastnb(std::string_view s, int n);
int nblen(std::string_view s, int n);
void leftjust(std::string& s, int n, int& len);
void blankfill(std::string& s, int n);
// Blanks what follows the last "/" among the first n characters (all n
// when there is none).
void cutbslash(std::string& s, int n);
// Path without its extension, directory kept ("/" separates directories):
// `name` gets the path without leading and trailing blanks and without the
// extension, `len` its length. Stops (fatalerr "Basename") when the path is
// blank or ends in "/".
void Basename(std::string_view path, int ignored, std::string& name, int& len);

// Conveniences used across the code.
std::string rtrim(std::string_view s);            // trailing blanks cut
std::string ltrim(std::string_view s);
std::string trim(std::string_view s);
std::string lower(std::string_view s);            // A-Z to a-z only
std::string upper(std::string_view s);
std::string pad(std::string_view s, std::size_t n);  // cut or blank-pad to n

}  // namespace xal
