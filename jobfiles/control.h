// Keyword files: the control file <job>.control and the files of the same
// layout (.sym, the header of .basis). Lines of at most 80 significant
// columns; a key in column 1 ("$natoms") followed by its value; the line
// "$end" closes the keys. A key is matched on its first L characters.
//
// All routines work on a formatted sequential unit that the caller has
// opened and leave it open. Their fatal stops use the routine words
// "File IO routine <rdcntrl>", "File IO routine <fdcntrl>" and
// "File IO routine <AppendFile>".
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xal {

// Finds the first line of the file whose first L characters equal `key`
// (lines after "$end" included) and reads its value by type:
//   0  nothing (the unit stands after the key line);
//   1  ival = the first integer of columns L+1..80 (free format);
//   2  rval = the first real of columns L+1..80;
//   other  cval = columns L+1..L+20 with every blank removed, left-justified
//      and blank-padded to 20; ival = the number of non-blank characters.
// Missing key: fatal 2, "Unable to find Keyword <key> in <control> file".
void rdcntrl(int unit, int L, std::string_view key, int type, int& ival, double& rval,
             std::string& cval);

// flag = 0 when a line beginning with the key comes before the first "$end"
// (the unit then stands after that line), 1 when "$end" comes first (the
// unit stands after "$end"). No key and no "$end": fatal 3.
void fdcntrl(int unit, int L, std::string_view key, int& flag);

// Adds, replaces or deletes the first key line before "$end":
//   0 the key alone; 1 key, 1X, I6; 2 key, 1X, F20.10; -1 delete;
//   other: key, 2X, the first 20 characters of cval, trailing blanks cut.
// An integer or real too wide for I6 / F20.10 gets a field just wide
// enough. A key line is replaced in place; a new one goes before "$end";
// lines that stand after "$end" are kept after the new "$end".
// Deleting an absent key leaves the file unchanged. Every change replaces
// the file all or nothing (cntrl_replace).
void wrcntrl(int unit, int L, std::string_view key, int type, int ival, double rval,
             std::string_view cval);

// Appends lines of the source unit (from its position, read as 80
// columns) to the target unit, trailing blanks cut: n lines, or all to the
// end when n <= 0. Fatal 11 when the source ends before n lines.
void AppendFile(int src, int dst, int n);

// Copies a text file (units 40 and 41), each line with trailing blanks
// cut; an existing target is overwritten. A file is never copied onto
// itself.
void CopyTxt(std::string_view src, std::string_view dst);

// Removes every blank from the first n characters of text, closes the rest
// up to the front and blank-fills the n characters; count = non-blanks.
void rmblank(int n, std::string& text, int& count);

// Numbers the distinct 8-character names in order of first occurrence:
// groups[i] (0-based entry i) = the 1-based group of names[i].
void uniqnam(int n, std::span<const std::string> names, int& ngroups, std::span<int> groups);

// The in-place replacement used by the section writers of the control file:
// replaces the first line of `key` before "$end" by the `entry` lines (none
// with del), or, when the key is absent, writes them before "$end" (nothing
// with del). Lines after the replaced line follow whole, trailing blanks
// cut. The whole file is checked first and then replaced all or nothing
// through the scratch copy <job>.tempppxx (jfio::replace_file): a stop
// leaves it byte for byte as it was. The unit stands at the end afterwards.
void cntrl_replace(int unit, int L, std::string_view key, const std::vector<std::string>& entry,
                   bool del);
// Writes the lines just before the first "$end" of the file (keeping what
// stands after "$end"), all or nothing. No "$end": fatal 3 of fdcntrl.
void cntrl_insert_before_end(int unit, const std::vector<std::string>& lines);
// The 1-based number of the first line of the file beginning with the key
// (lines after "$end" included), the unit standing after it and `line`
// holding it (80 columns); 0 when no line has the key.
int cntrl_key_line(int unit, int L, std::string_view key, std::string& line);
// Search as fdcntrl: true when the key comes before "$end".
bool cntrl_has(int unit, int L, std::string_view key);
// True when any line of the file begins with the key ("$end" not counted).
bool cntrl_has_anywhere(int unit, int L, std::string_view key);
// Search as fdcntrl; when the key comes before "$end", line = that line
// (80 columns) and true.
bool cntrl_find_line(int unit, int L, std::string_view key, std::string& line);
// The two dummy-centre counts of a "$ndummy" line before "$end" (columns
// 10-13 and 16-19), 0 and 0 without one.
void cntrl_ndummy(int unit, int& ndum1, int& ndum2);
// Integer and real keys of the open control-style file on `unit` (fatal
// of rdcntrl when missing).
int ctl_int(int unit, std::string_view key);
double ctl_real(int unit, std::string_view key);

}  // namespace xal
