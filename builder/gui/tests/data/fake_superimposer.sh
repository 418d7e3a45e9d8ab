#!/bin/sh
# Stands in for the superimposer: keeps its input in the file $2 and answers
# as $1 says (complete, cut, hang): the fitted atoms in angstrom, close to
# the model's water, then the deviation.
cat > "$2"
case "$1" in
  complete)
    echo ' fitted molecule'
    echo '!  0.0000000000  0.1200000000  0.0000000000 Xx'
    echo '!  0.7500000000 -0.4700000000  0.0000000000 Xx'
    echo '! -0.7500000000 -0.4700000000  0.0000000000 Xx'
    echo '  RMS deviation:  0.012345' ;;
  cut)
    echo '!  0.0000000000  0.1200000000  0.0000000000 Xx'
    echo '!  0.7500000000 -0.4700000000  0.0000000000 Xx' ;;
  hang)
    echo '!  0.0000000000  0.1200000000  0.0000000000 Xx'
    sleep 30 ;;
esac
