#ifndef HV_ENGINE_STAR_FILTER_RAYS_H
#define HV_ENGINE_STAR_FILTER_RAYS_H

#include <cstdint>
#include <vector>

#include "StarFilterHighlights.h"

namespace hvengine {

class Progress;
class StarFilterBand;
class StarFilterSettings;

// Draws the rays of every light. Rays of one direction lie on parallel lines; each light's
// brightness along its line is a sum of straight tapers (times rainbow waves), so along a line
// the total is a piecewise-linear function whose kinks are the lights' taper ends. Walking a
// line therefore costs a few additions per pixel and a few per kink, however long the rays
// and however many lights share the line: the cost follows the pixels the rays cover, never
// rays x length. Rays are drawn band by band, so each band is finished while it is in cache.
class StarFilterRays
{
public:
    StarFilterRays(const StarFilterSettings &settings, double decimation, int64_t width);

    // Sorts the lights onto the lines of every ray direction; false when asked to stop.
    bool prepare(const std::vector<StarLight> &lights, Progress &progress, double from, double to);

    // Adds the rays' light to the band's rows.
    void render(StarFilterBand &band) const;

private:
    // A light on one line: its position along the line and its colour times its share of the
    // line (anti-aliasing across the line) and rainbow phase at its position.
    struct Entry {
        float rgb[4];   // red, green, blue, 0
        float u;
        float phase[2]; // cos, sin of -omega * u
    };
    struct Line {
        int64_t index;   // offset of the line across the direction
        uint32_t first;  // entries [first, last) of this line, sorted by u
        uint32_t last;
    };
    // All rays sharing one direction (and its opposite).
    struct Direction {
        double angle;    // radians, 0..pi
        bool alongX;     // u runs along x (|dx| >= |dy|), else along y
        double slope;    // the other coordinate changes by slope per step of u
        // Taper lengths (in steps of u) and slopes (brightness per step) of the rays towards
        // +u (forward) and -u (backward); zero slopes where there is no ray.
        float forwardLength[3], backwardLength[3];
        float forwardSlope[3], backwardSlope[3];
        float forwardPeak, backwardPeak;
        double omega;    // rainbow phase per step of u
        std::vector<Entry> entries;
        std::vector<Line> lines;
    };

    void addRay(double angle, double length, double amplitude);
    void fillLines(Direction &d, const std::vector<StarLight> &lights) const;
    template <bool Rainbow, bool AlongX>
    void walk(const Direction &d, const Line &line, int64_t uFirst, int64_t uLast, StarFilterBand &band) const;
    void renderDirection(const Direction &d, StarFilterBand &band) const;

    const StarFilterSettings &m_settings;
    double m_decimation;
    int64_t m_width;
    std::vector<Direction> m_directions;
};

} // namespace hvengine

#endif
