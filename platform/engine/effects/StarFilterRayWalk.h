#ifndef HV_ENGINE_STAR_FILTER_RAY_WALK_H
#define HV_ENGINE_STAR_FILTER_RAY_WALK_H

#include <cstdint>

#include "StarFilterBand.h"
#include "StarFilterRayDirection.h"

namespace hvengine {

// Walks one line of a ray direction and draws the rays of its lights. Along the line each
// light's brightness is a sum of straight tapers (times rainbow waves), so the line's total is
// a piecewise-linear function whose kinks are the lights' taper ends: the walk carries its
// value and slope and costs a few additions a pixel plus a few per kink, however long the rays
// and however many lights share the line. It stops at the bottom of a band and goes on from
// there in the next band, so a line is set up once per strip of bands.
class StarFilterRayWalk
{
public:
    // A walk from step u of the line (within the line's stretch).
    StarFilterRayWalk(const StarFilterRayDirection &direction, const StarFilterRayDirection::Line &line,
                      float rainbow, int64_t u);

    // Draws the line where it falls on the band's rows; false once the line is done.
    template <bool Rainbow, bool AlongX>
    bool draw(StarFilterBand &band);
    // Asks the processor to fetch the lights whose events come next, ahead of draw().
    void prefetch() const
    {
        for (int s = 0; s < kStreams; ++s)
            __builtin_prefetch(m_entries + m_index[s]);
    }

private:
    static constexpr int kStreams = 7;

    template <bool Rainbow, bool AlongX>
    bool drawRuns(StarFilterBand &band);
    // Draws steps m_u..last, where no event falls, on the pixel pairs at line + steps[u].offset
    // and `second` floats on.
    template <bool Rainbow, bool AlongX>
    void drawRun(float *line, int64_t second, const StarFilterRayDirection::Step *steps, const float *wave,
                 int64_t last);
    // Adds one light's part: value a and slope b, behind (B) and ahead (F) of the light, on the
    // sides that change.
    template <bool Behind, bool Ahead>
    void apply(const StarFilterRayDirection::Entry &entry, float aB, float aF, float bB, float bF);
    template <int Stream>
    void passStream(float here);
    void clearState();
    void refreshNext(int s);
    void passEvents();

    const StarFilterRayDirection *m_direction;
    const StarFilterRayDirection::Entry *m_entries;
    int32_t m_count;
    int32_t m_active = 0;
    int64_t m_line;
    int64_t m_uLast;
    int64_t m_u = 0; // the next step to draw; the state below holds there
    float m_rainbow;
    StarColour m_value, m_slope, m_waveRe, m_waveIm, m_waveSlopeRe, m_waveSlopeIm;
    int32_t m_index[kStreams];
    float m_nextAt[kStreams];
};

} // namespace hvengine

#endif
