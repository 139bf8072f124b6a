#ifndef HV_ENGINE_STAR_FILTER_RAYS_H
#define HV_ENGINE_STAR_FILTER_RAYS_H

#include <cstdint>
#include <vector>

#include "Geometry.h"
#include "StarFilterHighlights.h"
#include "StarFilterRayDirection.h"

namespace hvengine {

class StarFilterSettings;

// The rays of every light, sorted by direction onto the parallel lines they run along, ready
// to be walked (StarFilterRayWalk) strip by strip (StarFilterRayStrip). The cost follows the
// pixels the rays cover, never rays x length.
class StarFilterRays
{
public:
    StarFilterRays(const StarFilterSettings &settings, const RegionGeometry &geometry, int64_t width, int64_t height);

    // Sorts the lights onto the lines of direction i; the directions may be prepared on
    // different threads at once.
    void prepareDirection(size_t i, const std::vector<StarLight> &lights);

    const std::vector<StarFilterRayDirection> &directions() const { return m_directions; }
    // Where the walks' work lies: per row of the output, the steps of the lines crossing it, each
    // line's steps spread evenly over its rows.
    std::vector<double> stepsPerRow() const;
    float rainbow() const { return m_rainbow; }

private:
    void addRay(double angle, double length, double amplitude);
    void finishDirection(StarFilterRayDirection &d) const;
    void fillLines(StarFilterRayDirection &d, const std::vector<StarLight> &lights) const;
    void fillSteps(StarFilterRayDirection &d) const;
    // Merges runs of lights on neighbouring pixels of one line (sorted by u); the new count.
    uint32_t mergeNeighbours(const StarFilterRayDirection &d, StarFilterRayDirection::Entry *entries,
                             uint32_t count) const;
    // Where a line's rays fall on the image; false when nowhere.
    bool placeLine(const StarFilterRayDirection &d, StarFilterRayDirection::Line &line) const;

    const StarFilterSettings &m_settings;
    double m_decimation;
    int64_t m_width;
    int64_t m_height;
    float m_rainbow;
    std::vector<StarFilterRayDirection> m_directions;
};

} // namespace hvengine

#endif
