#!/bin/sh
# A stand-in force-field optimiser for the builder's quick run: reads the
# ffdata input from standard input, then writes cycle lines ("**"), cycle
# geometries ("@") and the final geometry ("!") in angstrom, with pauses and
# lines split across writes.
#   fake_zazar.sh anim [D]  three cycles, atom i of cycle k at (k + i/10, k, 0),
#                           then the final block at (10 + i, 0, 0); with D,
#                           cycles 2 and 3 and the final block each wait for
#                           the file D/go2, D/go3, D/go4 (the test's go-ahead)
#   fake_zazar.sh endless   cycles until it is stopped
#   fake_zazar.sh slow      one cycle line, then 30 s of silence
#   fake_zazar.sh nofinal   an error report, exit status 3
#   fake_zazar.sh badline   a final line with two numbers
#   fake_zazar.sh input F   the input copied to F, then the final block at once
mode=$1
input=$(cat)
[ "$mode" = input ] && printf '%s\n' "$input" > "$2"
natoms=$(printf '%s\n' "$input" | sed -n 's/^\$natoms *//p')
[ -n "$natoms" ] || natoms=0

cycle_line() {
  printf '**%6d  Energy:    %12.9f   RMSG: 0.10000\n' "$1" "$2"
}
block() {  # mark, x offset, y
  i=0
  while [ "$i" -lt "$natoms" ]; do
    printf '%s %15.10f %15.10f %15.10f\n' "$1" "$(($2 * 10 + i))e-1" "$3" 0
    i=$((i + 1))
  done
}
final() {
  i=0
  while [ "$i" -lt "$natoms" ]; do
    printf '!%16.10f%16.10f%16.10f\n' "$((10 + i))" 0 0
    i=$((i + 1))
  done
}

go() {  # with a go-ahead folder: wait for its file $1
  [ -n "$gate" ] || return 0
  while [ ! -e "$gate/go$1" ]; do sleep 0.01; done
}
gate=
[ "$mode" = anim ] && gate=$2

case $mode in
  anim)
    for k in 1 2 3; do
      [ "$k" -gt 1 ] && go "$k"
      # the cycle line split across two writes
      printf '**%6d  Ener' "$k"
      sleep 0.1
      printf 'gy:    -%d.000000000   RMSG: 0.10000\n' "$k"
      block @ "$k" "$k"
      sleep 0.4
    done
    go 4
    cycle_line 3 -3.5
    final
    ;;
  endless)
    k=1
    while :; do
      cycle_line "$k" -1
      block @ "$k" "$k"
      k=$((k + 1))
      sleep 0.02
    done
    ;;
  slow)
    cycle_line 1 -1
    exec sleep 30
    ;;
  nofinal)
    cycle_line 1 -1
    echo "** Error no. 7 in the fake optimiser **"
    exit 3
    ;;
  badline)
    cycle_line 1 -1
    echo "! 1.0 2.0"
    sleep 30
    ;;
  input)
    cycle_line 1 -1
    final
    ;;
esac
