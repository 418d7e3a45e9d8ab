// The records of the two-electron integral package: the task plan that a
// set-up fills and the passes read, the statistics of a pass, the block
// state of the block driver's calls, and the storage state of the Fock
// builders.
//
// The plan holds the settings the set-up copies from the named-value store
// and the CPU card, the task code and route, the threshold with its derived
// constants, copies of the basis counts, the results of the blocking (as
// work-pool positions) and the block machinery's symmetry count and weight.
//
// Conventions: a position is the 1-based index of an 8-byte word of the work
// pool (framework/pool.h); arrays of 4-byte integers start at such a word
// and pack two per word. Words (task word, storage mode) are blank-padded
// texts of fixed length. Program start: every field zero except the CPU
// card defaults of group 1 and the package settings of group 2, which carry
// their start-up values below.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace xal {

// Group 1: task settings.
struct TwelTask {
  int chec = 0;         // check run when positive: pair-data routines do nothing
  int iprint = 0;       // print level of the package
  int intsperw = 2;     // integer labels per 8-byte word (CPU card "ints")
  int accu = 15;        // CPU card "accu"
  int cach = 16384;     // cache limit in words of the set-up (cachcard times ncache)
  int cachcard = 16384;  // the CPU card's cache limit ("cach"), where every set-up starts
  int memr = 32000000;  // CPU card "memr"
  int maxblkfig = 0;    // largest block figure of the block sizing
  int maxblksb = 0;     // the super-block where it occurs
  int iforwhat = 0;     // task code
  int maxbuf = 0;       // largest block-quartet work size times the Cartesian-size products
  int maxsize = 0;      // largest block-quartet work size in words
  int nbl2 = 0;         // pair blocks
  int nbl4 = 0;         // super-blocks, nbl2(nbl2+1)/2
};

// Group 2: package settings (the named integers of the same names).
struct TwelSettings {
  int ncache = 1;        // cache factor
  int maxprice = 1;      // named integer "maxprice"
  int iprn = 0;          // print option of the INTE card
  int istat = 91;        // unit of the package's statistics
  int limxmem = 300000;  // memory limit per block, words
  int limblks = 0;       // quartets per super-block (0: adjusted)
  int limpair = 150;     // shell pairs per pair block
  int iroute = 0;        // integral route (0: automatic; 1 or 2 after the set-up)
  int lcore = 0;         // words of the work pool for the job
  int inuc = 0;          // position: nuclear data, 5 reals per atom
  int ibas = 0;          // position: basis data, 13 reals per primitive row
  int na = 0;            // atoms
  int nbf = 0;           // named integer "nbf"
  int nsh = 0;           // rows of the basis data
  int ncf = 0;           // contracted functions
  int ncs = 0;           // contracted shells
  int nsym = 0;          // symmetry operations (0: off)
};

// Group 3: basis of the task (copies made by the set-up).
struct TwelBasis {
  int inucx = 0, ibasx = 0, nax = 0, nbfx = 0, nshx = 0, ncfx = 0, ncsx = 0;
};

// Group 4: words and shared tables.
struct TwelWords {
  std::string intmode;  // storage mode, 11 characters ("full-direct", ...)
  int itrioff = 0;      // position: triangular offsets i(i-1)/2, 4-byte integers
};

// Group 5: symmetry and blocking results.
struct TwelBlocking {
  int nsymx = 0;        // symmetry operations in use
  double symfac = 0.0;  // 1/(nsymx + 1), weight of a symmetry-unique quartet
  int iis = 0;          // position: row shell of every shell pair (packed order)
  int jjs = 0;          // position: column shell of every shell pair
  int ipairs = 0;       // position: pair lists of the pair blocks
  int inpairs = 0;      // position: pair count of every pair block
  int maxpair = 0;      // largest pair block (columns of ipairs)
  int isympr = 0;       // position: symmetry images of all shell pairs
  int isbnpc = 0;       // position: small blocks of every super-block
  int isbdat = 0;       // position: quartet limit of every super-block
  int isbflag = 0;      // position: prices, then storage marks, of the super-blocks
};

// Group 6: thresholds (intthres).
struct TwelThresholds {
  double thrint = 0.0;  // thr, the integral threshold
  double thrinv = 0.0;  // 1/thr
  double thrpi = 0.0;   // thr*thr*0.012271846, the primitive screening constant
  double thr8 = 0.0;    // 8/thr
};

// The task plan: everything the set-up fills (task, settings, basis, words,
// blocking, thresholds and screening constants) and the integral passes
// read. Read-only during a pass.
struct TaskPlan : TwelTask,
                  TwelSettings,
                  TwelBasis,
                  TwelWords,
                  TwelBlocking,
                  TwelThresholds {
  int schwarz = 0;      // position: the ncs x ncs Schwarz matrix (the store's "schwarz")
  double tprep = 0.0;   // CPU seconds of the whole set-up
  double tblk = 0.0;    // CPU seconds of task print and blocking
};

// Group 7: the statistics of an integral pass, timers and counters. The
// quartet counters are 64-bit: summed over primitive combinations they pass
// 2^31 on ordinary tasks.
struct PassStats {
  double tstart1 = 0.0;  // CPU clock when "fock" was last started
  double tstart2 = 0.0;  // CPU clock when any other task word was last started
  double tpairs = 0.0;   // CPU seconds making primitive-pair data
  std::int64_t nqall = 0;       // shell quartets of all small blocks
  std::int64_t nqsel = 0;       // of them selected for computation
  std::int64_t nqtot = 0;       // quartets offered to the primitive screening
  std::int64_t nqcomp = 0;      // of them kept
  std::int64_t nqnatural = 0;   // primitive quartets on the natural transfer path
  std::int64_t nqswitched = 0;  // primitive quartets on the switched transfer path
  std::int64_t nqstable = 0;    // quartets through the stability test found stable
  std::int64_t nqunstable = 0;  // and found unstable
  double tfock = 0.0;  // Fock-time counter, cleared when "fock" is started
  double tint = 0.0;   // integral-time counter, cleared when any other word is started
};

// Cells the block set-up leaves for the block routines.
struct TwelBlockCells {
  // Primitive-pair data of the super-block's pair blocks (prepblij,
  // prepblkl): position of the side's array, its primitive pairs (all pairs
  // together), its pairs.
  int bpdij = 0, bnppij = 0, bnpij = 0;
  int bpdkl = 0, bnppkl = 0, bnpkl = 0;
  // Super-block pair data (prepbk1, prepbk2): first positions of the bra
  // and ket ranges in their pair blocks; positions of the exponent sums,
  // their reciprocals and the prefactors of each side.
  int offij = 0, offkl = 0;
  int pdpij = 0, pdrij = 0, pdkij = 0;
  int pdpkl = 0, pdrkl = 0, pdkkl = 0;
  // The previous request of the pair data: bra block, first and last bra
  // pair number, p flag, class, contraction code. Cleared per super-block.
  std::array<int, 6> prevreq{};
  // Level of the electron-transfer recursion that its kernel works on.
  int trflev = 0;
  // Square of the largest density magnitude of the consumer (shdenmax).
  double denmax = 0.0;
};

// Group 9: the block driver's call (calcint2, blocint1).
struct TwelDriver {
  std::string callwd;   // the caller's word of the current driver call
  std::string taskwd;   // task word of the current driver call, 4 characters
  std::string scrwd;    // screening word of the consumer, 4 characters
  int intpos = 0;       // position of the batch's first value
  int nquart = 0;       // quartets of the batch
  int qsize = 0;        // Cartesian integrals per quartet; 0: no batch
  int ncomb = 0;        // contraction combinations of the batch
  int ibatch = 0;       // position of the block routine's batch buffer
  std::int64_t ifree0 = 0;  // first free pool word when the super-block opened
  int ibq = 0;          // current small block of the open super-block
  int pqlist = 1;       // position: quartet flags of the small block (ints)
  int pdmxkl = 1;       // position: ket density bounds per ket primitive pair
  int pdmxij = 1;       // position: bra bounds per bra primitive pair (pair-list driver)
};

// Group 10: the storage state that the Fock builders and the storer share,
// and the Fock build's timers, which run for the whole job.
struct TwelFock {
  int newden = 0;          // new-density flag: raised before a build, lowered by it
  int storpass = 0;        // storage pass flag (the storer)
  int laststored = 0;      // last stored super-block (the storer)
  double thrsto = 0.0;     // threshold the stored integrals were made with
  // CPU and elapsed seconds: stored pass, inside calcint2, recalculated pass.
  std::array<double, 2> tstored{}, tcalc{}, trecalc{};
};

// The job's integral package record: the task plan of the current task
// (the last set-up replaces it; the CPU and INTE cards and the modules'
// option cards write its settings between tasks) and the storage state of
// the stored integrals, both job-wide. A pass reads a plan (this one unless
// it is handed another) and keeps its statistics and block states as its
// own (integrals/engine/blkstate.h).
struct TwelCom : TaskPlan, TwelFock {};
extern TwelCom twelcom;

// thrint := thr, thrinv := 1/thr, thr8 := 8/thr, thrpi := thr*thr*0.012271846,
// of t (the second form: of twelcom). Does not test thr.
void intthres(TwelThresholds& t, double thr);
void intthres(double thr);

// The four index basis sets of a task (i, j, k, l) in the named-value
// store: for n = 1..4, "list_n" (shell list 1..ncs, 4-byte integers),
// "inx_n" (copy of the shell table, 12 integers per shell), "ibas_n" (copy
// of the basis data, 13 reals per row), "ncs_n", "ncf_n", "nsh_n", "nbf_n".
// Takes the counts and the basis data position from group 2 and the shell
// table from position inx; makes 12 pool requests.
void basis4(int inx);
// The same with the basis data position and counts given.
void putbas4(int inx, int ibas, int ncs, int ncf, int nsh, int nbf);
// For n = 1..4 the values under "inx_n", "ibas_n", "ncs_n", "ncf_n",
// "nsh_n", "nbf_n", in this order (a missing key stops).
std::array<int, 24> getbas4();

// The start-up defaults of the integral package, run by the driver right
// after depotini: the threshold 1e-10 (intthres), group 2 to its start-up
// values, and the named integers "maxprice", "ncache", "iroute", "chec",
// "iprn", "istat", "gran", "limxmem", "limblks", "limpair", "stab" (chec 0,
// gran 20, stab 1 go to the store only).
void integral_defaults();

// The CPU card defaults of group 1 ("ints", "accu", "cach", "memr").
void intdefs_record();

// Screening threshold of nuclear-attraction primitive pairs in the
// one-electron integrals: 0.01 times the named real "ithr", set by the INTE
// card and by every one-electron matrix build.
extern double onethr;

// The record and onethr back to their program-start state (a fresh
// program run; tests).
void integral_settings_reset();

}  // namespace xal
