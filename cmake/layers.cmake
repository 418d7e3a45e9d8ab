# The order of the chemistry folders, lowest first: a folder may use the
# folders before it and none after it. Shared by the library chain of
# CMakeLists.txt and the include check (check_layers.cmake). A top folder
# cut into sub-folders has no place of its own: each sub-folder has one
# ("optimizer/step") and is a library of its own; its sub-folders stand
# together, so that the top folders keep one order too (the test
# layers.rooms, tools/room_graph.py). Folders that do not exist yet keep
# their place; a new chemistry folder or sub-folder gets one here.
set(XAL_MODULE_ORDER
    molecule               # geometry input, Z-matrices, symmetry, connectivity
    basis                  # basis sets, pseudopotential input, segmentation
    integrals              # one- and two-electron integrals, Fock build, storage
    ecp                    # pseudopotential integrals and derivatives
    dft                    # grids, functionals, DFT Fock build and derivatives
    ftc                    # FFT package and the plane-wave Coulomb method
    properties/ffld        # force fields and QM/MM
    properties/cosmo       # COSMO solvation, which the SCF and FORCE call
    properties/semi        # semi-empirical methods, which the guess runs
    properties/population  # properties and population analysis of the job's files
    scf                    # SCF and initial guess
    derivatives/force      # the FORCE module, its terms and services
    derivatives/cphf       # CPHF solvers, their kernels, history and settings
    derivatives/hessian    # analytic Hessian
    mp2/canonical          # canonical MP2 and the integral routes of the MP2 family
    mp2/gradient           # closed-shell MP2 gradient
    mp2/local              # local MP2 set-up: pair classes, strong-pair integrals, domains
    optimizer/intcoords    # internal coordinates and their transformations
    optimizer/step         # step machinery, Hessian modes, convergence tests
    optimizer/jobs         # "opti", "scan", "path", "dyna" and the options file
    vibrations             # frequencies and finite-difference properties
    nmr                    # NMR shielding: the CPHF and the response kernels
)
# The smaller programs: each stands on the layers and nothing includes them.
set(XAL_PROGRAM_FOLDERS viewer builder inpmaker zazar xyzmorph)
