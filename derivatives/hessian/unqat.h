// Atoms unique under the integral package's operations ("nsym", at most
// 7, each its own inverse; images in "SymNuPr1") and how every other atom
// is reached from one of them. Atom numbers are 1-based in every list.
#pragma once
#include <span>

namespace xal {

// Fills the lists of N atoms (each span N long) from the image table
// (N x nsym by columns: column g the images under operation g; not read
// when nsym is 0) and returns natunq.
//   listunq: entries 1..natunq the unique atoms in increasing order (the
//            lowest of each set of equivalent atoms); later entries i.
//   listall: a for a unique atom, -u for an image of unique atom u.
//   listsym: 0 for a unique atom, else the first operation mapping it onto
//            a unique atom.
//   listrea: position of a unique atom in listunq, 0 for the others.
int UnqAtLists(int N, int nsym, const int* images, std::span<int> listunq, std::span<int> listall,
               std::span<int> listsym, std::span<int> listrea);

// Takes the four lists from the pool (integers, in the order listunq,
// listall, listsym, listrea), fills them and sets "natunq" and the four
// pool positions as named values.
void SetUNQAT(int N);

}  // namespace xal
