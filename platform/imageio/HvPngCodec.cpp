/*
 * Reads and writes PNG files with libpng, turning its errors into HvImageFileError. Reading
 * expands every stored layout to 8 or 16-bit grey or RGB, with or without alpha, and keeps the ICC
 * profile, the interlace type and the ancillary chunks as raw blocks tagged with their position.
 * Writing reuses the interlace type and those blocks only when the metadata came from a PNG. The
 * profile is written for any source.
 */
#include "HvPngCodec.h"

#include <png.h>

#include <cstring>
#include <vector>

#include "HvCFile.h"
#include "HvImageFileError.h"

namespace {

// Throwing carries the message out of the libpng call as HvImageFileError, so libpng never regains
// control after an error.
[[noreturn]] void throwPngError(png_structp, png_const_charp message)
{
    throw HvImageFileError(std::string("PNG error: ") + message);
}

// Warnings are dropped so that they do not stop a read or write.
void ignorePngWarning(png_structp, png_const_charp) {}

// Known ancillary chunks that are copied as they are instead of being interpreted.
const char keptKnownChunks[] = "bKGD\0cHRM\0eXIf\0gAMA\0hIST\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0sRGB\0"
                               "tEXt\0tIME\0zTXt";
// Must equal the number of five-byte entries (four letters and a NUL) in the list above: 16.
const int keptKnownChunkCount = 16;

// These describe the stored encoding, which no longer holds once it has been expanded.
bool describesEncoding(const std::string &name)
{
    // After expansion these chunks would no longer match the pixels, so read() drops them when
    // `expanded` is set.
    return name == "bKGD" || name == "sBIT" || name == "hIST";
}

// Frees the read structures on every exit from read(), including throws from libpng or from
// allocate().
struct PngReader {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

struct PngWriter {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~PngWriter() { png_destroy_write_struct(&png, &info); }
};

// One pointer per row, into the image's own buffer, so the pointers are valid only until the image
// is allocated again.
std::vector<png_bytep> rowPointers(HvRasterImage &image)
{
    std::vector<png_bytep> rows(size_t(image.height()));
    for (int y = 0; y < image.height(); ++y)
        rows[size_t(y)] = image.row(y);
    return rows;
}

// allocate() accepts only one to four channels, so the default branch is reached only for four
// channels (RGBA).
int colourType(int channels)
{
    switch (channels) {
    case 1: return PNG_COLOR_TYPE_GRAY;
    case 2: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case 3: return PNG_COLOR_TYPE_RGB;
    default: return PNG_COLOR_TYPE_RGB_ALPHA;
    }
}

} // namespace

HvRasterImage HvPngCodec::read(const std::string &path)
{
    HvCFile file(path, "rb");
    PngReader r;
    r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, throwPngError, ignorePngWarning);
    if (!r.png || !(r.info = png_create_info_struct(r.png)))
        throw HvImageFileError("Not enough memory to read " + path);
    png_init_io(r.png, file.get());
    // The first call keeps every chunk libpng does not know. The second makes the listed known
    // chunks arrive as raw unknown chunks instead of being parsed, so they can be written back
    // byte for byte.
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
    png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_ALWAYS,
                                reinterpret_cast<png_const_bytep>(keptKnownChunks), keptKnownChunkCount);
    png_read_info(r.png, r.info);

    const png_uint_32 width = png_get_image_width(r.png, r.info);
    const png_uint_32 height = png_get_image_height(r.png, r.info);
    const int storedDepth = png_get_bit_depth(r.png, r.info);
    const int storedType = png_get_color_type(r.png, r.info);
    // Palette, fewer than 8 bits or a tRNS chunk all change the layout under png_set_expand. For
    // example, a 4-bit palette image becomes 8-bit RGB, or RGBA when it has tRNS.
    const bool expanded = storedType == PNG_COLOR_TYPE_PALETTE || storedDepth < 8
        || png_get_valid(r.png, r.info, PNG_INFO_tRNS);
    png_set_expand(r.png);
    // PNG stores 16-bit samples high byte first. The swap makes libpng deliver them low byte
    // first.
    if (storedDepth == 16)
        png_set_swap(r.png);
    // Lets png_read_image de-interlace Adam7 files into complete rows.
    png_set_interlace_handling(r.png);
    // Applies the transformations so that the channel count and bit depth read below describe the
    // expanded pixels, not the stored ones.
    png_read_update_info(r.png, r.info);

    HvRasterImage image;
    image.allocate(width, height, png_get_channels(r.png, r.info), png_get_bit_depth(r.png, r.info));
    std::vector<png_bytep> rows = rowPointers(image);
    png_read_image(r.png, rows.data());
    // Also collects the chunks that follow the image data, so they are kept as well.
    png_read_end(r.png, r.info);

    HvImageMetadata &meta = image.metadata;
    meta.format = HvImageFileFormat::Png;
    meta.pngInterlace = png_get_interlace_type(r.png, r.info);
    png_charp profileName = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    // The profile's name and compression method are not kept. write() uses a fixed name.
    if (png_get_iCCP(r.png, r.info, &profileName, &compression, &profile, &profileLength) && profile)
        meta.iccProfile.assign(profile, profile + profileLength);
    png_unknown_chunkp chunks = nullptr;
    const int count = png_get_unknown_chunks(r.png, r.info, &chunks);
    for (int i = 0; i < count; ++i) {
        HvKeptBlock block;
        // Chunk names are four bytes. Taking exactly four does not depend on a terminator.
        block.name.assign(reinterpret_cast<const char *>(chunks[i].name), 4);
        if (expanded && describesEncoding(block.name))
            continue;
        // The location records where the chunk stood relative to PLTE and IDAT, so write() places
        // it in the same spot.
        block.code = chunks[i].location;
        block.data.assign(chunks[i].data, chunks[i].data + chunks[i].size);
        meta.blocks.push_back(std::move(block));
    }
    return image;
}

void HvPngCodec::write(const HvRasterImage &image, const std::string &path)
{
    HvCFile file(path, "wb");
    PngWriter w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, throwPngError, ignorePngWarning);
    if (!w.png || !(w.info = png_create_info_struct(w.png)))
        throw HvImageFileError("Not enough memory to write " + path);
    png_init_io(w.png, file.get());

    const HvImageMetadata &meta = image.metadata;
    // Interlace and kept chunks are reused only for a PNG source. Any other source is written
    // non-interlaced with no extra chunks.
    const bool samePng = meta.format == HvImageFileFormat::Png;
    png_set_IHDR(w.png, w.info, png_uint_32(image.width()), png_uint_32(image.height()), image.bitsPerSample(),
                 colourType(image.channels()), samePng ? meta.pngInterlace : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (!meta.iccProfile.empty())
        png_set_iCCP(w.png, w.info, "ICC profile", PNG_COMPRESSION_TYPE_BASE, meta.iccProfile.data(),
                     png_uint_32(meta.iccProfile.size()));

    std::vector<png_unknown_chunk> chunks;
    if (samePng) {
        for (const HvKeptBlock &block : meta.blocks) {
            png_unknown_chunk chunk{};
            std::memcpy(chunk.name, block.name.c_str(), 4);
            // The chunk entries point into the metadata's buffers, which outlive every libpng call
            // in this function.
            chunk.data = const_cast<png_bytep>(block.data.data());
            chunk.size = block.data.size();
            chunk.location = png_byte(block.code);
            chunks.push_back(chunk);
        }
    }
    if (!chunks.empty()) {
        // Without the keep-always setting, libpng would not write chunks it does not know.
        png_set_keep_unknown_chunks(w.png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
        png_set_unknown_chunks(w.png, w.info, chunks.data(), int(chunks.size()));
    }

    png_write_info(w.png, w.info);
    // Set after png_write_info so that it affects only the rows. The low-byte-first samples go
    // back to high-byte-first in the file.
    if (image.bitsPerSample() == 16)
        png_set_swap(w.png);
    // Returns 7 for an Adam7 image and 1 otherwise. Each pass is given every full row, and libpng
    // picks out the pixels that pass needs.
    const int passes = png_set_interlace_handling(w.png);
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < image.height(); ++y)
            png_write_row(w.png, image.row(y));
    png_write_end(w.png, w.info);
    file.close();
}
