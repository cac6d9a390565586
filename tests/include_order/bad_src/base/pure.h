#pragma once
namespace tarnel {
inline int Twice(int v) { return 2 * v; }
} // namespace tarnel
