/*
 * A plain three-component vector whose x, y and z default to zero, with the arithmetic the orbit
 * code uses: sums, differences, scaling by a number, the dot product and the Euclidean length.
 */
#pragma once
// A vector of three, for positions and velocities.

#include <cmath>

namespace norvala::orbit {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

inline Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(double k, const Vec3& a) { return {k * a.x, k * a.y, k * a.z}; }
inline double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline double Norm(const Vec3& a) { return std::sqrt(Dot(a, a)); }

}  // namespace norvala::orbit
