#!/bin/sh
# Stands in for the symmetrizer: keeps its input in the file $2 and answers
# as $1 says (complete, cut, hang).
cat > "$2"
case "$1" in
  complete)
    echo '!  0.0000000000  0.1200000000  0.0000000000'
    printf '%-13s%-32s%d\n' '*' 'C2v' 3
    echo '!  0.7600000000 -0.4700000000  0.0000000000'
    echo '! -0.7600000000 -0.4700000000  0.0000000000'
    printf '%-13s%-32s%d\n' '*' 'Cs' 9 ;;
  cut)
    echo '!  0.0000000000  0.1200000000  0.0000000000'
    printf '%-13s%-32s%d\n' '*' 'C2v' 3 ;;
  hang)
    echo '!  0.0000000000  0.1200000000  0.0000000000'
    sleep 30 ;;
esac
