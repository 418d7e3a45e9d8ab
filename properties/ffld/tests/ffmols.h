// Molecules of the force-field tests, angstrom. Each comment says what the
// geometry is built to show; the tests check the distances they rely on.
#pragma once

namespace fftest {

inline constexpr const char* kMethane = R"(
C  0.00000  0.00000  0.00000
H  0.62931  0.62931  0.62931
H -0.62931 -0.62931  0.62931
H -0.62931  0.62931 -0.62931
H  0.62931 -0.62931 -0.62931)";

inline constexpr const char* kFormaldehyde = R"(
C 0.0  0.0    0.0
O 0.0  0.0    1.205
H 0.0  0.943 -0.587
H 0.0 -0.943 -0.587)";

// Ring C-C 1.397, C-H 1.084.
inline constexpr const char* kBenzene = R"(
C  1.39700  0.00000 0.0
C  0.69850  1.20984 0.0
C -0.69850  1.20984 0.0
C -1.39700  0.00000 0.0
C -0.69850 -1.20984 0.0
C  0.69850 -1.20984 0.0
H  2.48100  0.00000 0.0
H  1.24050  2.14861 0.0
H -1.24050  2.14861 0.0
H -2.48100  0.00000 0.0
H -1.24050 -2.14861 0.0
H  1.24050 -2.14861 0.0)";

// Staggered, C-C 1.53, C-H 1.092.
inline constexpr const char* kEthane = R"(
C  0.0     0.0     0.765
C  0.0     0.0    -0.765
H  1.019   0.0     1.158
H -0.5095  0.8825  1.158
H -0.5095 -0.8825  1.158
H -1.019   0.0    -1.158
H  0.5095  0.8825 -1.158
H  0.5095 -0.8825 -1.158)";

// A six-ring whose carbonyl carbon (atom 1) has ring bonds of 1.40 (to 2)
// and 1.50 (to 6) A: aromatic, double and single, sum 4.5.
inline constexpr const char* kRing44 = R"(
C  1.49462 -0.05980 0.0
C  0.70000 -1.21244 0.0
C -0.70000 -1.21244 0.0
C -1.40000  0.00000 0.0
C -0.70000  1.21244 0.0
C  0.70000  1.21244 0.0
O  2.71393 -0.10088 0.0
H  1.23413 -2.15111 0.0
H -1.25241 -2.14047 0.0
H -2.47997  0.00760 0.0
H -1.24572  2.14442 0.0
H  1.22751  2.15485 0.0)";

// A lactam ring: carbonyl carbon 1, nitrogen 2 (with H), C1-C3 1.48, the
// other ring bonds 1.40 A; ring bonds stay open past the valence rules.
inline constexpr const char* kLactam = R"(
C  1.47649 -0.04751 0.0
N  0.70000 -1.21244 0.0
C  0.70000  1.21244 0.0
C -0.70000  1.21244 0.0
C -1.40000  0.00000 0.0
C -0.70000 -1.21244 0.0
O  2.69605 -0.08049 0.0
H  1.20053 -2.08969 0.0
H  1.22995  2.15347 0.0
H -1.24468  2.14503 0.0
H -2.47998  0.00605 0.0
H -1.24999 -2.14190 0.0)";

// Planar, C-N 1.35 A (in the aromatic range of the length rule).
inline constexpr const char* kMethylformamide = R"(
C  0.00000  0.00000  0.00000
O  0.00000  1.22000  0.00000
H -0.95263 -0.55000  0.00000
N  1.16913 -0.67500  0.00000
H  1.16913 -1.68500  0.00000
C  2.42487  0.05000  0.00000
H  2.22570  1.12165  0.00000
H  2.99644 -0.21332  0.88998
H  2.99644 -0.21332 -0.88998)";

// Furan, oxygen first: O-C 1.362, C=C 1.361, C-C 1.429.
inline constexpr const char* kFuran = R"(
O  0.00000  0.00000 0.0
C  1.09202 -0.81397 0.0
C  0.71459 -2.12159 0.0
C -0.71459 -2.12159 0.0
C -1.09202 -0.81397 0.0
H  2.11765 -0.47561 0.0
H  1.36496 -2.98380 0.0
H -1.36496 -2.98380 0.0
H -2.11765 -0.47561 0.0)";

// Sulphur (atom 1) with fluorines at 1.6 A and a methyl group at 1.8 A.
inline constexpr const char* kSF2Me = R"(
S  0.0      0.0      0.0
F  0.0      0.0      1.6
F  1.6      0.0      0.0
C  0.0      0.0     -1.8
H  0.72667  0.72667 -2.16333
H -0.99265  0.26598 -2.16333
H  0.26598 -0.99265 -2.16333)";
inline constexpr const char* kSF3Me = R"(
S  0.0      0.0      0.0
F  0.0      0.0      1.6
F  1.6      0.0      0.0
F  0.0      1.6      0.0
C  0.0      0.0     -1.8
H  0.72667  0.72667 -2.16333
H -0.99265  0.26598 -2.16333
H  0.26598 -0.99265 -2.16333)";
inline constexpr const char* kSF4Me = R"(
S  0.0      0.0      0.0
F  0.0      0.0      1.6
F  1.6      0.0      0.0
F  0.0      1.6      0.0
F -1.6      0.0      0.0
C  0.0      0.0     -1.8
H  0.72667  0.72667 -2.16333
H -0.99265  0.26598 -2.16333
H  0.26598 -0.99265 -2.16333)";
inline constexpr const char* kSF5Me = R"(
S  0.0      0.0      0.0
F  0.0      0.0      1.6
F  1.6      0.0      0.0
F  0.0      1.6      0.0
F -1.6      0.0      0.0
F  0.0     -1.6      0.0
C  0.0      0.0     -1.8
H  0.72667  0.72667 -2.16333
H -0.99265  0.26598 -2.16333
H  0.26598 -0.99265 -2.16333)";

// Dimethyl sulfone: S=O 1.44, S-C 1.77 A.
inline constexpr const char* kSulfone = R"(
S  0.00000  0.00000  0.00000
O  0.83138  0.83138  0.83138
O -0.83138 -0.83138  0.83138
C -1.02191  1.02191 -1.02191
C  1.02191 -1.02191 -1.02191
H -1.95835  0.50501 -1.23168
H -0.50501  1.23168 -1.95835
H -1.23168  1.95835 -0.50501
H  1.95835 -0.50501 -1.23168
H  0.50501 -1.23168 -1.95835
H  1.23168 -1.95835 -0.50501)";

inline constexpr const char* kOPF3 = R"(
P  0.00000  0.00000  0.00000
O  0.83716  0.83716  0.83716
F -0.89489 -0.89489  0.89489
F -0.89489  0.89489 -0.89489
F  0.89489 -0.89489 -0.89489)";
inline constexpr const char* kPF3 = R"(
P  0.00000  0.00000  0.00000
F -0.90644 -0.90644  0.90644
F -0.90644  0.90644 -0.90644
F  0.90644 -0.90644 -0.90644)";
inline constexpr const char* kPF5 = R"(
P  0.0     0.0     0.0
F  0.0     0.0     1.56
F  0.0     0.0    -1.56
F  1.56    0.0     0.0
F -0.78    1.351   0.0
F -0.78   -1.351   0.0)";

// CH3-OH2+: the oxygen's valence is used by its hydrogens before its bond
// to carbon comes up.
inline constexpr const char* kOxonium = R"(
C  0.0     0.0     0.0
O  0.0     0.0     1.48
H  0.913   0.0     1.80
H -0.913   0.0     1.80
H  1.028   0.0    -0.363
H -0.514   0.890  -0.363
H -0.514  -0.890  -0.363)";

// Ethylene, planar, C=C 1.334.
inline constexpr const char* kEthylene = R"(
C  0.0    0.0  0.667
C  0.0    0.0 -0.667
H  0.923  0.0  1.238
H -0.923  0.0  1.238
H  0.923  0.0 -1.238
H -0.923  0.0 -1.238)";

// Ammonia (three neighbours) and ammonium (four), N-H 1.01-1.03.
inline constexpr const char* kAmmonia = R"(
N  0.0      0.0      0.0
H  0.0      0.9377   0.3816
H  0.8121  -0.4689   0.3816
H -0.8121  -0.4689   0.3816)";
inline constexpr const char* kAmmonium = R"(
N  0.0      0.0      0.0
H  0.59467  0.59467  0.59467
H -0.59467 -0.59467  0.59467
H -0.59467  0.59467 -0.59467
H  0.59467 -0.59467 -0.59467)";

// Cyclopropane, C-C 1.513.
inline constexpr const char* kCyclopropane = R"(
C  0.0      0.8734  0.0
C  0.75638 -0.4367  0.0
C -0.75638 -0.4367  0.0
H  0.0      1.4584  0.9
H  0.0      1.4584 -0.9
H  1.26300 -0.7292  0.9
H  1.26300 -0.7292 -0.9
H -1.26300 -0.7292  0.9
H -1.26300 -0.7292 -0.9)";

// Phosphine, P-H 1.42.
inline constexpr const char* kPhosphine = R"(
P  0.0     0.0     0.0
H  1.1932  0.0     0.7689
H -0.5966  1.0333  0.7689
H -0.5966 -1.0333  0.7689)";

// Butane, all-trans (the geometry of tools/make_alkane_xyz.py).
inline constexpr const char* kButane = R"(
C  0.00000000 -0.44455971  0.00000000
C  1.25740141  0.44455971  0.00000000
C  2.51480282 -0.44455971  0.00000000
C  3.77220423  0.44455971  0.00000000
H -0.88945508  0.18470011  0.00000000
H  0.00000000 -1.07382002  0.88998877
H  0.00000000 -1.07382002 -0.88998877
H  1.25740141  1.07382002  0.88998877
H  1.25740141  1.07382002 -0.88998877
H  2.51480282 -1.07382002  0.88998877
H  2.51480282 -1.07382002 -0.88998877
H  4.66165931 -0.18470011  0.00000000
H  3.77220423  1.07382002  0.88998877
H  3.77220423  1.07382002 -0.88998877)";

// Formamide, planar: C=O 1.22, C-N 1.35.
inline constexpr const char* kFormamide = R"(
C  0.00000  0.00000 0.0
O  0.00000  1.22000 0.0
H -0.95263 -0.55000 0.0
N  1.16913 -0.67500 0.0
H  1.16913 -1.68500 0.0
H  2.04383 -0.17000 0.0)";

// Acetylene, linear along x.
inline constexpr const char* kAcetylene = R"(
H -1.66 0.0 0.0
C -0.60 0.0 0.0
C  0.60 0.0 0.0
H  1.66 0.0 0.0)";

// Ethane numbered so that atoms 3 and 7 are the carbons.
inline constexpr const char* kEthane37 = R"(
H  1.019   0.0     1.158
H -0.5095  0.8825  1.158
C  0.0     0.0     0.765
H -0.5095 -0.8825  1.158
H -1.019   0.0    -1.158
H  0.5095  0.8825 -1.158
C  0.0     0.0    -0.765
H  0.5095 -0.8825 -1.158)";

}  // namespace fftest
