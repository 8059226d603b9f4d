/*
 * Scales vectors to unit length and compares them by dot product, which for two unit vectors is
 * their cosine similarity.
 */
#include "MirvakCore/search/SemanticVector.h"

#include <cmath>

namespace mirvak::SemanticVector {

float dot(std::span<const float> a, std::span<const float> b) {
    if (a.size() != b.size()) {
        return -1.0f;
    }
    float sum = 0.0f;
    for (std::size_t i = 0; i < a.size(); ++i) {
        sum += a[i] * b[i];
    }
    return sum;
}

std::optional<std::vector<float>> normalized(std::span<const float> v) {
    if (v.empty()) {
        return std::nullopt;
    }
    float sum = 0.0f;
    for (float component : v) {
        if (!std::isfinite(component)) {
            return std::nullopt;
        }
        sum += component * component;
    }
    const float length = std::sqrt(sum);
    // Finite components can still have squares that overflow to infinity or underflow to zero;
    // both are refused here, before the division. For {3, 4} the sum is 25, the length 5 and the
    // result {0.6, 0.8}.
    if (!(sum > 0.0f) || !std::isfinite(length)) {
        return std::nullopt;
    }
    std::vector<float> result;
    result.reserve(v.size());
    for (float component : v) {
        result.push_back(component / length);
    }
    return result;
}

} // namespace mirvak::SemanticVector
