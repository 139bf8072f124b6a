/*
 * Reads and writes TIFF files with libtiff, collecting its first error message into the
 * HvImageFileError that is thrown. Reading accepts one page of 8 or 16-bit unsigned grey or RGB
 * with at most one extra sample, from strips or tiles, chunky or planar, and records its
 * compression, predictor, alpha kind, ICC profile, selected tags, orientation and resolution.
 * Writing produces contiguous strips. It reuses the recorded compression, predictor, tags,
 * orientation and resolution only when the metadata came from a TIFF, and writes the profile and
 * alpha kind for any source.
 */
#include "HvTiffCodec.h"

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include <cstring>
#include <vector>

#include "HvImageFileError.h"

namespace {

// Text tags are kept as strings and written back with their text.
const uint32_t keptTextTags[] = {TIFFTAG_ARTIST, TIFFTAG_COPYRIGHT, TIFFTAG_DATETIME, TIFFTAG_DOCUMENTNAME,
                                 TIFFTAG_HOSTCOMPUTER, TIFFTAG_IMAGEDESCRIPTION, TIFFTAG_MAKE, TIFFTAG_MODEL,
                                 TIFFTAG_PAGENAME, TIFFTAG_SOFTWARE};
// Binary tags are kept as bytes, sized by count times the width of the field's data type.
const uint32_t keptBinaryTags[] = {TIFFTAG_XMLPACKET, TIFFTAG_RICHTIFFIPTC, TIFFTAG_PHOTOSHOP};

// Keeps only the first error of an operation, cut to 511 characters with the module name in front.
// Later errors are dropped.
int collectError(TIFF *, void *user, const char *module, const char *format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    auto *message = static_cast<std::string *>(user);
    if (message->empty())
        *message = std::string(module ? module : "TIFF") + ": " + text;
    return 1;
}

int ignoreWarning(TIFF *, void *, const char *, const char *, va_list)
{
    return 1;
}

// An open TIFF whose library errors are collected as text instead of printed.
class TiffHandle
{
public:
    // libtiff keeps the address of m_error for its error callback, so the handle must not move.
    // Copying is deleted, and no move is declared.
    TiffHandle(const std::string &path, const char *mode)
    {
        TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(options, collectError, &m_error);
        TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreWarning, nullptr);
        m_tiff = TIFFOpenExt(path.c_str(), mode, options);
        TIFFOpenOptionsFree(options);
        if (!m_tiff)
            fail("Cannot open " + path + " as TIFF");
    }
    ~TiffHandle()
    {
        if (m_tiff)
            TIFFClose(m_tiff);
    }
    TiffHandle(const TiffHandle &) = delete;
    TiffHandle &operator=(const TiffHandle &) = delete;

    TIFF *get() const { return m_tiff; }

    // For example, "Cannot open a.tif as TIFF" with the collected error E becomes "Cannot open
    // a.tif as TIFF (E)." With no error it just ends with a period.
    [[noreturn]] void fail(const std::string &what) const
    {
        throw HvImageFileError(m_error.empty() ? what + "." : what + " (" + m_error + ").");
    }

    // Closes even when the flush fails, and clears the pointer so the destructor does not close
    // twice. Then it throws if the flush failed or any error was collected while writing.
    void close()
    {
        const bool flushed = TIFFFlush(m_tiff) == 1;
        TIFFClose(m_tiff);
        m_tiff = nullptr;
        if (!flushed || !m_error.empty())
            fail("Cannot write the TIFF file");
    }

private:
    TIFF *m_tiff = nullptr;
    std::string m_error;
};

// Uses libtiff's default for a missing tag, or 0 when libtiff has none.
uint16_t field16(TIFF *tiff, uint32_t tag)
{
    uint16_t value = 0;
    TIFFGetFieldDefaulted(tiff, tag, &value);
    return value;
}

// Only these codecs count as lossless, and only when this libtiff build includes them. read() maps
// any other compression to Adobe Deflate for saving.
bool isLossless(uint16_t compression)
{
    switch (compression) {
    case COMPRESSION_NONE:
    case COMPRESSION_LZW:
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PACKBITS:
    case COMPRESSION_ZSTD:
    case COMPRESSION_LZMA:
        return TIFFIsCODECConfigured(compression);
    default:
        return false;
    }
}

// Copies `count` samples of one plane (at `sample`) into the interleaved image row.
void interleave(const uint8_t *plane, uint8_t *row, int count, int sample, int channels, int bytes)
{
    for (int i = 0; i < count; ++i)
        std::memcpy(row + (size_t(i) * channels + sample) * bytes, plane + size_t(i) * bytes, size_t(bytes));
}

// Planar files are read one plane at a time through a scanline buffer and scattered into place.
// Chunky scanlines are read directly into the image row.
void readStrips(TiffHandle &t, HvRasterImage &image, bool planar)
{
    std::vector<uint8_t> line(size_t(TIFFScanlineSize(t.get())));
    const int bytes = image.bitsPerSample() / 8;
    const int planes = planar ? image.channels() : 1;
    for (int sample = 0; sample < planes; ++sample)
        for (int y = 0; y < image.height(); ++y) {
            uint8_t *row = image.row(y);
            if (TIFFReadScanline(t.get(), planar ? line.data() : row, uint32_t(y), uint16_t(sample)) < 0)
                t.fail("The TIFF image data is damaged");
            if (planar)
                interleave(line.data(), row, image.width(), sample, image.channels(), bytes);
        }
}

// Reads tile by tile, and plane by plane when planar, copying only the part of each edge tile that
// lies inside the image.
void readTiles(TiffHandle &t, HvRasterImage &image, bool planar)
{
    uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(t.get(), TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(t.get(), TIFFTAG_TILELENGTH, &tileHeight);
    if (tileWidth == 0 || tileHeight == 0)
        t.fail("The TIFF tile size is invalid");
    std::vector<uint8_t> tile(size_t(TIFFTileSize(t.get())));
    const int bytes = image.bitsPerSample() / 8;
    const int planes = planar ? image.channels() : 1;
    const int tileSamples = planar ? 1 : image.channels();
    const size_t tileRow = size_t(tileWidth) * size_t(tileSamples * bytes);
    // The buffer must hold tileHeight rows of tileRow bytes, or the copies below would read past
    // its end.
    if (tile.size() < tileRow * tileHeight)
        t.fail("The TIFF tile size is invalid");
    for (int sample = 0; sample < planes; ++sample)
        for (uint32_t ty = 0; ty < uint32_t(image.height()); ty += tileHeight)
            for (uint32_t tx = 0; tx < uint32_t(image.width()); tx += tileWidth) {
                if (TIFFReadTile(t.get(), tile.data(), tx, ty, 0, uint16_t(sample)) < 0)
                    t.fail("The TIFF image data is damaged");
                // For example, a 300-pixel-wide image with 256-pixel tiles: the second tile starts
                // at tx = 256 and contributes w = 44 columns.
                const int w = int(std::min<uint32_t>(tileWidth, uint32_t(image.width()) - tx));
                const uint32_t h = std::min<uint32_t>(tileHeight, uint32_t(image.height()) - ty);
                for (uint32_t y = 0; y < h; ++y) {
                    uint8_t *row = image.row(int(ty + y)) + size_t(tx) * image.channels() * bytes;
                    const uint8_t *source = tile.data() + y * tileRow;
                    if (planar)
                        interleave(source, row, w, sample, image.channels(), bytes);
                    else
                        std::memcpy(row, source, size_t(w) * image.channels() * bytes);
                }
            }
}

// The pointers libtiff returns belong to the open file, so every value is copied into the
// metadata.
void readTags(TIFF *tiff, HvImageMetadata &meta)
{
    uint32_t count = 0;
    void *data = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &count, &data) && data)
        meta.iccProfile.assign(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + count);
    for (uint32_t tag : keptTextTags) {
        char *text = nullptr;
        if (TIFFGetField(tiff, tag, &text) && text)
            meta.tiffTags.push_back({tag, text, {}});
    }
    for (uint32_t tag : keptBinaryTags) {
        const TIFFField *field = TIFFFieldWithTag(tiff, tag);
        if (!field || !TIFFGetField(tiff, tag, &count, &data) || !data)
            continue;
        // For example, 10 elements of a 4-byte type give 40 bytes.
        const size_t size = size_t(count) * size_t(TIFFDataWidth(TIFFFieldDataType(field)));
        meta.tiffTags.push_back({tag, {}, std::vector<uint8_t>(static_cast<uint8_t *>(data),
                                                                static_cast<uint8_t *>(data) + size)});
    }
    meta.tiffOrientation = field16(tiff, TIFFTAG_ORIENTATION);
    float x = 0, y = 0;
    // Resolution is kept only when both X and Y are present, and then the unit too, defaulted when
    // missing.
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &x) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &y)) {
        meta.tiffXResolution = x;
        meta.tiffYResolution = y;
        meta.tiffResolutionUnit = field16(tiff, TIFFTAG_RESOLUTIONUNIT);
    }
}

// The profile is written for any source. Tags, orientation and resolution are written only when
// the metadata came from a TIFF.
void writeTags(TIFF *tiff, const HvImageMetadata &meta)
{
    if (!meta.iccProfile.empty())
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(meta.iccProfile.size()), meta.iccProfile.data());
    if (meta.format != HvImageFileFormat::Tiff)
        return;
    for (const HvKeptTiffTag &tag : meta.tiffTags) {
        if (tag.data.empty()) {
            TIFFSetField(tiff, tag.tag, tag.text.c_str());
            continue;
        }
        const TIFFField *field = TIFFFieldWithTag(tiff, tag.tag);
        // For a tag libtiff does not know, each element counts as one byte. The count passed is
        // the byte size divided by the element width.
        const size_t width = field ? size_t(TIFFDataWidth(TIFFFieldDataType(field))) : 1;
        if (width > 0)
            TIFFSetField(tiff, tag.tag, uint32_t(tag.data.size() / width), tag.data.data());
    }
    TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(meta.tiffOrientation));
    // A unit of 0 is treated as no recorded resolution.
    if (meta.tiffResolutionUnit != 0) {
        TIFFSetField(tiff, TIFFTAG_XRESOLUTION, meta.tiffXResolution);
        TIFFSetField(tiff, TIFFTAG_YRESOLUTION, meta.tiffYResolution);
        TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, uint16_t(meta.tiffResolutionUnit));
    }
}

} // namespace

HvRasterImage HvTiffCodec::read(const std::string &path)
{
    TiffHandle t(path, "r");
    TIFF *tiff = t.get();
    // A file with several pages is refused, since only the first page would be saved back.
    if (TIFFNumberOfDirectories(tiff) > 1)
        throw HvImageFileError("TIFF files with several pages are not supported: saving would lose pages.");
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height))
        t.fail("The TIFF file has no image size");
    const uint16_t bits = field16(tiff, TIFFTAG_BITSPERSAMPLE);
    const uint16_t samples = field16(tiff, TIFFTAG_SAMPLESPERPIXEL);
    const uint16_t format = field16(tiff, TIFFTAG_SAMPLEFORMAT);
    const uint16_t compression = field16(tiff, TIFFTAG_COMPRESSION);
    uint16_t photometric = PHOTOMETRIC_MINISBLACK;
    // A file without a photometric tag is treated as grey, with black as zero.
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    uint16_t extraCount = 0;
    uint16_t *extraTypes = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);

    // Setting the colour mode before reading makes libtiff's JPEG codec hand out RGB. The image is
    // then handled as RGB.
    if (photometric == PHOTOMETRIC_YCBCR && compression == COMPRESSION_JPEG) {
        TIFFSetField(tiff, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
        photometric = PHOTOMETRIC_RGB;
    }
    const int colours = photometric == PHOTOMETRIC_MINISBLACK ? 1 : photometric == PHOTOMETRIC_RGB ? 3 : 0;
    // The samples must be exactly the colour channels plus the extra sample. For example, RGB with
    // alpha needs 3 + 1 = 4.
    if (colours == 0 || (bits != 8 && bits != 16) || format != SAMPLEFORMAT_UINT || extraCount > 1
        || samples != colours + extraCount)
        throw HvImageFileError("Unsupported TIFF layout: only 8 or 16-bit unsigned grey or RGB, with at most an "
                               "alpha channel, can be opened.");

    HvRasterImage image;
    image.allocate(width, height, samples, bits);
    // A single sample is read the same way in either configuration, so it is handled as chunky.
    const bool planar = field16(tiff, TIFFTAG_PLANARCONFIG) == PLANARCONFIG_SEPARATE && samples > 1;
    if (TIFFIsTiled(tiff))
        readTiles(t, image, planar);
    else
        readStrips(t, image, planar);

    HvImageMetadata &meta = image.metadata;
    meta.format = HvImageFileFormat::Tiff;
    // A lossy or unavailable compression is replaced by Adobe Deflate, so a save does not
    // re-encode with loss.
    meta.tiffCompression = isLossless(compression) ? compression : COMPRESSION_ADOBE_DEFLATE;
    meta.tiffPredictor = field16(tiff, TIFFTAG_PREDICTOR);
    // Records whether alpha is premultiplied, so write() labels it the same way.
    meta.tiffAlphaAssociated = extraCount == 1 && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    readTags(tiff, meta);
    return image;
}

void HvTiffCodec::write(const HvRasterImage &image, const std::string &path)
{
    TiffHandle t(path, "w");
    TIFF *tiff = t.get();
    const HvImageMetadata &meta = image.metadata;
    const bool sameTiff = meta.format == HvImageFileFormat::Tiff;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(image.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(image.height()));
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(image.bitsPerSample()));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(image.channels()));
    TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
    // The output is always contiguous, whatever the source used.
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, image.colourChannels() == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    if (image.hasAlpha()) {
        const uint16_t type = meta.tiffAlphaAssociated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &type);
    }
    const uint16_t compression = sameTiff ? uint16_t(meta.tiffCompression) : COMPRESSION_ADOBE_DEFLATE;
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
    // The horizontal predictor is written only when the source used it and the compression is
    // neither none nor PackBits.
    if (sameTiff && meta.tiffPredictor == PREDICTOR_HORIZONTAL && compression != COMPRESSION_NONE
        && compression != COMPRESSION_PACKBITS)
        TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    // All tags are set before the first scanline is written.
    writeTags(tiff, meta);
    // Set last so that libtiff bases the strip height on the layout fields above.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));

    std::vector<uint8_t> line(image.rowBytes());
    for (int y = 0; y < image.height(); ++y) {
        // The encoder may change the buffer in place (predictor), so it gets a copy.
        std::memcpy(line.data(), image.row(y), line.size());
        // Sample 0 because the output is contiguous: each scanline holds every channel.
        if (TIFFWriteScanline(tiff, line.data(), uint32_t(y), 0) < 0)
            t.fail("Cannot write the TIFF image data");
    }
    // Throws if the flush failed or any libtiff error was collected during the writes.
    t.close();
}
