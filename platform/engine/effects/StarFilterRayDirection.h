#ifndef HV_ENGINE_STAR_FILTER_RAY_DIRECTION_H
#define HV_ENGINE_STAR_FILTER_RAY_DIRECTION_H

#include <cmath>
#include <cstdint>
#include <vector>

namespace hvengine {

// All rays sharing one direction (and its opposite), and the lights sorted onto the parallel
// lines they run along. A position on a line is u, one step per pixel along the major axis:
// x (or -x) for flat directions, y for steep ones. u is chosen so that a line's row never
// decreases as u grows, so bands of rows taken top to bottom meet each line in order of u.
struct StarFilterRayDirection {
    // A light on one line: its position along the line and its colour times its share of the
    // line (anti-aliasing across the line) and rainbow phase at its position.
    struct Entry {
        float rgb[4];   // red, green, blue, 0
        float u;
        float phase[2]; // cos, sin of -omega * u
    };
    struct Line {
        int64_t index;    // offset of the line across the direction
        uint32_t first;   // entries [first, last) of this line, sorted by u
        uint32_t last;
        int64_t uFirst;   // the stretch where its rays fall on the image
        int64_t uLast;
        int64_t rowFirst; // rows of the output that stretch first and last touches
        int64_t rowLast;
    };

    double angle;  // radians, 0..pi
    bool alongX;   // u runs along x (|dx| >= |dy|), else along y
    bool mirror;   // along x, u = -x
    double slope;  // the other coordinate changes by slope per step of u (>= 0 along x)
    // Lines run at index + shift + slope * u: the shift puts them where the whole image's lines
    // run, so a region cut from it draws each ray on the same pixels as the whole-image run.
    double shift;
    // Taper lengths (in steps of u) and slopes (brightness per step) of the rays towards
    // +u (forward) and -u (backward); zero slopes where there is no ray.
    float forwardLength[3], backwardLength[3];
    float forwardSlope[3], backwardSlope[3];
    float forwardPeak, backwardPeak;
    double omega; // rainbow phase per step of u
    // Per step u over the image (from stepFirst on): the shares of the pixel pair beside line 0's
    // course and where its upper or left pixel lies on a band, in floats from the band's pixel
    // (0, 0); and apart, as only runs' ends ask for it, the whole part of line 0's course there
    // (line j runs j further across).
    struct Step {
        float near, far;
        int64_t offset;
    };
    std::vector<Step> steps;
    std::vector<int64_t> across;
    int64_t stepFirst = 0;
    // Along x, where courses only go down: the first step whose whole course is r or more, for r
    // from reachingFirst on (steps past the last ask for the end of the table).
    std::vector<int64_t> reaching;
    int64_t reachingFirst = 0;
    // cos and sin of omega * u, side by side, for u from stepFirst on (rainbow only)
    std::vector<float> wave;
    // Events of one light along its line: three taper starts behind it, its centre, three taper
    // ends ahead of it; streams 0 and 4 (the longest tapers) bound where the light shines. Per
    // stream: where it lies from the light, and the value step and slope change of a unit
    // light there, behind (B) and ahead (F) of it.
    static constexpr int kStreams = 7;
    static constexpr int kCentre = 3;
    float offset[kStreams];
    float stepB[kStreams], stepF[kStreams], slopeB[kStreams], slopeF[kStreams];
    // Rainbow: channel c is modulated by 1 + R cos(omega t + phase_c), t the distance from the
    // light; these are R e^(i phase_c).
    float rainbowRe[4], rainbowIm[4];
    std::vector<Entry> entries;
    std::vector<Line> lines; // by rowFirst

    // The line through (x, y) and the light's u on it.
    double acrossOf(double x, double y) const { return alongX ? y - slope * uOf(x, y) : x - slope * y; }
    double uOf(double x, double y) const { return alongX ? (mirror ? -x : x) : y; }
    // The line nearest to (x, y).
    int64_t lineOf(double x, double y) const { return int64_t(std::lround(acrossOf(x, y) - shift)); }
    // Where line `index` runs across the direction at step u.
    double courseAt(int64_t index, double u) const { return double(index) + shift + slope * u; }
    // Whole part of courseAt: the upper row (along x) or left column (along y) of the pixel pair
    // the line is drawn on at step u.
    int64_t a0At(int64_t index, int64_t u) const { return int64_t(std::floor(courseAt(index, double(u)))); }
    // The output row a line draws on at step u.
    int64_t rowAt(int64_t index, int64_t u) const { return alongX ? a0At(index, u) : u; }
};

} // namespace hvengine

#endif
