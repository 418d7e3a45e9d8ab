# Shared by the NWChem caffeine timings (sourced, with $src the source
# tree): nwchem_caffeine_deck FILE writes NWChem 7.0.2's deck of the GIAO
# shielding run of caffeine (bench/caffeine_bohr.txt) in 6-31G* (Cartesian
# d), RHF, "task scf property" with "shielding" and its defaults.
nwchem_caffeine_deck() {
  {
    echo "start caf"
    echo "memory 1000 mb"
    echo "geometry units bohr nocenter noautosym noautoz"
    awk 'NF == 4 {printf "  %s %s %s %s\n", $1, $2, $3, $4}' "$src/bench/caffeine_bohr.txt"
    echo "end"
    echo "basis cartesian"
    echo "  * library 6-31g*"
    echo "end"
    echo "property"
    echo "  shielding"
    echo "end"
    echo "task scf property"
  } > "$1"
}
