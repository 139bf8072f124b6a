#ifndef HV_ENGINE_GEOMETRY_H
#define HV_ENGINE_GEOMETRY_H

#include "HVPImage.h"

namespace hvengine {

// Where a record's pixels stand in the whole image it was cut from. Size-like parameters are
// relative to the whole image, so a reduced preview region looks like the same part of the
// full-size result.
struct RegionGeometry {
    double decimation = 1.0;  // whole-image pixels per record pixel
    double wholeWidth = 0.0;  // in whole-image pixels
    double wholeHeight = 0.0;
    double originX = 0.0;     // the record's left/top edge in whole-image pixels
    double originY = 0.0;

    // A length in whole-image pixels, in this record's pixels.
    double toRecord(double wholeLength) const { return wholeLength / decimation; }
    // The whole image's diagonal, in this record's pixels: the yardstick of size parameters.
    double recordDiagonal() const;
    // The centre of record pixel (x, y) in whole-image coordinates.
    double wholeX(double x) const { return originX + (x + 0.5) * decimation; }
    double wholeY(double y) const { return originY + (y + 0.5) * decimation; }
    // A whole-image coordinate in record pixel units.
    double recordX(double wholeXValue) const { return (wholeXValue - originX) / decimation - 0.5; }
    double recordY(double wholeYValue) const { return (wholeYValue - originY) / decimation - 0.5; }
};

RegionGeometry geometryOf(const HVPImage *image);

} // namespace hvengine

#endif
