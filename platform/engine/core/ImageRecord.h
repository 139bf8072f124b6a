#ifndef HV_ENGINE_IMAGE_RECORD_H
#define HV_ENGINE_IMAGE_RECORD_H

#include <cstdint>

#include "HVPImage.h"

namespace hvengine {

inline bool is16Bit(uint32_t layout) { return (layout & HVP_LAYOUT_16BIT_FLAG) != 0; }
inline bool is16Bit(const HVPImage *image) { return is16Bit(image->type); }
inline bool isColour(uint32_t layout) { return (layout & ~uint32_t(HVP_LAYOUT_16BIT_FLAG)) == HVP_LAYOUT_RGB8; }
inline int planeCount(uint32_t layout) { return isColour(layout) ? 3 : 1; }
inline int bytesPerSample(uint32_t layout) { return is16Bit(layout) ? 2 : 1; }
bool isKnownLayout(uint32_t layout);

// The layout with the same number of planes as `layout` in the precision of `like`.
uint32_t layoutLike(uint32_t layout, const HVPImage *like);

inline uint8_t *planeOf(const HVPImage *image, int plane)
{
    return plane == 0 ? image->plane0 : plane == 1 ? image->plane1 : image->plane2;
}

template <typename T>
inline T *rowOf(const HVPImage *image, int plane, int64_t y)
{
    return reinterpret_cast<T *>(planeOf(image, plane) + y * int64_t(image->stride));
}

// Checks a record handed in for reading; on failure records the text (naming `what`) and
// returns the failure code, else Ok.
int32_t checkInput(const HVPImage *image, const char *what);

// Makes `image` hold `layout` pixels of width x height: an empty record gets engine-owned planes,
// an engine-owned one is re-allocated when its size or layout differs, a caller-owned one must
// already fit. Sets type, channels, planes and stride; leaves parent and region block alone.
int32_t allocate(HVPImage *image, uint32_t layout, uint32_t width, uint32_t height);

// Frees engine-owned planes and zeroes the record's pixel fields; other records are left alone.
void release(HVPImage *image);

// A region copy remembers the record it was read from, so an operation that must look at full
// resolution or beyond the region's edges (the star filter's highlights) can read the source.
// Any later write through allocate() forgets it.
void rememberSource(HVPImage *copy, const HVPImage *source);

// The record `image` was copied from, if `image` is an engine-owned region copy that nothing has
// written since and the source still holds the planes it was copied from; null otherwise.
// The source must still be alive: a record's parent outlives the records cut from it.
const HVPImage *unchangedSourceOf(const HVPImage *image);

// Gives `output` the parent and region block of `input`, so it stands where the input stood.
void adoptRegion(const HVPImage *input, HVPImage *output);

// Prepares an effect's output: the size of `input`, the given layout, and the input's parent and
// region block, so the output stands where the input stood in the whole image.
int32_t prepareOutput(const HVPImage *input, HVPImage *output, uint32_t layout);

// An engine-owned scratch record, released when it goes out of scope. Use it when an output
// may alias an input: compute into the scratch record, then take() its planes.
class ScratchImage
{
public:
    ScratchImage();
    ~ScratchImage();
    ScratchImage(const ScratchImage &) = delete;
    ScratchImage &operator=(const ScratchImage &) = delete;
    HVPImage *get() { return &m_image; }
    // Moves the planes into `destination` (releasing what it held), keeping its parent and region.
    int32_t moveInto(HVPImage *destination);
    // moveInto(), then the destination stands where `input` stood: the usual end of an effect
    // that computed into scratch, so a stop or failure leaves the caller's output untouched.
    int32_t commit(const HVPImage *input, HVPImage *destination);

private:
    HVPImage m_image;
};

} // namespace hvengine

#endif
