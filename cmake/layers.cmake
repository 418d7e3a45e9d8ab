# The order of the chemistry folders, lowest first: a folder may use the
# folders before it and none after it. Shared by the library chain of
# CMakeLists.txt and the include check (check_layers.cmake). Folders that
# do not exist yet keep their place; a new chemistry folder gets one here.
set(XAL_MODULE_ORDER
    molecule     # geometry input, Z-matrices, symmetry, connectivity
    basis        # basis sets, pseudopotential input, segmentation
    integrals    # one- and two-electron integrals, Fock build, storage
    ecp          # pseudopotential integrals and derivatives
    dft          # grids, functionals, DFT Fock build and derivatives
    ftc          # FFT package and the plane-wave Coulomb method
    properties   # module record, semi-empirical guess, properties, COSMO, force fields
    scf          # SCF and initial guess
    derivatives  # gradient, CPHF, Hessian
    mp2          # canonical and local MP2, MP2 gradient
    optimizer    # internal coordinates, optimizer, job types
    vibrations   # frequencies and finite-difference properties
)
# The smaller programs: each stands on the layers and nothing includes them.
set(XAL_PROGRAM_FOLDERS viewer builder inpmaker zazar xyzmorph)
