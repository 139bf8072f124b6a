#include "Geometry.h"

#include <cmath>

namespace hvengine {

double RegionGeometry::recordDiagonal() const
{
    return std::hypot(wholeWidth, wholeHeight) / decimation;
}

RegionGeometry geometryOf(const HVPImage *image)
{
    RegionGeometry g;
    g.decimation = image->decimation > 0 ? image->decimation : 1;
    g.originX = image->roiX;
    g.originY = image->roiY;

    // The root of the parent chain is the whole image; records built without a parent, or in a
    // chain that does not end, count as whole images themselves.
    const HVPImage *root = image;
    for (int depth = 0; depth < 16 && root->parent && root->parent != root; ++depth)
        root = root->parent;
    if (root != image && root->parent == root && root->width > 0 && root->height > 0) {
        g.wholeWidth = root->width;
        g.wholeHeight = root->height;
    } else {
        g.wholeWidth = image->width * g.decimation;
        g.wholeHeight = image->height * g.decimation;
        g.originX = g.originY = 0.0;
    }
    return g;
}

} // namespace hvengine
