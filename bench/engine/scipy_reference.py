"""A straightforward alternative a user might write with NumPy/SciPy: the
same 0 dB sine through tanh(3x)/tanh(3), binned means over 16384 points, gaps
filled by interpolation, a Savitzky-Golay filter; and a delay estimate by FFT
cross-correlation with a parabolic peak. Prints wall times in milliseconds."""

import os
import tempfile
import time

import numpy as np
from scipy.signal import correlate, savgol_filter

RATE, FREQUENCY, GRID = 48000.0, 997.0, 16384


def device(pairs, delay=0.0):
    n = np.arange(pairs)
    omega = 2 * np.pi * FREQUENCY / RATE
    x = np.sin(omega * n)
    y = np.tanh(3 * np.sin(omega * (n - delay))) / np.tanh(3)
    return x, y


def fit(x, y):
    xn, yn = x / np.abs(x).max(), y / np.abs(y).max()
    bins = np.clip(((xn + 1) * 0.5 * (GRID - 1)).astype(int), 0, GRID - 1)
    sums = np.bincount(bins, weights=yn, minlength=GRID)
    counts = np.bincount(bins, minlength=GRID)
    have = counts > 0
    grid = np.linspace(-1, 1, GRID)
    table = np.interp(grid, grid[have], sums[have] / counts[have])
    table = savgol_filter(table, 51, 2)
    return table / np.abs(table).max()


def delay(x, y):
    c = correlate(y - y.mean(), x - x.mean(), mode="full", method="fft")
    k = int(np.argmax(c))
    a, b, d = c[k - 1], c[k], c[k + 1]
    return k - (len(x) - 1) + 0.5 * (a - d) / (a - 2 * b + d)


def best_of(runs, work):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        work()
        times.append((time.perf_counter() - start) * 1000.0)
    return min(times)


if __name__ == "__main__":
    x, y = device(131072 + 4096)
    print(f"binned mean + savgol, 128k pairs: {best_of(5, lambda: fit(x[-131072:], y[-131072:])):.2f} ms")
    x10, y10 = device(480000, 3.5)
    print(f"fft cross-correlation delay, 10 s: {best_of(5, lambda: delay(x10, y10)):.2f} ms")
    print(f"estimated delay: {delay(x10, y10):.3f} samples (true 3.5)")
    # The pairs the delayOf10sTake benchmark searched, where it has run.
    for material in ("noise", "sine"):
        names = [os.path.join(tempfile.gettempdir(), f"sonderlith-bench-delay-{material}-{s}.f64") for s in "xy"]
        if all(os.path.exists(n) for n in names):
            xs, ys = (np.fromfile(n, dtype=np.float64) for n in names)
            print(f"fft cross-correlation delay, the benchmark's 10 s {material}: "
                  f"{best_of(5, lambda: delay(xs, ys)):.2f} ms, delay {delay(xs, ys):.3f}")
