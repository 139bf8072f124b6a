#ifndef HVIMAGERECORDS_H
#define HVIMAGERECORDS_H

#include <QImage>

#include <memory>

#include "HVPImage.h"

// Engine image records as the image data builds and gives them back.
class HvImageRecords
{
public:
    // Releases the planes the engine allocated for a record, then the record itself.
    struct Deleter {
        void operator()(HVPImage *record) const;
    };
    using Owned = std::unique_ptr<HVPImage, Deleter>;

    // A record with no pixels yet: the engine function that writes into it allocates them.
    static Owned empty();
    // A whole image over planes the caller owns.
    static Owned wrap(uint32_t layout, uint8_t *plane0, uint8_t *plane1, uint8_t *plane2,
                      uint32_t stride, uint32_t width, uint32_t height);
    // Gives engine-allocated planes back, leaving an empty record; caller-owned planes stay.
    static void release(HVPImage *record);
    // The descriptor of a 32-bit image buffer for the display conversion.
    static HVQtImage describe(QImage &image);
};

#endif
