// The COSMO module: the "cosm" card, the solvent table, atomic radii, the
// unit-sphere point sets and the cavity (segments, basis grid runs,
// closed-cavity seams, outer segments, area, volume, seam record file).
//
// Conventions:
// - Lengths in bohr, areas in bohr^2, volumes in bohr^3; radii read from
//   the card, the tables and the radii file are in angstrom and leave in
//   bohr where a routine says so.
// - Arrays are passed as pointers with the lengths the comments give and
//   addressed as in Fortran: xyz(3, n) holds item i (1-based) at
//   xyz[3*(i-1) + 0..2]. Atom, segment and point numbers stored in arrays
//   (owning atoms, basis-point lists, first list entries, seam records)
//   are 1-based, as in the files and messages.
// - Local frame of an atom: nine reals T11, T21, T31, T12, ... (by
//   columns), row k of T is axis k; a direction d is placed on the atom as
//   T^T d = d1 a1 + d2 a2 + d3 a3.
// - Failures below cosmo_surf return a status (0 good, -1 failed) and a
//   100-character message (blank padded); cosmo_surf turns them into fatal
//   stops 1 to 4 under "cosmo_surf". The other routines stop through
//   fatalerr with their own routine word.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace xal {

constexpr int kCosmoMsgLen = 100;  // the message text of the status routines

// ---- card and solvent table ----

// Reads the "cosm" card from the deck unit (named integer "inp"), reports
// it on the output and the log and records the c_ keys and "cosmo" (1, or
// 0 after "off"). For the radii types "user" and "userb" it copies the
// deck lines that begin with "$radi" into the radii file (c_cradi). Values
// that cannot be right (rsol or rout below 0, dise not above 0, an nppa not
// of the form 10*3**k*4**l+2, an nspa that reduces below 12) stop the job
// before any key is written. jobname: the job name, its first len
// characters (a length below 1 counts as 0); maxlen is the caller's text
// length and not used. Fatal stops under "cosmo_init" (and "cosmo_sol").
void cosmo_init(std::string_view jobname, int len, int maxlen);

// Permittivity and solvent radius (bohr: the table's angstrom times "angs")
// of a solvent named by its lower-case name or formula word, trailing blanks
// ignored. An unknown name stops ("cosmo_sol", "solvent <name> not found").
void cosmo_sol(std::string_view name, double& eps, double& rsolv);

// ---- radii and element symbols ----

// Radius (bohr), position (3 reals) and nuclear charge (truncated) of
// every COSMO atom (atoms with an element, input order) from the
// nuclear-data block ("inuc"), compacted in place; arrays sized for all
// natoms atoms. Sets c_nratom and c_maxnps. Reads "angs", c_cradt,
// c_cradi (the radii file for the types "user ", "userb", "file "),
// c_nspa, c_nsph. Stops ("cosmo_radii") on an atom without a radius and on
// dummy atoms.
void cosmo_radii(int natoms, double* radius, double* coord, int* nucchg, int& maxnps,
                 int& nratom);

// Reads the radii file `file` (trailing blanks ignored) into radius
// (angstrom, one per atom of the nuclear-data block, natoms atoms): entries
// key=value, a key an atom name (all 8 characters) or, below 3 characters,
// an element symbol (only atoms whose radius is still 0); a radius of 0
// counts as not given. Stops ("cosmo_parseradii", naming file and line) on
// a bad key or value, a radius below 0, and when no unit 20..99 is free.
void cosmo_parseradii(std::string_view file, double* radius, int natoms);

// ---- unit-sphere point sets ----

// n unit directions of the icosahedral construction into dirs (3n reals)
// for n = 10*3^k*4^l + 2; status 0. Another n: status -1, the message, and
// dirs untouched.
void cosmo_sphpts(int n, double* dirs, int& status, std::string& message);
// The fixed set of 1082 unit directions (3*1082 reals).
void cosmo_sph1082(double* dirs);

// The segment counts of the card: nspa reduced to the largest admissible
// count 10*m+2 not above it (m = 3^k 4^l; m = 0 when there is none, so
// nspa = 2), nsph the hydrogen count (at least 12).
void cosmo_nspa_reduce(int nspa_in, int& nspa, int& nsph);

// True when n = 10*3^k*4^l + 2 for some k, l >= 0 (k and l below 12).
bool cosmo_count_allowed(int n);

// ---- seam band areas ----

// Seam band areas of two intersecting atoms of inner radii ri, rj at
// distance d with solvent radius rs: o1, o2 the band halves plus the inner
// caps beyond the contact rings, o3, o4 the band halves (bohr^2), o5, o6
// the derivatives of o1, o2 with respect to d (bohr).
void cosmo_bandarea(double ri, double rj, double d, double rs, double& o1, double& o2,
                    double& o3, double& o4, double& o5, double& o6);

// ---- the cavity ----

// The cavity builder; argument numbers as in cosmo_surf's comment below:
//  coord(3,nratom) cavity coordinates, perturbed in place; iz(nratom) nuclear
//  charges (1 marks hydrogen); srad(nratom) solvent-sphere radii;
//  cosurf(3,2*maxnps) segment positions on return; iatsp(2*maxnps) owning
//  atoms; dirsm(3,nspa), dirsmh(3,nsph), dirvec(3,nppa) point sets;
//  nar(2*maxnps) basis points per segment; ar(2*maxnps) areas; dirtm(3,nppa)
//  rotated grid of the current (on return: the last) atom; nsetf(2*maxnps)
//  first list entries; nset(nratom*nppa) basis-point list; tm(9,nratom)
//  local frames; din(max(nppa,nratom)) flags; xsp(3,2*maxnps) positions
//  during construction; seamr(4,maxrec), seami(4,maxrec) seam records;
//  nn(nratom) neighbour counts; nbr(maxnbr) neighbour list; near3(3,nratom)
//  three nearest atoms. maxnbr and maxrec are the capacities of the
//  neighbour list and of the seam records; a molecule that needs more is
//  refused (status -1). Writes the seam file through writsude unless
//  seam_file is false.
void consts(double* coord, const int* iz, const double* srad, double* cosurf, int* iatsp,
            const double* dirsm, const double* dirsmh, const double* dirvec, int* nar, double* ar,
            double* dirtm, int* nsetf, int* nset, int nratom, int maxnps, int nspa, int nsph,
            int nppa, double disex, double& disex2, double rsolv, double routf, int& nps,
            int& npspher, double& area, double& volume, double phsran, double ampran, int lcavit,
            double* tm, int& status, std::string& message, unsigned char* din, double* xsp,
            double* seamr, int* nn, int* nbr, int* seami, int* near3, int maxnbr, int maxrec,
            bool seam_file = true);

// Records c_nip = nip and, when nip >= 1, writes the seam records to the
// file named by c_sude (list-directed: nip, the 4*nip reals, the 4*nip
// integers), through a new file renamed over the old one. status -1 with
// the message when no unit 10..99 is free or the file cannot be written.
void writsude(int nip, const double* reals, const int* ints, int& status, std::string& message);

// Builds the cavity of the nratom COSMO atoms (see consts) with its own
// work arrays from the pool, records c_nps, c_npsphe, c_npsd, c_disex2,
// c_area, c_volume and prints the segment count, area and volume. Arguments:
//   1 nratom  2 maxnps  3 nspa  4 nsph  5 nppa  6 coord(3,nratom) (read only)
//   7 iz(nratom)  8 COSMO radii(nratom)  9 cosurf(3,2*maxnps)  10 ar(2*maxnps)
//   11 iatsp(2*maxnps)  12 dirsm(3,nspa)  13 dirsmh(3,nsph)  14 dirvec(3,nppa)
//   15 dirtm(3,nppa)  16 cavity coordinates(3,nratom)  17 srad(nratom)
//   18 tm(9,nratom)  19 nar(2*maxnps)  20 nsetf(2*maxnps)  21 nset(nratom*nppa)
// Reads c_rsolv, c_disex, c_routf, c_phsran, c_ampran, c_lcavit, "iout".
// Fatal ("cosmo_surf") 1, 2, 3 for a point count that is not allowed (nspa,
// nsph, nppa), 4 for a failure of the construction or the seam file.
void cosmo_surf(int nratom, int maxnps, int nspa, int nsph, int nppa, const double* coord,
                const int* iz, const double* crad, double* cosurf, double* ar, int* iatsp,
                double* dirsm, double* dirsmh, double* dirvec, double* dirtm, double* xyzcav,
                double* srad, double* tm, int* nar, int* nsetf, int* nset);

// A cavity as the SCF's set-up builds it (cosmo_surf's arrays, the
// point sets and the builder's counts), in arrays of its own.
struct CosmoCavity {
  int nratom = 0, nps = 0, npspher = 0, nppa = 0;
  double disex2 = 0.0, rsolv = 0.0, routf = 0.0;
  std::vector<double> xyzcav, srad, tm, cosurf, ar, dirvec;
  std::vector<int> iatsp, nar, nsetf, nset;
};
// Builds the cavity of the nratom COSMO atoms at coord (iz, crad as
// cosmo_radii leaves them; c_maxnps and the card's keys as the SCF had
// them) without a key, a file or a report line; false with the message
// when the point sets or the construction fail.
bool cosmo_cavity_build(int nratom, const double* coord, const int* iz, const double* crad,
                        CosmoCavity& c, std::string& message);
// Half the inner segments' Coulomb energy, q^T A q / 2, with A as setamat
// builds it; only the pairs with at least one segment marked in pick
// (nps bytes; null: every pair). near (3 nps reals; null: c's positions):
// the positions whose distances decide which pairs take the near-field
// form, so that two cavities can be compared on one choice.
double cosmo_qaq(const CosmoCavity& c, const double* q, const unsigned char* pick,
                 const double* near = nullptr);

// ---- the A-matrix ----

// The first unit from 10 to 99 that is not open into unit; -1 (also the
// result) and "COSMO: get_file: cannot find free filehandle" in message
// when all are.
int get_file(int& unit, std::string& message);

// Packed symmetric matrices: upper triangle by columns, (i, j) with i <= j
// at position j(j-1)/2 + i (1-based), n(n+1)/2 reals.
//
// Builds A of the npsd segments (inner 1..nps, of them 1..npspher on the
// spheres, outer nps+1..npsd), stores the inner block packed in a, writes
// <job>.a2mat (per inner segment its row to the outer ones), <job>.a3mat
// (per outer segment G its row G..npsd) and <job>.amat (the packed inner
// block) and factorises a with cos_pchol. job: the files' prefix (the SCF
// passes its scratch prefix), its first len characters.
// Arguments as cosmo_surf leaves them: xyz cavity coordinates, iatsp,
// dirvec, nar, ar, nsetf, nset, cosurf, srad, tm; row: npsd reals of work.
// status -1 and the message on failure, else unchanged.
void setamat(const double* xyz, int natoms, const int* iatsp, const double* dirvec,
             const int* nar, const double* ar, double* a, const int* nsetf, const int* nset,
             const double* cosurf, double disex2, double rsolv, double routf, int nppa, int nps,
             int npspher, const double* srad, const double* tm, int& status,
             std::string& message, int npsd, double* row, std::string_view job, int len);

// Cholesky factor U (U^T U = A) of the packed n x n matrix in place, the
// diagonal holding 1/U_ii. flag 0, or -1 when a pivot is not positive (or
// not a number): that pivot takes the unreduced diagonal and the factor
// is completed.
void cos_pchol(double* a, int n, int& flag);

// Solves U^T U x = s b with the factor of cos_pchol; x may be b.
void cos_psolv(const double* u, double* x, const double* b, int n, double s);

// ---- work files ----

// The data file (c_data), six records: atom positions (3 nratom reals),
// atom charges (nratom ints), segment positions (3 nps reals), areas,
// segment atoms (ints, 1-based), screening charges. cosmo_store writes it
// beside and renames it over the old file; cosmo_rdata reads it back and
// stops ("cosmo_rdata") on a missing file or a record of another length.
void cosmo_store(const double* xyz, const double* cosurf, const double* ar, const double* qcos,
                 const int* iatsp, const int* nucchg, int nratom, int nps);
void cosmo_rdata(double* xyz, double* cosurf, double* ar, double* qcos, int* iatsp, int* nucchg,
                 int nratom, int nps);
// True when the data file exists and its six records fit nratom and nps.
bool cosmo_data_complete(int nratom, int nps);

// The factor file (c_afac): the packed factor of the inner A (cos_pchol's
// form) of the last COSMO SCF, one record of nps(nps+1)/2 reals, written
// beside and renamed over the old file; read back by cosmo_read_factor,
// which stops ("cosmo_read_factor") on a missing file or a record of
// another length. cosmo_factor_complete: the file is there and fits nps.
void cosmo_store_factor(const double* a, int nps);
void cosmo_read_factor(double* a, int nps);
bool cosmo_factor_complete(int nps);

// One record of n reals in the file named by the first len characters of
// file; cosmo_rest reads it back and deletes the file.
void cosmo_dump(std::string_view file, int len, const double* a, int n);
void cosmo_rest(std::string_view file, int len, double* a, int n);
// Deletes the file named by the text value of key; nothing when missing.
void cosmo_del(std::string_view key);

// ---- energies and potentials ----

// e = f/2 sum q_i phi_i over n segments (0 for n <= 0).
void cosmo_qvdot(const double* q, const double* phi, double f, int n, double& e);
// phin_i = sum_a Z_a / |s_i - X_a| for the n positions cosurf.
void cosmo_vnuc(const double* xyz, const int* nucchg, double* phin, const double* cosurf,
                int natoms, int n);
// The COSMO block of the SCF output from c_qsum, c_dq, c_de, c_ediel, the
// total energy (hartree) and the COSMO times (seconds).
void cosmo_eprint(int unit, double etot, double cpu, double elapsed);

// ---- one-electron operator ----
// Basis data as the basis module leaves it: basis the primitive table,
// inx the shell table (12 integers a shell), ncs shells, nbf functions,
// ntri = nbf(nbf+1)/2. Matrices packed lower by rows: (mu, nu), nu <= mu,
// at mu(mu-1)/2 + nu. The integral file is named by c_onel ("direct": no
// file, V(i) computed where needed), record i = V(i), ntri reals.

// V(i)_{mu nu} = <mu| 1/|r - s_i| |nu> for s_i the i-th (1-based) position
// of cosurf; primitive pairs below 0.01 "ithr" skipped.
void cosmo_inton(int i, double* v, const double* basis, const int* inx, const double* cosurf,
                 int ncs);
// Records 1..n of the integral file (nothing in direct mode); work: ntri.
void cosmo_surfrep(double* work, const double* cosurf, const double* basis, const int* inx, int n,
                   int ncs, int nbf, int ntri);
// phi_i = phin_i - tr(D V(i)), i = 1..n; D packed; work: ntri reals.
void cosmo_pot(const double* d, const double* basis, const int* inx, const double* phin,
               double* phi, const double* cosurf, double* work, int n, int nbf, int ncs,
               int ntri);
// H = sum_i (-f q_i) V(i); work: ntri reals.
void cosmo_h0(double* h, double* work, const double* basis, const int* inx, const double* cosurf,
              const double* q, double f, int n, int nbf, int ncs, int ntri);

// ---- the solvent's response after the SCF ----
// The surface of the last COSMO SCF (data file) and the factor of its A
// (factor file) in the basis of the shell table inx and primitive table
// basis (ncs shells, ncf functions; a basis that contains the SCF's, as in
// a dual-basis step, serves as well). For a density X (packed lower by
// rows, total): the charges q(X) = -A^-1 phi(X), phi_i = phin_i - tr(X V(i))
// with the nuclei, -tr(X V(i)) without them (the change of the charges
// with a change X of the density), and the operator -f sum_i q_i V(i),
// f = c_fepsi. The constructor writes the integral file of V(i) (nothing
// in direct mode); the destructor removes it. Charges unscaled.
// Why a step after the last SCF cannot run with the solvent as the job
// has it now ("cosmo" on or off): with COSMO (`with`, e.g. "The COSMO
// gradient") it needs a COSMO SCF ("c_scf" 1) with its data file (and the
// factor file when factor is set); without COSMO (`without`) an SCF
// without it. Empty when it can.
std::string cosmo_scf_refusal(bool cosmo, std::string_view with, std::string_view without, bool factor);

class CosmoResponse {
 public:
  CosmoResponse(const double* basis, const int* inx, int ncs, int ncf);
  ~CosmoResponse();
  CosmoResponse(const CosmoResponse&) = delete;
  CosmoResponse& operator=(const CosmoResponse&) = delete;

  int nps() const { return nps_; }
  // The SCF's charges of the data file.
  const double* scf_charges() const { return q0_.data(); }
  // q (nps) := q(X), with or without the nuclear potential.
  void charges(const double* X, bool nuclei, double* q);
  // H (packed) += s (-f sum_i q_i V(i)); with average, the operator
  // averaged over the point group first when "nsym" > 0 (as the SCF
  // averages its own: for totally symmetric densities only).
  void add_operator(const double* q, double s, double* H, bool average = false);
  // H += the operator of the charges of X without the nuclei: the
  // solvent's part of the Fock matrix's response to a change X.
  void add_response(const double* X, double* H, bool average = false);

 private:
  const double* basis_;
  const int* inx_;
  int ncs_, ncf_, ntri_, nps_;
  std::string file_;  // the integral file written here ("" in direct mode)
  std::vector<double> a_, cosurf_, q0_, phin_, zero_, phi_, q_, work_, h_;
};

// ---- outlying-charge correction ----
// Reads and deletes <job>.amat, .a2mat, .a3mat (setamat's files; job: its
// first len characters) into a (the plain packed inner A, overwriting the
// factor), b (npspher x nps, column k: inner segment k) and c (the packed
// outer block); phio (the solute's potential at the npspher outer
// segments) gets the inner charges' potential added. Results: qsum = sum
// q, dq = sum of the outer charges qo, qcosc = q + qo (outer segment j
// belongs to inner segment j), phic = -A qcosc, de = fepsi (-qcosc^T A
// qcosc / 2) - ediel. status -1 and the message on failure.
void cosmo_oc(double ediel, const double* phi, const double* q, double* a, int natoms,
              double* phio, double fepsi, int nps, int npspher, double& qsum, double& dq,
              double& de, double* qcosc, double* phic, int& status, std::string& message,
              double* qo, double* b, double* c, std::string_view job, int len);

// ---- result file ----
// Writes the file named by c_outfil (beside it, renamed over it): the
// settings, the cavity data, the nratom atoms (xyz bohr, radii from the
// pool at c_israd), the archive block (labels of the upper-case symbol and
// a count per nuclear charge), the charge sums and energies (etot the SCF
// total, c_qsum, c_dq, c_de, c_ediel) and the inner segments (pool arrays
// at c_icosur, c_iar, c_iqcosc, c_iphic). status 0, or -1 with the
// message (no unit, the file not opened or written, a nuclear charge
// outside 1..200); the old file then stays.
void cosmo_write(const int* nucchg, const int* iatsp, double etot, const double* xyz, int& status,
                 std::string& message, int nratom);

// ---- the SCF's COSMO steps ----
// The state of one SCF run with COSMO: counts, the basis, the pool arrays
// (positions recorded under the c_i... keys) and the COSMO clocks.
struct CosmoScf {
  int natoms = 0, nratom = 0, maxnps = 0, nps = 0, npspher = 0, npsd = 0;
  int ncf = 0, ncs = 0, ntri = 0;
  const int* inx = nullptr;
  const double* basis = nullptr;
  std::string work_prefix;  // the run's scratch prefix: .amat, .a2mat, .a3mat, .a1tmp
  double *xyz = nullptr, *crad = nullptr, *cosurf = nullptr, *ar = nullptr, *a1 = nullptr;
  double *phi = nullptr, *phin = nullptr, *q = nullptr, *work = nullptr, *hcos = nullptr;
  double* dtot = nullptr;  // open shell: the total density
  int *nuc = nullptr, *iatsp = nullptr;
  double cpu = 0.0, wall = 0.0, ediel = 0.0;
};

// Set-up after the nuclear repulsion: a pool mark (released by
// cosmo_scf_end), radii, cavity, the A-matrix factor, the nuclear
// potential at the segments and the integral file. The matrix and parking
// files go beside the run's other scratch files (prefix scrf). Fatal 11
// ("SCF Module") when the A-matrix fails, its cause in the message.
void cosmo_scf_setup(CosmoScf& c, int natoms, int ncf, int ncs, const int* inx,
                     const double* basis, bool open_shell);
// The total density: da, or da + db into the run's own array.
const double* cosmo_scf_density(CosmoScf& c, const double* da, const double* db);
// One pass: phi of the total density d, q = -A^-1 phi, the operator
// c.hcos (symmetrised when ngener > 0, warned above 1e-4) and E_diel
// (returned, recorded as c_ediel).
double cosmo_scf_pass(CosmoScf& c, const double* d, int ngener, const double* symfun);
// After the iterations: outer potential, outlying-charge correction
// (c_de, c_dq, c_qsum), the result file, the data file and the summary.
void cosmo_scf_post(CosmoScf& c, const double* d, double etot);
// The end of the run: the integral file deleted, the pool released.
void cosmo_scf_end(CosmoScf& c);

}  // namespace xal
