// Stored integrals on disk: the eight scratch files on units 160..167, the
// value classes and the record readers and writers.
//
// Files (scratch prefix + extension): ".numbq" 160 headers (nblk, nquart,
// ngrp), ".sizes" 161 shell sizes, ".quart" 162 quartets per block,
// ".label" 163 labels, ".integ" 164 values of classes I2, I4, R8, ".split"
// 165 value-group tables, ".int72" 166 and ".int62" 167 the two classes of
// the smallest values. One record group per storage pass.
//
// Every open, read, write and delete is checked and stops with a message
// naming the unit.
#pragma once
#include <cstdint>

namespace xal {

constexpr int kIntUnit0 = 160;  // first stored-integral unit

// Value classes, in the order of the count table: 16-bit values below
// about 1e-7 and 1e-6, 16-bit, 32-bit integers, reals.
enum IntClass { kC72 = 0, kC62 = 1, kCI2 = 2, kCI4 = 3, kCR8 = 4 };

// The class of a quartet whose largest |value| is M (threshold units of A);
// -1 when M <= 0.5 (not kept).
int valclass(double M, double A);
// A value as its integer class holds it (truncated toward zero).
inline std::int32_t valtrunc(double x) { return std::int32_t(x); }

void intfopen();
void intfdel();
void intfrewind();

void wrblkhdr(int unit, int a, int b, int c);
void wrqrtrec(int unit, const int* pairs, const int* counts, int n);
void wri2arr(int unit, const std::int16_t* a, std::int64_t n);
void wri4arr(int unit, const std::int32_t* a, std::int64_t n);
void wrr8arr(int unit, const double* a, std::int64_t n);

// Each reads one record (count < 0 as 0; count 0 passes over a record);
// a longer record is read in part.
void rdblkhdr(int unit, int& a, int& b, int& c);
void rdqrtrec(int unit, int* pairs, int* counts, int n);
void rdi2arr(int unit, std::int16_t* a, std::int64_t n);
void rdi4arr(int unit, std::int32_t* a, std::int64_t n);
void rdr8arr(int unit, double* a, std::int64_t n);

}  // namespace xal
