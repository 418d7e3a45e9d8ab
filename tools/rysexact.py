"""Exact Rys roots and weights for the generators of tools/ (mpmath).

The n-point Gauss rule for the weight exp(-X x) / (2 sqrt(x)) on 0 < x < 1
(x = t^2): moments F_k(X) = exp(-X) 1F1(1; k + 3/2; X) / (2k + 1), Cholesky
of the Hankel matrix to the three-term recurrence, eigen-decomposition of
the Jacobi matrix (Golub-Welsch). Roots are returned as U = x / (1 - x).
"""
import mpmath as mp

mp.mp.dps = 80


def moments(X, nmom):
    X = mp.mpf(X)
    if X == 0:
        return [mp.mpf(1) / (2 * k + 1) for k in range(nmom)]
    e = mp.exp(-X)
    return [e * mp.hyp1f1(1, k + mp.mpf(3) / 2, X) / (2 * k + 1) for k in range(nmom)]


def rule(X, n):
    """(x, w) lists of the n-point rule at X, x ascending."""
    # variable y = s x with s = max(1, X) keeps the Hankel matrix scaled
    sc = max(mp.mpf(1), mp.mpf(X))
    m = [mk * sc ** k for k, mk in enumerate(moments(X, 2 * n + 1))]
    H = mp.matrix(n + 1, n + 1)
    for i in range(n + 1):
        for j in range(n + 1):
            H[i, j] = m[i + j]
    R = mp.cholesky(H).T  # upper: H = R^T R
    a = [R[k, k + 1] / R[k, k] - (R[k - 1, k] / R[k - 1, k - 1] if k > 0 else 0) for k in range(n)]
    b = [R[k + 1, k + 1] / R[k, k] for k in range(n - 1)]
    J = mp.matrix(n, n)
    for k in range(n):
        J[k, k] = a[k]
    for k in range(n - 1):
        J[k, k + 1] = J[k + 1, k] = b[k]
    ev, V = mp.eigsy(J)
    pairs = sorted((ev[i] / sc, m[0] * V[0, i] ** 2) for i in range(n))
    return [p[0] for p in pairs], [p[1] for p in pairs]


def roots_weights(X, n):
    """(U, W) lists at X: U = x/(1-x) ascending."""
    x, w = rule(X, n)
    return [xi / (1 - xi) for xi in x], w
