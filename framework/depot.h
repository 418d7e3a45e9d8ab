// Named-value store: job-wide integers (1000), reals (500) and 256-character
// texts (100) under 8-character, case-sensitive, blank-padded keys.
#pragma once
#include <string>
#include <string_view>

namespace xal {

constexpr int kMaxIvals = 1000;
constexpr int kMaxRvals = 500;
constexpr int kMaxChvals = 100;
constexpr int kChvalLen = 256;

void getival(std::string_view key, int& v);
void getrval(std::string_view key, double& v);
// Copies the value into `out`, cut or blank-padded to `len` characters.
void getchval(std::string_view key, std::string& out, std::size_t len = kChvalLen);
void setival(std::string_view key, int v);
void setrval(std::string_view key, double v);
void setchval(std::string_view key, std::string_view text);
// Removes the integer entry of the key (nothing when there is none); the
// later entries move up one place and keep their order, so the slot is
// free for a new key. Used for pool indices of released arrays.
void delival(std::string_view key);
void ivalex(std::string_view key, int& flag);
void rvalex(std::string_view key, int& flag);
void chvalex(std::string_view key, int& flag);
int getivalf(std::string_view key);
double getrvalf(std::string_view key);
std::string getchvalf(std::string_view key);  // the 256-character value
bool ivalexf(std::string_view key);
bool rvalexf(std::string_view key);
bool chvalexf(std::string_view key);
// Value of a character key up to its last non-blank character.
std::string getchtrim(std::string_view key);

void depotclr();
void depotini();
void physcon();
// Writes the first word of `word` and one blank into `text` from its first
// blank on, within the text's length.
void appendw(std::string& text, std::string_view word);

// Stores like setchval when the key exists or the character table has room;
// otherwise stores nothing and returns false (the fatal-error report).
bool trysetchval(std::string_view key, std::string_view text);
// Entries in use in the integer, real and character tables.
void depot_counts(int& nival, int& nrval, int& nchval);

// Empties the store, zeroes numconst and physconst and re-arms depotclr
// (the load-time state of a fresh program run; tests).
void depot_reset_for_run();

// Numeric constants: zero half one two three four five ten 1e6 1e-8 pi acc.
extern double numconst[12];
// pi, bohr/angstrom, hbar, c(cm/s), e, me, amu, eps0, NA, kB, Eh, 4184, R.
extern double physconst[13];

}  // namespace xal
