// Job-control cards (FILE, CALC, CPU, CLEAN, JUMP), deck positioning and
// the check-file copy. Card readers take the deck unit, positioned on the
// card's own line.
//
// The positioning routines take the card word from columns 1-4 of a line
// (lower-cased), unlike the driver: an indented loop card is not found.
#pragma once
#include <string_view>

namespace xal {

void readfnam(int inp);           // FILE
void chkcopy(std::string_view name);
void jobparam(int inp);           // CALC
void intdefs();                   // integral-storage defaults
void rdcpucard(int inp);          // CPU
void jumpcard(int inp);           // JUMP: back to the loop card
void seekjump(int inp);           // just after the JUMP closing this loop
// Before the first card runs: every plain jump card closes a loop card
// before it, and "jump n" is a whole count of lines back onto a loop card.
// Fatal "Problem in main DRIVER" naming the jump card's line otherwise; the
// deck is left rewound.
void check_jumps(int inp);
// Before the nearest earlier card (not the one just handled) whose columns
// 1-4, lower-cased, equal key.
void seekcard(int inp, std::string_view key, int len = 4);
void cleanfil(int inp, int& ncycle);  // CLEAN
// Before the first pass of a loop card (the deck on its line, left there):
// the loop must end at a jump card, hold no loop of its own kind ("scan"
// and "path" count as one kind: they share the driver's pass counter) and,
// for "path", its closing bare "path" card before the jump. Fatal
// "Problem in main DRIVER" naming the card otherwise.
void checkloop(int inp);

// Loop words of JUMP and seekjump, in order.
inline constexpr std::string_view kLoopWords[] = {"opti", "numh", "dyna", "scan", "path", "nump"};

}  // namespace xal
