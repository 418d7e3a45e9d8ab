// Keys of the named-value store (framework/depot.h) that the code uses,
// one constant each: call sites write key::ncs instead of "ncs", so a key
// is spelled once. Keys are case-sensitive and at most 8 characters.
// Grouped by the part of the program that writes them.
//
// The store scans its tables on every look-up: code that runs in loops
// reads the values it needs into locals or a settings record first.
#pragma once
#include <string_view>

namespace xal::key {

// Start-up constants and unit factors (depotini).
inline constexpr std::string_view ten_m8 = "10-8";
inline constexpr std::string_view acc = "acc";
inline constexpr std::string_view ajou = "ajou";
inline constexpr std::string_view amu = "amu";
inline constexpr std::string_view angs = "angs";
inline constexpr std::string_view bolt = "bolt";
inline constexpr std::string_view c = "c";
inline constexpr std::string_view deby = "deby";
inline constexpr std::string_view dkel = "dkel";
inline constexpr std::string_view evol = "evol";
inline constexpr std::string_view four = "four";
inline constexpr std::string_view half = "half";
inline constexpr std::string_view hbar = "hbar";
inline constexpr std::string_view Hertz = "Hertz";
inline constexpr std::string_view kcal_mol = "kcal/mol";
inline constexpr std::string_view kJ_mol = "kJ/mol";
inline constexpr std::string_view me = "me";
inline constexpr std::string_view one = "one";
inline constexpr std::string_view pi = "pi";
inline constexpr std::string_view time = "time";
inline constexpr std::string_view zero = "zero";

// Platform layer: fatal-error texts.
inline constexpr std::string_view errm1 = "errm1";
inline constexpr std::string_view errm2 = "errm2";

// Job driver: job, files, memory, CPU card and run settings.
inline constexpr std::string_view accu = "accu";
inline constexpr std::string_view archit = "archit";
inline constexpr std::string_view BASDIR = "BASDIR";
inline constexpr std::string_view cach = "cach";
inline constexpr std::string_view chec = "chec";
inline constexpr std::string_view dire = "dire";
inline constexpr std::string_view double_ = "double";
inline constexpr std::string_view hostname = "hostname";
inline constexpr std::string_view iarc = "iarc";
inline constexpr std::string_view icon = "icon";
inline constexpr std::string_view icond = "icond";
inline constexpr std::string_view incore = "incore";
inline constexpr std::string_view incorex = "incorex";
inline constexpr std::string_view indisk = "indisk";
inline constexpr std::string_view inp = "inp";
inline constexpr std::string_view ints = "ints";
inline constexpr std::string_view ioffset = "ioffset";
inline constexpr std::string_view iout = "iout";
inline constexpr std::string_view ipun = "ipun";
inline constexpr std::string_view isumscf = "isumscf";
inline constexpr std::string_view jobname = "jobname";
inline constexpr std::string_view keep = "keep";
inline constexpr std::string_view lcore = "lcore";
inline constexpr std::string_view memr = "memr";
inline constexpr std::string_view meth = "meth";
inline constexpr std::string_view nbits = "nbits";
inline constexpr std::string_view ncpus = "ncpus";
inline constexpr std::string_view nslv = "nslv";
inline constexpr std::string_view prec = "prec";
inline constexpr std::string_view progname = "progname";
inline constexpr std::string_view revision = "revision";
inline constexpr std::string_view savf = "savf";
inline constexpr std::string_view scrdir = "scrdir";
inline constexpr std::string_view scrf = "scrf";
inline constexpr std::string_view stderr = "stderr";
inline constexpr std::string_view tim = "tim";
inline constexpr std::string_view titl = "titl";
inline constexpr std::string_view version = "version";
inline constexpr std::string_view xal_root = "xal_root";

// Job files (jobfiles/): the Hessian file a step of this job wrote last
// (WrHESS), so that a step reading one can tell an earlier run's.
inline constexpr std::string_view hessjob = "hessjob";

// Geometry and symmetry (molecule/).
inline constexpr std::string_view Abelian = "Abelian";
inline constexpr std::string_view charge = "charge";
inline constexpr std::string_view eapr = "eapr";
inline constexpr std::string_view field = "field";
inline constexpr std::string_view fieldX = "fieldX";
inline constexpr std::string_view fieldY = "fieldY";
inline constexpr std::string_view fieldZ = "fieldZ";
inline constexpr std::string_view inuc = "inuc";
inline constexpr std::string_view mass = "mass";
inline constexpr std::string_view Multip = "Multip";
inline constexpr std::string_view na = "na";
inline constexpr std::string_view NAlpha = "NAlpha";
inline constexpr std::string_view NBeta = "NBeta";
inline constexpr std::string_view ndum = "ndum";
inline constexpr std::string_view ndum1 = "ndum1";
inline constexpr std::string_view ndum2 = "ndum2";
inline constexpr std::string_view ngener = "ngener";
inline constexpr std::string_view NMol = "NMol";
inline constexpr std::string_view nsym = "nsym";
inline constexpr std::string_view nsyo = "nsyo";
inline constexpr std::string_view Ptgroup = "Ptgroup";
inline constexpr std::string_view qtot = "qtot";
inline constexpr std::string_view Sflies = "Sflies";
inline constexpr std::string_view SymNuPr = "SymNuPr";
inline constexpr std::string_view SymNuPr1 = "SymNuPr1";
inline constexpr std::string_view weig = "weig";

// Basis set and pseudopotentials (basis/).
inline constexpr std::string_view iarad = "iarad";
inline constexpr std::string_view ibas = "ibas";
inline constexpr std::string_view icrad = "icrad";
inline constexpr std::string_view ictr = "ictr";
inline constexpr std::string_view iiecpdat = "iiecpdat";
inline constexpr std::string_view inrrad = "inrrad";
inline constexpr std::string_view iprn = "iprn";
inline constexpr std::string_view ith1 = "ith1";
inline constexpr std::string_view ithr = "ithr";
inline constexpr std::string_view ithrcard = "ithrcard";  // 1: "ithr" from the inte card
inline constexpr std::string_view maxlpsp = "maxlpsp";
inline constexpr std::string_view nbf = "nbf";
inline constexpr std::string_view ncf = "ncf";
inline constexpr std::string_view ncs = "ncs";
inline constexpr std::string_view nelpsp = "nelpsp";
inline constexpr std::string_view npsp = "npsp";
inline constexpr std::string_view nradp = "nradp";
inline constexpr std::string_view nsh = "nsh";
inline constexpr std::string_view reor = "reor";
inline constexpr std::string_view sfpr_sp = "sfpr_sp";
inline constexpr std::string_view sspr_sp = "sspr_sp";
inline constexpr std::string_view stab = "stab";
inline constexpr std::string_view SymFunPr = "SymFunPr";
inline constexpr std::string_view SymShPr = "SymShPr";

// Integral settings and symmetry images (integrals/).
inline constexpr std::string_view gran = "gran";
inline constexpr std::string_view iroute = "iroute";
inline constexpr std::string_view iroutesel = "iroutesel";  // 1: "iroute" chosen by routesel
inline constexpr std::string_view istat = "istat";
inline constexpr std::string_view limblks = "limblks";
inline constexpr std::string_view limpair = "limpair";
inline constexpr std::string_view limxmem = "limxmem";
inline constexpr std::string_view maxprice = "maxprice";
inline constexpr std::string_view ncache = "ncache";
inline constexpr std::string_view nsymC = "nsymC";
inline constexpr std::string_view onel = "onel";

// Integral task set-up and storage plan (integrals/).
inline constexpr std::string_view ccdd = "ccdd";  // written by the SCF
inline constexpr std::string_view ftc0 = "ftc0";
inline constexpr std::string_view integbl = "integbl";
inline constexpr std::string_view intmem = "intmem";
inline constexpr std::string_view iqrtsbl = "iqrtsbl";
inline constexpr std::string_view nbl4ftc = "nbl4ftc";
inline constexpr std::string_view nblock1 = "nblock1";
inline constexpr std::string_view ncspairs = "ncspairs";
inline constexpr std::string_view nftcbl4 = "nftcbl4";
inline constexpr std::string_view schwarz = "schwarz";
// Integral storage (integrals/fock/intstore).
inline constexpr std::string_view maxsint = "maxsint";
inline constexpr std::string_view intpack = "intpack";
inline constexpr std::string_view qrtpack = "qrtpack";
inline constexpr std::string_view blkpack = "blkpack";
inline constexpr std::string_view intbu72 = "intbu72";
inline constexpr std::string_view intbu62 = "intbu62";
inline constexpr std::string_view intbuf2 = "intbuf2";
inline constexpr std::string_view intbuf4 = "intbuf4";
inline constexpr std::string_view intbuf8 = "intbuf8";

// Integral block set-up and screening (integrals/).
inline constexpr std::string_view dmx_over = "dmx_over";
inline constexpr std::string_view x_kl_kl = "x_kl_kl";
// The pair-list driver (integrals/) and the MP2 integral routes (mp2/).
inline constexpr std::string_view dmx_mp2d = "dmx_mp2d";
inline constexpr std::string_view timeblks = "timeblks";
inline constexpr std::string_view timereor = "timereor";

// SCF (scf/): the run's results and hand-over values.
inline constexpr std::string_view core = "core";  // core bound of the localisation
inline constexpr std::string_view dft = "dft";    // functional number
inline constexpr std::string_view enuc = "enuc";
inline constexpr std::string_view erhf = "erhf";
inline constexpr std::string_view loca_done = "loca_done";
inline constexpr std::string_view nnmr = "nnmr";
inline constexpr std::string_view s2 = "<s2>";
inline constexpr std::string_view xlows = "xlows";
// Plane-wave values handed to a following FORCE card.
inline constexpr std::string_view expl = "expl";
inline constexpr std::string_view griddf = "griddf";
inline constexpr std::string_view irange = "irange";

// SCF (scf/): the small basis of a later dual-basis step.
inline constexpr std::string_view nbf_sm = "nbf_sm";
inline constexpr std::string_view ncf_sm = "ncf_sm";
inline constexpr std::string_view ncs_sm = "ncs_sm";
inline constexpr std::string_view nsh_sm = "nsh_sm";

// Initial guess (scf/): the guess word, the base name of the orbital files
// a read guess takes, and the orbital files the SCF starts from.
inline constexpr std::string_view guess = "guess";
inline constexpr std::string_view mob_file = "mob-file";
inline constexpr std::string_view mos_file = "mos-file";
inline constexpr std::string_view mosfname = "mosfname";

// Written by modules not built yet (derivative callers, parallel statistics, vibrations); read here.
inline constexpr std::string_view bcast = "bcast";
inline constexpr std::string_view cpus = "cpus";
inline constexpr std::string_view cpuscum = "cpuscum";
inline constexpr std::string_view imbal = "imbal";
inline constexpr std::string_view lden = "lden";
inline constexpr std::string_view ldensB = "ldensB";
inline constexpr std::string_view ldensi = "ldensi";
inline constexpr std::string_view ldewsi = "ldewsi";
inline constexpr std::string_view lfock0 = "lfock0";
inline constexpr std::string_view lfock0B = "lfock0B";
inline constexpr std::string_view lhess = "lhess";
inline constexpr std::string_view lsmat = "lsmat";
inline constexpr std::string_view lval = "lval";
inline constexpr std::string_view lvec = "lvec";
inline constexpr std::string_view lvecB = "lvecB";
inline constexpr std::string_view nmo = "nmo";
inline constexpr std::string_view printh = "printh";
inline constexpr std::string_view reduce = "reduce";
inline constexpr std::string_view threg2 = "threg2";
inline constexpr std::string_view rmsg = "rmsg";
inline constexpr std::string_view vcd = "vcd";
inline constexpr std::string_view wghtd = "wghtd";
// The integral package's symmetry-unique atoms of the Hessian: count, list
// (pool position of natunq atom numbers), each atom's place in it (0 for an
// image), each atom's parent (negative for an image) and operation.
inline constexpr std::string_view listall = "listall";
inline constexpr std::string_view listrea = "listrea";
inline constexpr std::string_view listsym = "listsym";
inline constexpr std::string_view listunq = "listunq";
inline constexpr std::string_view natunq = "natunq";

// Polarizability and response (vibrations/): the CPHF settings of the
// "pola" card, the occupied count, the pool position of the overlap
// derivatives; read: the GIAO switch and the semi-empirical flag.
inline constexpr std::string_view lsxyz = "lsxyz";
inline constexpr std::string_view maxit = "maxit";
inline constexpr std::string_view noacc = "noacc";
inline constexpr std::string_view nocc = "nocc";
inline constexpr std::string_view nogiao = "nogiao";
inline constexpr std::string_view nopola = "nopola";
inline constexpr std::string_view reset = "reset";
inline constexpr std::string_view semi = "semi";
inline constexpr std::string_view thr3 = "thr3";
inline constexpr std::string_view thres = "thres";
inline constexpr std::string_view xlvsh = "xlvsh";
// CPHF of nuclear displacements (derivatives/): the screening-table switch
// and the screening word choice.
inline constexpr std::string_view delta = "delta";
inline constexpr std::string_view scree = "scree";
inline constexpr std::string_view thref1 = "thref1";
inline constexpr std::string_view thref2 = "thref2";
// The Hessian: a restart of its CPHF stage; the atomic masses (pool).
inline constexpr std::string_view resta = "resta";
inline constexpr std::string_view atmass = "atmass";

// Analytic Hessian (derivatives/hessian/): the beta occupied count and
// orbital energies, the save switch.
inline constexpr std::string_view lvalB = "lvalB";
inline constexpr std::string_view noccB = "noccB";
inline constexpr std::string_view savef = "savef";

// FORCE module (derivatives/): print level, thresholds, the pool positions
// of its force arrays; COSMO values it reads; set after a plane-wave run.
inline constexpr std::string_view lforc1 = "lforc1";
inline constexpr std::string_view lforc2 = "lforc2";
inline constexpr std::string_view lforc3 = "lforc3";
inline constexpr std::string_view nprint = "nprint";
inline constexpr std::string_view thr1 = "thr1";
inline constexpr std::string_view thr2 = "thr2";
inline constexpr std::string_view cosmo = "cosmo";
inline constexpr std::string_view c_nratom = "c_nratom";
inline constexpr std::string_view c_nps = "c_nps";
inline constexpr std::string_view c_nip = "c_nip";
inline constexpr std::string_view c_lcavit = "c_lcavit";
inline constexpr std::string_view c_fepsi = "c_fepsi";
inline constexpr std::string_view nomultipole = "nomultipole";

// COSMO solvation (properties/cosmo/): the settings of the "cosm" card,
// the radii counts and the cavity's counts and measures (c_nratom, c_nps,
// c_nip, c_lcavit and c_fepsi are above, with the FORCE module).
inline constexpr std::string_view c_eps = "c_eps";
inline constexpr std::string_view c_disex = "c_disex";
inline constexpr std::string_view c_routf = "c_routf";
inline constexpr std::string_view c_phsran = "c_phsran";
inline constexpr std::string_view c_ampran = "c_ampran";
inline constexpr std::string_view c_rsolv = "c_rsolv";
inline constexpr std::string_view c_nppa = "c_nppa";
inline constexpr std::string_view c_nspa = "c_nspa";
inline constexpr std::string_view c_nsph = "c_nsph";
inline constexpr std::string_view c_gran = "c_gran";
inline constexpr std::string_view c_outfil = "c_outfil";
inline constexpr std::string_view c_onel = "c_onel";
inline constexpr std::string_view c_data = "c_data";
inline constexpr std::string_view c_sude = "c_sude";
// The packed factor of the inner A of the last COSMO SCF (its solvent
// response after the SCF: MP2 gradient, polarizability, dual basis).
inline constexpr std::string_view c_afac = "c_afac";
inline constexpr std::string_view c_info = "c_info";
inline constexpr std::string_view c_cradt = "c_cradt";
inline constexpr std::string_view c_cradi = "c_cradi";
inline constexpr std::string_view c_csol = "c_csol";
inline constexpr std::string_view c_maxnps = "c_maxnps";
inline constexpr std::string_view c_npsphe = "c_npsphe";
inline constexpr std::string_view c_npsd = "c_npsd";
inline constexpr std::string_view c_disex2 = "c_disex2";
inline constexpr std::string_view c_area = "c_area";
inline constexpr std::string_view c_volume = "c_volume";
// The SCF's COSMO energies and charge sums (hartree, electrons).
inline constexpr std::string_view c_ediel = "c_ediel";
inline constexpr std::string_view c_de = "c_de";
inline constexpr std::string_view c_dq = "c_dq";
inline constexpr std::string_view c_qsum = "c_qsum";
// Pool positions of the SCF's COSMO arrays.
inline constexpr std::string_view c_iqcos = "c_iqcos";
inline constexpr std::string_view c_iqcosc = "c_iqcosc";
inline constexpr std::string_view c_iphi = "c_iphi";
inline constexpr std::string_view c_iphic = "c_iphic";
inline constexpr std::string_view c_iphin = "c_iphin";
inline constexpr std::string_view c_iphio = "c_iphio";
inline constexpr std::string_view c_iar = "c_iar";
inline constexpr std::string_view c_icosur = "c_icosur";
inline constexpr std::string_view c_ia1mat = "c_ia1mat";
inline constexpr std::string_view c_iiatsp = "c_iiatsp";
inline constexpr std::string_view c_inuc = "c_inuc";
inline constexpr std::string_view c_israd = "c_israd";
// 1 after an SCF that ran with COSMO, 0 after one without.
inline constexpr std::string_view c_scf = "c_scf";

// Plane-wave Coulomb method (ftc/): the FFT work size, the far-field cut.
inline constexpr std::string_view cfftw = "cfftw";
inline constexpr std::string_view imultipolecut = "imultipolecut";
// Potential scan (optimizer/): the primitive count of the running scan.
inline constexpr std::string_view npscan = "npscan";
// Geometry optimizer (optimizer/): the card's estimate of the primitive
// internal coordinates (the RMS gradient "rmsg" is above).
inline constexpr std::string_view nprim = "nprim";
// NMR shielding (nmr/): the pool position of the centre list
// with the COSMO surface segments.
inline constexpr std::string_view inucosmo = "inucosmo";
// NMR shielding: 1 when the coupled equations are solved (the card's "nocp"
// clears it).
inline constexpr std::string_view ncphf = "ncphf";
// Force fields and QM/MM (properties/ffld/): the force-field name of the
// FFLD card, the full system's atom count and the number of link atoms.
inline constexpr std::string_view ffld = "ffld";
inline constexpr std::string_view nqmmm = "nqmmm";
inline constexpr std::string_view nlink = "nlink";
// The Malkin option (0 off, else its functional) and the pool position of
// the Malkin correction matrix (0 without it).
inline constexpr std::string_view malk = "malk";
inline constexpr std::string_view imalk = "imalk";

}  // namespace xal::key
