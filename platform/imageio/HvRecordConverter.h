#ifndef HVRECORDCONVERTER_H
#define HVRECORDCONVERTER_H

#include "HvImageIORecord.h"
#include "HvLoadedImage.h"
#include "HvRasterImage.h"

// Moves pixels between a decoded file and the editor's record: grey becomes RGB and alpha is
// set aside on the way in; on the way out grey is taken back to one channel and alpha rejoins.
class HvRecordConverter
{
public:
    static HvLoadedImage toLoaded(const HvRasterImage &raster);
    static void fillRecord(HvLoadedImage &loaded, HvImageIORecord &record);

    // `kept` is the image the record was loaded from, or null for pixels of other origin.
    static HvRasterImage toRaster(const HvImageIORecord &record, const HvLoadedImage *kept);
};

#endif
