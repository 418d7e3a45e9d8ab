// Record I/O of the Hessian's direct-access work files (units opened by
// OpenCphfFiles, cphffiles.h). wrdirec and rddirec (declared with the task
// layer's table in framework/slv_targets.h, defined here) move the first n
// doubles of one record (records from 1) in one transfer; n <= 0 moves
// nothing. A unit that is not open, a record below 1 or beyond the end of
// the file, or more values than the record holds stops the job (fatal 1,
// naming the routine, the record and the unit).
#pragma once

namespace xal {

// The derivative records of atoms 1..natom from data in pass-buffer order
// (3, natom, ntri): component fastest, then the atom, then the packed
// element. Record a = atom a holds x, y, z triangles one after another;
// buffer is the caller's scratch of 3*ntri doubles.
void FderReord(int unit, int natom, int ntri, double* buffer, const double* data);

}  // namespace xal
