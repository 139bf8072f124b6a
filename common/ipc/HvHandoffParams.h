#ifndef HVHANDOFFPARAMS_H
#define HVHANDOFFPARAMS_H

#include "HvFilterSettings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

// The payload of the hand-off parameter segment (1000 bytes, little-endian), shared by the host
// plug-in and the editor.
struct HvHandoffParams
{
    enum ShowDialog : std::uint8_t { RunHidden = 0, ShowWindow = 1, ShowWindowInPlayback = 2 };
    enum Status : std::uint8_t { StatusOk = 0, StatusCancelled = 1, StatusError = 2, StatusPending = 255 };
    static constexpr int kMessageBytes = 258;
    static constexpr int kSampleSizeCode = 2;   // what the host always sends

    std::uint8_t showDialog;
    std::uint8_t statusByte;             // use publishStatus/status across processes
    char message[kMessageBytes];         // zero-terminated, at most 257 characters
    std::int32_t width;                  // samples
    std::int32_t height;                 // rows
    std::int32_t interleavedRowBytes;    // not read by the editor
    std::int32_t rowBytes;               // plane row length
    std::int32_t sampleSizeCode;         // 1 or 2
    std::int32_t greyFlag;               // 1: only plane 0 carries the image
    std::int32_t unused1;
    HvFilterSettings settings;
    std::int32_t profileLength;          // source profile bytes, 0 when there is none
    std::int32_t unused2;

    // Row lengths always add a whole 16-byte block (a width of 8 gives 32, not 16).
    static std::int32_t rowBytesFor(std::int32_t width);
    static std::int32_t interleavedRowBytesFor(std::int32_t width);

    // The image fields a host writes for a colour image with 16-bit samples.
    void describeImage(std::int32_t imageWidth, std::int32_t imageHeight);

    // Bytes of a plane segment's payload (rows plus the 64-byte tail); 0 when the fields cannot
    // describe an image (non-positive sizes, or rows shorter than the width needs).
    std::uint64_t planePayloadBytes() const;

    // What the editor's main window is told about the planes: 16 or 32 for grey, 17 or 33 for
    // colour (8-bit or 16-bit samples); 0 when the sample-size code is neither 1 nor 2.
    int imageTypeCode() const;

    void setMessage(const std::string &text);   // cut to 257 characters
    std::string messageText() const;

    // The status byte is what the other process polls: a release store after everything it
    // announces (the planes) is written, an acquire load before any of it is read.
    void publishStatus(std::uint8_t value);
    std::uint8_t status() const;
};

static_assert(std::is_standard_layout<HvHandoffParams>::value, "shared layout");
static_assert(std::is_trivially_copyable<HvHandoffParams>::value, "copied as bytes");
static_assert(offsetof(HvHandoffParams, showDialog) == 0, "showDialog offset");
static_assert(offsetof(HvHandoffParams, statusByte) == 1, "statusByte offset");
static_assert(offsetof(HvHandoffParams, message) == 2, "message offset");
static_assert(offsetof(HvHandoffParams, width) == 260, "width offset");
static_assert(offsetof(HvHandoffParams, height) == 264, "height offset");
static_assert(offsetof(HvHandoffParams, interleavedRowBytes) == 268, "interleaved row offset");
static_assert(offsetof(HvHandoffParams, rowBytes) == 272, "rowBytes offset");
static_assert(offsetof(HvHandoffParams, sampleSizeCode) == 276, "sample-size code offset");
static_assert(offsetof(HvHandoffParams, greyFlag) == 280, "grey flag offset");
static_assert(offsetof(HvHandoffParams, settings) == 288, "settings block offset");
static_assert(offsetof(HvHandoffParams, profileLength) == 992, "profile length offset");
static_assert(sizeof(HvHandoffParams) == 1000, "the parameter payload is 1000 bytes");
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the hand-off records are little-endian");

#endif // HVHANDOFFPARAMS_H
