/*
 * Implements the parameter block's derived sizes and its cross-process status byte. describeImage
 * sets the image fields from the width and height through the row-length rules, and
 * planePayloadBytes and imageTypeCode read those fields back on the other side.
 */
#include "HvHandoffParams.h"

#include "HvFixedText.h"

#include <boost/atomic/atomic_ref.hpp>

std::int32_t HvHandoffParams::rowBytesFor(std::int32_t width)
{
    // Width 100: 200 bytes / 16 = 12, plus one block gives 13 * 16 = 208.
    return ((width * 2) / 16 + 1) * 16;
}

std::int32_t HvHandoffParams::interleavedRowBytesFor(std::int32_t width)
{
    // Same rule at 6 bytes per sample: width 100 gives (600 / 16 + 1) * 16 = 608.
    return ((width * 6) / 16 + 1) * 16;
}

void HvHandoffParams::describeImage(std::int32_t imageWidth, std::int32_t imageHeight)
{
    width = imageWidth;
    height = imageHeight;
    greyFlag = 0;
    sampleSizeCode = kSampleSizeCode;
    interleavedRowBytes = interleavedRowBytesFor(imageWidth);
    rowBytes = rowBytesFor(imageWidth);
}

std::uint64_t HvHandoffParams::planePayloadBytes() const
{
    // rowBytes / 2 < width catches rows too short for 2-byte samples: width 100 with rowBytes 198
    // gives 0.
    if (width <= 0 || height <= 0 || rowBytes < 0 || rowBytes / 2 < width)
        return 0;
    return std::uint64_t(rowBytes) * std::uint64_t(height) + 64;
}

int HvHandoffParams::imageTypeCode() const
{
    if (sampleSizeCode != 1 && sampleSizeCode != 2)
        return 0;
    // sampleSizeCode 2 with greyFlag 0 gives 33; any greyFlag other than 1 counts as colour.
    return (sampleSizeCode == 1 ? 16 : 32) + (greyFlag == 1 ? 0 : 1);
}

void HvHandoffParams::setMessage(const std::string &text)
{
    HvFixedText::store(message, sizeof message, text);
}

std::string HvHandoffParams::messageText() const
{
    return HvFixedText::read(message, sizeof message);
}

void HvHandoffParams::publishStatus(std::uint8_t value)
{
    boost::atomic_ref<std::uint8_t>(statusByte).store(value, boost::memory_order_release);
}

std::uint8_t HvHandoffParams::status() const
{
    // atomic_ref needs a non-const object; the load itself does not modify it.
    auto &byte = const_cast<std::uint8_t &>(statusByte);
    return boost::atomic_ref<std::uint8_t>(byte).load(boost::memory_order_acquire);
}
