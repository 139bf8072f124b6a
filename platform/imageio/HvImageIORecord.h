#ifndef HVIMAGEIORECORD_H
#define HVIMAGEIORECORD_H

/* The record the editor and the image-file library hvImageIO exchange in stand-alone mode.
   Plain C layout, 56 bytes: both sides are built separately and meet only through it. */

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct HvImageIORecord {
    uint8_t *pixels8;       /* interleaved R, G, B; used when bitsPerSample is 8 */
    uint16_t *pixels16;     /* interleaved R, G, B; used when bitsPerSample is 16 */
    int32_t rowStride;      /* bytes between row starts */
    int32_t width;
    int32_t height;
    int32_t reserved28;
    uint8_t *iccProfile;    /* may be null */
    int32_t iccLength;
    int32_t reserved44;
    int32_t bitsPerSample;  /* 8 or 16 */
    int32_t reserved52;
} HvImageIORecord;

/* Both may throw a `const char *` describing the failure; the text stays valid until the
   library's next call. hvImageLoad returns 0 on success. The pixel data belongs to the
   library and lives until it is unloaded. */
typedef int32_t (*HvImageLoadFunction)(const char *path, HvImageIORecord *record, char **argv, int32_t flags);
typedef int32_t (*HvImageSaveFunction)(const char *path, HvImageIORecord *record, int32_t flags);

#ifdef __cplusplus
}
static_assert(sizeof(HvImageIORecord) == 56, "HvImageIORecord is exchanged by layout");
#endif

#endif
