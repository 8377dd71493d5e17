// The colour-blend program of the part sprites: its fragment formula as a plain
// function (the reference the program is checked against) and its sources.
#pragma once

namespace ssba {

enum ColorBlendFunc { kBlendMix = 0, kBlendMultiply = 1, kBlendAdd = 2, kBlendSubtract = 3 };

struct RGBA {
    float r = 0, g = 0, b = 0, a = 0;
};

// Result of the program for texel p and (interpolated) vertex colour c, all
// channels in 0..1. With a = c.a and b = c x a:
//   mix       p x (1 - a) + b
//   multiply  p x (1 - a) + p x b
//   add       p + b
//   subtract  p - b
// The alpha is p's alpha; then every channel is multiplied by uAlpha. Results
// are clamped to 0..1 as the framebuffer does. Selectors other than 0..3 are
// drawn as mix.
RGBA colorBlend(const RGBA& texel, const RGBA& color, int selector, float uAlpha);

// Converts an ARGB colour as stored in animation files to 0..1 channels.
RGBA rgbaFromArgb(unsigned argb);

// Sources of the program (the vertex stage is the standard position-texture-
// colour stage; attributes a_position 0, a_color 1, a_texCoord 2).
extern const char* const kColorBlendVertexShader;
extern const char* const kColorBlendFragmentShader;

}  // namespace ssba
