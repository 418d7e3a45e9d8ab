#!/bin/sh
# A stand-in for the serial main program: takes the deck from standard
# input, leaves default-job files in its working directory and prints the
# output lines of the case named by FAKE_XAL_CASE. FAKE_XAL_RECORD names a
# file that gets its process id, working directory and the deck.
deck=$(cat)
{
  echo "pid=$$"
  echo "cwd=$(pwd)"
  printf '%s\n' "$deck"
} > "$FAKE_XAL_RECORD.part" && mv "$FAKE_XAL_RECORD.part" "$FAKE_XAL_RECORD"
: > xaljob.coord
: > xaljob.log
header='     ATOM              X           Y           Z'
block() {
  echo "   Optimization Cycle:   $1"
  echo "   Energy is    $2"
  echo "$header"
  echo "    1  O     0.000000    0.000000    $3"
  echo "    2  H     0.000000    0.757000    0.586000"
  echo "    3  H     0.000000   -0.757000    0.586000"
  echo "  Point Group: C2v"
}
case "$FAKE_XAL_CASE" in
  blocks)
    block 1 -0.0125 0.010000
    sleep 0.2
    block 2 -0.0250 0.020000
    echo "Termination on Wed Dec 30"
    ;;
  error200)
    block 1 -0.0125 0.010000
    printf '  ***ERROR***%0200dTAIL\n' 7
    sleep 30
    ;;
  short)
    echo "** Error no. 1 in DRIVER **"
    ;;
  maxcycles)
    echo " **  MAXIMUM OPTIMIZATION CYCLES REACHED  **"
    ;;
  cycle50)
    echo "   Optimization Cycle:  50"
    echo "  ***ERROR*** in cycle 50"
    ;;
  symmetry)
    echo "  ***ERROR*** Imposed Constraints Insufficient to Preserve Symmetry"
    ;;
  cancel)
    block 1 -0.0125 0.030000
    sleep 30
    ;;
  silent)
    echo "   Optimization Cycle:   1"
    exit 3
    ;;
esac
