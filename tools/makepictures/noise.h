// Deterministic randomness for the drawings: the pictures are committed and
// must come out byte-identical on every run, so nothing here depends on the
// clock, on std::random_device or on the standard library's distributions
// (whose results differ between implementations).
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace makepictures {

// SplitMix64: tiny, fast and fully specified.
class Rng {
public:
    explicit Rng(std::uint64_t seed)
        : state_(seed)
    {
    }

    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * unit(); }

private:
    std::uint64_t state_;
};

// Smooth value noise on a square lattice: random values at the lattice points,
// blended with a smoothstep. Returns values in about [-1, 1].
class ValueNoise {
public:
    ValueNoise(int width, int height, int cell, std::uint64_t seed)
        : cell_(cell)
        , cols_(width / cell + 2)
        , rows_(height / cell + 2)
        , values_(cols_ * rows_)
    {
        Rng rng(seed);
        for (double& v : values_)
            v = rng.uniform(-1.0, 1.0);
    }

    double at(double x, double y) const
    {
        const double fx = x / cell_, fy = y / cell_;
        const int ix = static_cast<int>(std::floor(fx)), iy = static_cast<int>(std::floor(fy));
        const double tx = smooth(fx - ix), ty = smooth(fy - iy);
        const double a = lattice(ix, iy), b = lattice(ix + 1, iy);
        const double c = lattice(ix, iy + 1), d = lattice(ix + 1, iy + 1);
        return (a + (b - a) * tx) * (1 - ty) + (c + (d - c) * tx) * ty;
    }

private:
    static double smooth(double t) { return t * t * (3 - 2 * t); }
    double lattice(int x, int y) const
    {
        x = x < 0 ? 0 : (x >= cols_ ? cols_ - 1 : x);
        y = y < 0 ? 0 : (y >= rows_ ? rows_ - 1 : y);
        return values_[static_cast<std::size_t>(y) * cols_ + x];
    }

    int cell_, cols_, rows_;
    std::vector<double> values_;
};

} // namespace makepictures
