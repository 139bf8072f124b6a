#ifndef HV_ENGINE_TONE_CURVE_H
#define HV_ENGINE_TONE_CURVE_H

namespace hvengine {

// The global tone curve of the adjustment effects, a monotone map of 0..1 onto 0..1.
// Every setting runs -1..1 (clamped), 0 leaving tones alone:
//   brightness  gamma-like lift (keeps black and white) or, linear, an offset
//   contrast    S-curve around mid-grey (keeps black and white) or, linear, a slope
//   shadow      lifts (positive) or deepens the dark tones, hardly touching the bright ones
//   highlight   brightens (positive) or recovers the bright tones, hardly touching the dark ones
class ToneCurve
{
public:
    ToneCurve(bool linear, float brightness, float contrast, float shadow, float highlight);

    float operator()(float x) const;
    bool isIdentity() const;

private:
    bool m_linear;
    float m_gamma;
    float m_brightness;
    float m_contrast;
    float m_contrastBias;
    float m_shadowBias;
    float m_highlightBias;
};

} // namespace hvengine

#endif
