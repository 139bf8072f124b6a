#ifndef HVPIMAGE_H
#define HVPIMAGE_H

/* The records that cross between the editor, the effect plug-ins and the image engine.
   Plain C layout: the engine is a C-linkage library and its callers build these records
   themselves, zero-filled before the fields are set. */

#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Pixel layout codes (HVPImage.type). 65 and 66 are 8-bit planes. The 16-bit codes carry
   samples 0..32767 (the hand-off plane format), so a 16-bit photo keeps its precision end to
   end; every engine function accepts them and answers in the precision of its input. */
enum {
    HVP_LAYOUT_MASK8  = 65,       /* one plane, 8-bit samples */
    HVP_LAYOUT_RGB8   = 66,       /* three planes, 8-bit samples */
    HVP_LAYOUT_BGRA32 = 68,       /* HVQtImage: four 8-bit samples a pixel, QImage 32-bit order */
    HVP_LAYOUT_16BIT_FLAG = 0x10000,
    HVP_LAYOUT_MASK16 = HVP_LAYOUT_MASK8 | HVP_LAYOUT_16BIT_FLAG, /* one plane, 16-bit */
    HVP_LAYOUT_RGB16  = HVP_LAYOUT_RGB8 | HVP_LAYOUT_16BIT_FLAG   /* three planes, 16-bit */
};

enum {
    HVP_SAMPLE16_MAX = 32767
};

/* HVPImage.ownership */
enum {
    HVP_OWNER_EMPTY  = 0, /* no pixels yet: an engine function writing into it allocates */
    HVP_OWNER_ENGINE = 1, /* planes allocated by the engine; released by hvHVPImageReAlloc(...,0,0,0) */
    HVP_OWNER_CALLER = 2  /* planes belong to the caller; the engine never frees them */
};

typedef struct HVPImage {
    uint32_t type;
    int32_t channels;
    uint8_t *plane0;
    uint8_t *plane1;
    uint8_t *plane2;
    void *reserved;          /* engine-private: the allocation block of engine-owned planes */
    uint32_t stride;         /* bytes between row starts, the same in every plane */
    uint32_t width;
    uint32_t height;
    struct HVPImage *parent; /* a whole image points to itself */
    int32_t decimation;      /* region block: same order as the region copy's argument */
    uint32_t roiX;
    uint32_t roiY;
    uint32_t roiWidth;
    uint32_t roiHeight;
    int32_t ownership;
} HVPImage;

typedef struct HVQtImage {
    uint8_t *bits;
    int32_t bytesPerLine;
    int32_t width;
    int32_t height;
    int32_t type;            /* HVP_LAYOUT_BGRA32 */
} HVQtImage;

typedef enum HVUIFeedbackImageType {
    HVUIFeedbackAperture = 0
} HVUIFeedbackImageType;

/* portion/total: where the whole filter run stands; return 1 to go on, 0 to stop now. */
typedef int32_t (*HVProgressCallback)(int32_t portion, int32_t total, void *context);

typedef struct HVEngineProgress {
    int32_t stepProgress;    /* where this step ends on the progressScale */
    int32_t progressScale;
    HVProgressCallback progressCallback;
    void *progressContext;
    int32_t progressReserved;
} HVEngineProgress;

/* Makes `image` a whole image over planes the caller owns: zero-filled first, its own parent, the
   region block covering it at decimation 1. Colour layouts use three planes, mask layouts plane0. */
static inline void hvpWrapPlanes(HVPImage *image, uint32_t layout, uint8_t *plane0, uint8_t *plane1,
                                 uint8_t *plane2, uint32_t stride, uint32_t width, uint32_t height)
{
    const int colour = (layout & ~(uint32_t)HVP_LAYOUT_16BIT_FLAG) == HVP_LAYOUT_RGB8;
    HVPImage whole;
    memset(&whole, 0, sizeof whole);
    whole.type = layout;
    whole.channels = colour ? 3 : 1;
    whole.plane0 = plane0;
    whole.plane1 = colour ? plane1 : 0;
    whole.plane2 = colour ? plane2 : 0;
    whole.stride = stride;
    whole.width = width;
    whole.height = height;
    whole.decimation = 1;
    whole.roiWidth = width;
    whole.roiHeight = height;
    whole.ownership = HVP_OWNER_CALLER;
    *image = whole;
    image->parent = image;
}

/* The colour context of hvHVPImage2QImage: ICC profiles as bytes; a length <= 0 means sRGB. */
typedef struct HVColorProfiles {
    const uint8_t *sourceProfile;
    int32_t sourceLength;
    const uint8_t *monitorProfile;
    int32_t monitorLength;
} HVColorProfiles;

#ifdef __cplusplus
}
#endif

#endif
