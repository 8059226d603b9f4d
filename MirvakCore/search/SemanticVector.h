#pragma once

#include <optional>
#include <span>
#include <vector>

namespace mirvak::SemanticVector {

// The sum of a[i]·b[i] accumulated in single precision from the first
// component to the last, starting at 0: every ranking of the application and
// of the MCP server rests on this exact order, so ties rank the same in
// both. Vectors of different lengths give −1; two empty vectors give 0.
float dot(std::span<const float> a, std::span<const float> b);

// The vector divided by its Euclidean length (the squares summed in single
// precision, in order). No value for an empty vector, a vector holding an
// infinity or NaN, a zero vector, or one whose sum of squares overflows.
std::optional<std::vector<float>> normalized(std::span<const float> v);

} // namespace mirvak::SemanticVector
