#!/bin/sh
# A stand-in symmetrizer: reads the molecule's atoms, then answers as
# FAKE_SYMM_MODE says: "ok" a point-group line with 3n - 6 degrees of
# freedom, "late" that line only after n + 1 other lines.
read tag n
i=0
while [ $i -lt "$n" ]; do read line; i=$((i + 1)); done
case "$FAKE_SYMM_MODE" in
  ok)
    echo "tolerance 0.01"
    printf '%-13s%-32s%d\n' '* Point group' 'C2v' $((3 * n - 6)) ;;
  late)
    i=0
    while [ $i -le "$n" ]; do echo "line $i"; i=$((i + 1)); done
    printf '%-13s%-32s%d\n' '*' 'C1' 0 ;;
esac
