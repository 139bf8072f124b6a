/*
 * Creates and frees engine image records. empty and wrap hand out a value-initialised HVPImage
 * inside a unique_ptr. That pointer's Deleter first gives engine-allocated planes back through
 * release, then deletes the record. describe fills the descriptor of a QImage's pixel buffer for
 * the display conversion.
 */
#include "HvImageRecords.h"

#include "hviglint10.h"

void HvImageRecords::Deleter::operator()(HVPImage *record) const
{
    release(record);
    delete record;
}

HvImageRecords::Owned HvImageRecords::empty()
{
    return Owned(new HVPImage{});
}

HvImageRecords::Owned HvImageRecords::wrap(uint32_t layout, uint8_t *plane0, uint8_t *plane1, uint8_t *plane2,
                                           uint32_t stride, uint32_t width, uint32_t height)
{
    Owned record = empty();
    hvpWrapPlanes(record.get(), layout, plane0, plane1, plane2, stride, width, height);
    return record;
}

void HvImageRecords::release(HVPImage *record)
{
    // A null record, or one whose planes belong to the caller or that is marked empty, is left
    // unchanged.
    if (!record || record->ownership == HVP_OWNER_CALLER || record->ownership == HVP_OWNER_EMPTY)
        return;
    // Reallocating to zero size with the record's own type gives its planes back; the record is
    // then reset to a value-initialised HVPImage.
    hvHVPImageReAlloc(record, int32_t(record->type), 0, 0, 0);
    *record = HVPImage{};
}

HVQtImage HvImageRecords::describe(QImage &image)
{
    // bits() is the non-const accessor, so a shared QImage detaches here. The layout is always
    // given as BGRA32, whatever the QImage's format.
    return HVQtImage{image.bits(), int32_t(image.bytesPerLine()), image.width(), image.height(),
                     HVP_LAYOUT_BGRA32};
}
