#!/bin/sh
# Stands in for the point-property program: writes its arguments, one a
# line, to $FAKE_XALPOINT_ARGS (and a line "run" to $FAKE_XALPOINT_ARGS.runs), then acts as $FAKE_XALPOINT_MODE says:
# ok (progress lines, the grid file with value 0.001 x index, "Property
# file"), cannot ("Cannot read ..."), short (a grid file of 10 values),
# hang (four lines, then a child that sleeps; its pid in $FAKE_XALPOINT_ARGS.child).
printf '%s\n' "$@" > "$FAKE_XALPOINT_ARGS"
echo run >> "$FAKE_XALPOINT_ARGS.runs"
dir= key=
while [ $# -gt 0 ]; do
  case "$1" in
    -path) dir=$2 ;;
    -base) key=$2 ;;
    -xs) xs=$2 ;; -ys) ys=$2 ;; -zs) zs=$2 ;;
    -xl) xl=$2 ;; -yl) yl=$2 ;; -zl) zl=$2 ;;
    -xp) xp=$2 ;; -yp) yp=$2 ;; -zp) zp=$2 ;;
  esac
  shift
done
grid=$dir/$key-ep.grid
header() {
  awk -v xs="$xs" -v ys="$ys" -v zs="$zs" -v xl="$xl" -v yl="$yl" -v zl="$zl" \
      -v xp="$xp" -v yp="$yp" -v zp="$zp" 'BEGIN {
    printf "1\n%.9f %.9f %.9f\n%.9f %.9f %.9f\n%d %d %d\n", xs, ys, zs,
      xl / (xp - 1), yl / (yp - 1), zl / (zp - 1), xp, yp, zp }'
}
case "$FAKE_XALPOINT_MODE" in
  ok)
    echo "Process ID is 1"
    echo "reading the wave function"
    echo "computing"
    echo "writing"
    { header; awk -v n="$((xp * yp * zp))" 'BEGIN { for (i = 0; i < n; i++) printf "%.6f\n", 0.001 * i }'; } > "$grid"
    echo "Property file $grid written"
    ;;
  cannot)
    echo "Cannot read the job's files"
    ;;
  short)
    { header; awk 'BEGIN { for (i = 0; i < 10; i++) print i }'; } > "$grid"
    echo "Property file $grid written"
    ;;
  hang)
    sleep 60 &
    echo $! > "$FAKE_XALPOINT_ARGS.child"
    for step in 1 2 3 4; do echo "working $step"; done
    wait
    ;;
esac
