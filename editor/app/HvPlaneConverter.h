#ifndef HVPLANECONVERTER_H
#define HVPLANECONVERTER_H

#include <cstdint>

#include "HvImageIORecord.h"

// Moves a stand-alone image between the image library's interleaved RGB pixels and the three
// planes of signed 16-bit samples (0..32767) the main window works on.
//
// 8-bit samples enter as sample x 128 and come back exactly. A 16-bit file's full range is
// scaled into the planes; on the way back a plane sample that still equals what its file
// sample became restores that file sample, so pixels the editor did not change keep every
// bit, and changed ones are scaled back to the full range.
class HvPlaneConverter
{
public:
    static int16_t toPlane16(uint16_t fileSample);
    static uint16_t fromPlane16(int16_t planeSample);
    static uint8_t fromPlane8(int16_t planeSample);

    // `planes` hold rowBytes x height bytes each.
    static void split(const HvImageIORecord &record, int16_t *const planes[3], int rowBytes);
    static void merge(const int16_t *const planes[3], int rowBytes, HvImageIORecord &record);
};

#endif
