// Deck copy and option-card readers.
//
// An option table is passed as explicit arrays indexed by option number
// m = 1..nopt (stored 0-based): words holds nopt packed 4-character lower-case
// words; ivals holds 3 integers per option (ivals[3*(m-1)+k]), rvals 3 reals
// per option, cvals one 256-character text per option.
#pragma once
#include <span>
#include <string>
#include <string_view>

namespace xal {

void deckcopy(int in_unit, int out_unit);
void readopt(int unit, int nopt, std::string_view words, std::span<const int> types,
             std::span<int> ivals, std::span<double> rvals, std::span<std::string> cvals,
             std::span<int> found);
void readop1(int unit, int nopt, std::string_view words, std::span<const int> types,
             std::span<int> ivals, std::span<double> rvals, std::span<std::string> cvals,
             std::span<int> found);
// Next word of `line` from position `pos` (1-based, updated). `word` gets
// at most `wordlen` characters, blank-padded to wordlen; `nchar` the count
// stored; `eqflag` 1 when the word ended on "=".
void Rdword(std::string_view line, int& pos, int linelen, std::string& word, int wordlen,
            int& nchar, int& eqflag);
void Rdword1(std::string_view line, int& pos, int linelen, std::string& word, int wordlen,
             int& nchar, int& eqflag);
// Reads up to k numbers of an option value text into out[0..k-1], which the
// caller has zeroed; "(" and ")" count as separators, so "(1,2,3)" gives its
// three numbers. Unreadable numbers leave the rest 0. Returns false when the
// text ran out before k numbers were read.
bool read_option_numbers(std::string_view value, int k, int* out);
bool read_option_numbers(std::string_view value, int k, double* out);

void zeroi(std::span<int> v, int n);
void prhelp(int unit);

}  // namespace xal
