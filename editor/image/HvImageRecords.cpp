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

HvImageRecords::Owned HvImageRecords::wrap(uint32_t layout, int32_t channels, uint8_t *plane0, uint8_t *plane1,
                                           uint8_t *plane2, uint32_t stride, uint32_t width, uint32_t height)
{
    Owned record = empty();
    record->type = layout;
    record->channels = channels;
    record->plane0 = plane0;
    record->plane1 = plane1;
    record->plane2 = plane2;
    record->stride = stride;
    record->width = width;
    record->height = height;
    record->parent = record.get();
    record->decimation = 1;
    record->roiWidth = width;
    record->roiHeight = height;
    record->ownership = HVP_OWNER_CALLER;
    return record;
}

void HvImageRecords::release(HVPImage *record)
{
    if (!record || record->ownership == HVP_OWNER_CALLER || record->ownership == HVP_OWNER_EMPTY)
        return;
    hvHVPImageReAlloc(record, int32_t(record->type), 0, 0, 0);
    *record = HVPImage{};
}

HVQtImage HvImageRecords::describe(QImage &image)
{
    return HVQtImage{image.bits(), int32_t(image.bytesPerLine()), image.width(), image.height(),
                     HVP_LAYOUT_BGRA32};
}
