#!/bin/sh
# A stand-in converter for job outputs: the "$coord" block written in the
# output becomes the viewer file on standard output.
sed -n '/^\$coord/,/^\$end/p' "$1"
