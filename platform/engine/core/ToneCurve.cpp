#include "ToneCurve.h"

#include <algorithm>
#include <cmath>

#include "Parameters.h"

namespace hvengine {

namespace {

// Schlick's bias: bends 0..1 up (a > 0.5) or down (a < 0.5) keeping both ends.
float bias(float t, float a)
{
    return t / ((1.0f / a - 2.0f) * (1.0f - t) + 1.0f);
}

// Steeper (a < 0.5) or flatter (a > 0.5) around mid-grey, keeping 0, 0.5 and 1.
float gain(float x, float a)
{
    return x < 0.5f ? 0.5f * bias(2.0f * x, a) : 1.0f - 0.5f * bias(2.0f - 2.0f * x, a);
}

} // namespace

ToneCurve::ToneCurve(bool linear, float brightness, float contrast, float shadow, float highlight)
    : m_linear(linear)
{
    m_brightness = clampParam(brightness, -1.0f, 1.0f, 0.0f);
    m_contrast = clampParam(contrast, -1.0f, 1.0f, 0.0f);
    m_gamma = std::exp2(-1.5f * m_brightness);
    m_contrastBias = 0.5f - 0.3f * m_contrast;
    m_shadowBias = 0.5f + 0.35f * clampParam(shadow, -1.0f, 1.0f, 0.0f);
    m_highlightBias = 0.5f + 0.35f * clampParam(highlight, -1.0f, 1.0f, 0.0f);
}

bool ToneCurve::isIdentity() const
{
    return m_brightness == 0.0f && m_contrast == 0.0f && m_shadowBias == 0.5f && m_highlightBias == 0.5f;
}

float ToneCurve::operator()(float x) const
{
    float y = std::clamp(x, 0.0f, 1.0f);
    if (m_linear) {
        const float slope = m_contrast >= 0.0f ? 1.0f + 3.0f * m_contrast : 1.0f + m_contrast;
        y = std::clamp((y - 0.5f) * slope + 0.5f + 0.5f * m_brightness, 0.0f, 1.0f);
    } else {
        y = gain(std::pow(y, m_gamma), m_contrastBias);
    }
    // The weights fade each end's bend out towards the other end.
    const float w = 1.0f - y;
    y += (bias(y, m_shadowBias) - y) * w * w;
    y += (bias(y, m_highlightBias) - y) * y * y;
    return std::clamp(y, 0.0f, 1.0f);
}

} // namespace hvengine
