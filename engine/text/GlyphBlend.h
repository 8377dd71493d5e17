#pragma once

// The premultiplied "over" of one colour channel of a glyph's coverage onto
// a label's pixels.

#include <cmath>

namespace engine {
namespace glyphblend {

// What the float form gives: round(colour * a + below * (1 - a)) for
// a = coverage / 255 * scale.
inline unsigned char overScaled(int colour, float a, int below) {
    const float v = static_cast<float>(colour) * a + static_cast<float>(below) * (1.0f - a);
    // A float and a half add exactly in a double; truncating a non-negative
    // double is its floor, so this is std::lround without the library call.
    return static_cast<unsigned char>(v >= 0.0f ? static_cast<long>(static_cast<double>(v) + 0.5) : std::lround(v));
}

// The same at full scale in whole numbers (coverage 0-255): no sum of this
// form lies within a float's error of a half, so the bytes are those of
// overScaled(colour, coverage / 255.0f, below).
inline unsigned char over(int colour, int coverage, int below) {
    return static_cast<unsigned char>((colour * coverage + below * (255 - coverage) + 127) / 255);
}

}  // namespace glyphblend
}  // namespace engine
