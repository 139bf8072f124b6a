#include "HvJpegCodec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

#include "HvCFile.h"
#include "HvImageFileError.h"

namespace {

std::string jpegMessage(j_common_ptr info)
{
    char text[JMSG_LENGTH_MAX] = {};
    (*info->err->format_message)(info, text);
    return std::string("JPEG error: ") + text;
}

[[noreturn]] void throwJpegError(j_common_ptr info)
{
    throw HvImageFileError(jpegMessage(info));
}

// A warning means damaged data that libjpeg papered over (a truncated file reads as grey):
// refuse it rather than let a later save make the damage permanent.
void throwOnJpegWarning(j_common_ptr info, int level)
{
    if (level < 0)
        throw HvImageFileError(jpegMessage(info));
}

struct JpegDecoder {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    JpegDecoder()
    {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = throwJpegError;
        errors.emit_message = throwOnJpegWarning;
        jpeg_create_decompress(&info);
    }
    ~JpegDecoder() { jpeg_destroy_decompress(&info); }
};

struct JpegEncoder {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    JpegEncoder()
    {
        info.err = jpeg_std_error(&errors);
        errors.error_exit = throwJpegError;
        jpeg_create_compress(&info);
    }
    ~JpegEncoder() { jpeg_destroy_compress(&info); }
};

bool startsWith(const jpeg_saved_marker_ptr marker, const char *prefix, size_t length)
{
    return marker->data_length >= length && std::memcmp(marker->data, prefix, length) == 0;
}

// Markers that describe the encoding rather than the photo are written afresh by libjpeg.
bool isEncodingMarker(const jpeg_saved_marker_ptr marker)
{
    return (marker->marker == JPEG_APP0 + 2 && startsWith(marker, "ICC_PROFILE", 12))
        || (marker->marker == JPEG_APP0 + 14 && startsWith(marker, "Adobe", 5));
}

void writeMarkers(jpeg_compress_struct &info, const HvImageMetadata &meta, bool exifMarkers)
{
    for (const HvKeptBlock &block : meta.blocks)
        if ((block.code == JPEG_APP0 + 1) == exifMarkers)
            jpeg_write_marker(&info, block.code, block.data.data(), unsigned(block.data.size()));
}

} // namespace

HvRasterImage HvJpegCodec::read(const std::string &path)
{
    HvCFile file(path, "rb");
    JpegDecoder d;
    jpeg_stdio_src(&d.info, file.get());
    for (int app = 1; app < 16; ++app)
        jpeg_save_markers(&d.info, JPEG_APP0 + app, 0xFFFF);
    jpeg_save_markers(&d.info, JPEG_COM, 0xFFFF);
    jpeg_read_header(&d.info, TRUE);

    int channels = 3;
    switch (d.info.jpeg_color_space) {
    case JCS_GRAYSCALE:
        d.info.out_color_space = JCS_GRAYSCALE;
        channels = 1;
        break;
    case JCS_YCbCr:
    case JCS_RGB:
        d.info.out_color_space = JCS_RGB;
        break;
    default:
        throw HvImageFileError("Unsupported JPEG colour space (only grey and RGB photos can be opened).");
    }

    HvRasterImage image;
    image.allocate(d.info.image_width, d.info.image_height, channels, 8);
    jpeg_start_decompress(&d.info);
    while (d.info.output_scanline < d.info.output_height) {
        JSAMPROW row = image.row(int(d.info.output_scanline));
        jpeg_read_scanlines(&d.info, &row, 1);
    }

    HvImageMetadata &meta = image.metadata;
    meta.format = HvImageFileFormat::Jpeg;
    JOCTET *profile = nullptr;
    unsigned int profileLength = 0;
    if (jpeg_read_icc_profile(&d.info, &profile, &profileLength)) {
        meta.iccProfile.assign(profile, profile + profileLength);
        std::free(profile);
    }
    meta.jpegHasDensity = d.info.saw_JFIF_marker;
    meta.jpegDensityUnit = d.info.density_unit;
    meta.jpegXDensity = d.info.X_density;
    meta.jpegYDensity = d.info.Y_density;
    for (jpeg_saved_marker_ptr m = d.info.marker_list; m; m = m->next) {
        if (isEncodingMarker(m))
            continue;
        HvKeptBlock block;
        block.code = m->marker;
        block.data.assign(m->data, m->data + m->data_length);
        meta.blocks.push_back(std::move(block));
    }
    jpeg_finish_decompress(&d.info);
    return image;
}

void HvJpegCodec::write(const HvRasterImage &image, const std::string &path)
{
    if (image.bitsPerSample() != 8 || image.hasAlpha())
        throw HvImageFileError("JPEG files hold 8-bit grey or RGB pixels only.");
    HvCFile file(path, "wb");
    JpegEncoder e;
    jpeg_stdio_dest(&e.info, file.get());
    e.info.image_width = JDIMENSION(image.width());
    e.info.image_height = JDIMENSION(image.height());
    e.info.input_components = image.channels();
    e.info.in_color_space = image.channels() == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&e.info);
    jpeg_set_quality(&e.info, saveQuality, TRUE);
    e.info.optimize_coding = TRUE;
    // Full-resolution colour: glints are fine coloured detail that chroma subsampling smears.
    e.info.comp_info[0].h_samp_factor = 1;
    e.info.comp_info[0].v_samp_factor = 1;

    const HvImageMetadata &meta = image.metadata;
    const bool sameJpeg = meta.format == HvImageFileFormat::Jpeg;
    e.info.write_JFIF_header = !sameJpeg || meta.jpegHasDensity;
    if (sameJpeg && meta.jpegHasDensity) {
        e.info.density_unit = UINT8(meta.jpegDensityUnit);
        e.info.X_density = UINT16(meta.jpegXDensity);
        e.info.Y_density = UINT16(meta.jpegYDensity);
    }

    jpeg_start_compress(&e.info, TRUE);
    if (sameJpeg)
        writeMarkers(e.info, meta, true);
    if (!meta.iccProfile.empty())
        jpeg_write_icc_profile(&e.info, meta.iccProfile.data(), unsigned(meta.iccProfile.size()));
    if (sameJpeg)
        writeMarkers(e.info, meta, false);
    while (e.info.next_scanline < e.info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.row(int(e.info.next_scanline)));
        jpeg_write_scanlines(&e.info, &row, 1);
    }
    jpeg_finish_compress(&e.info);
    file.close();
}
