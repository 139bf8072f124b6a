#include "StarFilterRayStrip.h"

#include <algorithm>

#include "StarFilterBand.h"
#include "StarFilterRays.h"

namespace hvengine {

namespace {
using Direction = StarFilterRayDirection;
using Line = StarFilterRayDirection::Line;

// The first step of `line` that draws on `row` or below, read where the walks read it.
int64_t stepAtRow(const Direction &d, const Line &line, int64_t row)
{
    if (!d.alongX)
        return std::max(line.uFirst, row);
    const int64_t r = row - line.index - d.reachingFirst;
    const int64_t u = r <= 0                                ? d.stepFirst
                      : r < int64_t(d.reaching.size()) ? d.reaching[size_t(r)]
                                                        : d.stepFirst + int64_t(d.steps.size());
    return std::clamp(u, line.uFirst, line.uLast);
}

template <bool Rainbow, bool AlongX>
void drawAll(std::vector<StarFilterRayWalk> &walks, StarFilterBand &band)
{
    // The lights a walk meets next were last read bands ago and have left the cache since:
    // fetched a few walks ahead, they arrive while the walks before are drawn.
    constexpr size_t kAhead = 4;
    const size_t count = walks.size();
    for (size_t i = 0; i < std::min(kAhead, count); ++i)
        walks[i].prefetch();
    size_t kept = 0;
    for (size_t i = 0; i < count; ++i) {
        if (i + kAhead < count)
            walks[i + kAhead].prefetch();
        if (!walks[i].draw<Rainbow, AlongX>(band))
            continue;
        if (kept != i)
            walks[kept] = walks[i];
        ++kept;
    }
    walks.erase(walks.begin() + std::ptrdiff_t(kept), walks.end());
}
} // namespace

std::vector<StarFilterRayStrip::Walks> &StarFilterRayStrip::walksOfThisThread()
{
    thread_local std::vector<Walks> walks;
    return walks;
}

StarFilterRayStrip::StarFilterRayStrip(const StarFilterRays &rays, int64_t firstRow)
    : m_rays(rays), m_walks(walksOfThisThread())
{
    m_walks.resize(rays.directions().size());
    for (Walks &w : m_walks) {
        w.walks.clear();
        w.next = 0;
    }
    for (size_t i = 0; i < m_walks.size(); ++i) {
        const Direction &d = rays.directions()[i];
        // Along x the strip's first band also draws the lines running just above it, whose
        // lower pixel falls on its first row.
        const int64_t from = d.alongX ? firstRow - 1 : firstRow;
        Walks &w = m_walks[i];
        w.next = size_t(std::lower_bound(d.lines.begin(), d.lines.end(), from,
                                         [](const Line &line, int64_t row) { return line.rowFirst < row; }) -
                        d.lines.begin());
        for (size_t k = 0; k < w.next; ++k) {
            const Line &line = d.lines[k];
            if (line.rowLast >= from)
                w.walks.emplace_back(d, line, rays.rainbow(), stepAtRow(d, line, from));
        }
    }
}

void StarFilterRayStrip::render(StarFilterBand &band)
{
    const int64_t rowEnd = band.y0() + band.rows();
    const bool rainbow = m_rays.rainbow() > 0;
    for (size_t i = 0; i < m_walks.size(); ++i) {
        const Direction &d = m_rays.directions()[i];
        Walks &w = m_walks[i];
        for (; w.next < d.lines.size() && d.lines[w.next].rowFirst < rowEnd; ++w.next)
            w.walks.emplace_back(d, d.lines[w.next], m_rays.rainbow(), d.lines[w.next].uFirst);
        if (rainbow)
            d.alongX ? drawAll<true, true>(w.walks, band) : drawAll<true, false>(w.walks, band);
        else
            d.alongX ? drawAll<false, true>(w.walks, band) : drawAll<false, false>(w.walks, band);
    }
}

} // namespace hvengine
