/*
 * Allocates, checks and releases the pixel memory of image records, and keeps the links between
 * records. An engine-owned record's reserved pointer holds a PlaneBlock with its memory, size and
 * a generation number; a region copy also stores a snapshot of the record it was read from, which
 * unchangedSourceOf compares later to tell whether that source still holds the same pixels.
 * allocate reuses an engine record of the same shape, checks a caller-owned one, and otherwise
 * takes new memory laid out plane after plane. ScratchImage builds a result apart from its
 * destination; moveInto then copies it across or passes the memory over.
 */
#include "ImageRecord.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "EngineStatus.h"
#include "PlaneRecycler.h"

namespace hvengine {

namespace {
constexpr uint32_t kRowAlignment = 64;
constexpr uint32_t kMaxSide = 1u << 20;

// What `reserved` points at in an engine-owned record: the pixel memory and, for a region copy,
// the record it was read from.
struct PlaneBlock {
    void *pixels = nullptr;
    size_t bytes = 0;
    uint64_t generation = 0; // tells memory that held another image apart
    const HVPImage *source = nullptr;
    const uint8_t *sourcePlane0 = nullptr;
    uint64_t sourceGeneration = 0;
    uint32_t sourceType = 0;
    uint32_t sourceWidth = 0;
    uint32_t sourceHeight = 0;
    uint32_t sourceStride = 0;
};

// Every allocation gets a new number, so a region copy can tell its source's memory from memory
// that was released and handed to another image since.
uint64_t nextGeneration()
{
    static std::atomic<uint64_t> counter{0};
    // Pre-increment makes the first number 1, so 0 never names an allocation and can stand for a
    // source with no engine block.
    return ++counter;
}

PlaneBlock *blockOf(const HVPImage *image)
{
    // A record the engine does not own keeps its reserved pointer uninterpreted.
    return image && image->ownership == HVP_OWNER_ENGINE ? static_cast<PlaneBlock *>(image->reserved) : nullptr;
}

uint32_t strideFor(uint32_t layout, uint32_t width)
{
    const uint64_t bytes = uint64_t(width) * bytesPerSample(layout);
    // Rounds each row up to a multiple of 64 bytes: 100 bytes of samples give a stride of 128.
    return uint32_t((bytes + kRowAlignment - 1) / kRowAlignment * kRowAlignment);
}

void setPlanes(HVPImage *image, uint8_t *base, uint32_t layout, uint32_t stride, uint32_t height)
{
    const int planes = planeCount(layout);
    // All planes share one block, one after another; planes past the layout's count are null.
    const size_t planeBytes = size_t(stride) * height;
    image->type = layout;
    image->channels = planes;
    image->stride = stride;
    image->plane0 = base;
    image->plane1 = planes > 1 ? base + planeBytes : nullptr;
    image->plane2 = planes > 2 ? base + 2 * planeBytes : nullptr;
}
} // namespace

bool isKnownLayout(uint32_t layout)
{
    switch (layout) {
    case HVP_LAYOUT_MASK8:
    case HVP_LAYOUT_RGB8:
    case HVP_LAYOUT_MASK16:
    case HVP_LAYOUT_RGB16:
        return true;
    default:
        return false;
    }
}

uint32_t layoutLike(uint32_t layout, const HVPImage *like)
{
    // The layout's own precision flag is dropped and replaced by that of `like`; with no `like`
    // the result is 8-bit.
    const uint32_t base = layout & ~uint32_t(HVP_LAYOUT_16BIT_FLAG);
    return like && is16Bit(like) ? (base | HVP_LAYOUT_16BIT_FLAG) : base;
}

int32_t checkInput(const HVPImage *image, const char *what)
{
    if (!image)
        return fail(BadArgument, "%s: no image record", what);
    if (!isKnownLayout(image->type))
        return fail(BadArgument, "%s: unknown pixel layout %u", what, image->type);
    if (image->width == 0 || image->height == 0)
        return fail(BadArgument, "%s: empty image (%ux%u)", what, image->width, image->height);
    if (image->channels != planeCount(image->type))
        return fail(BadArgument, "%s: %d channels do not fit layout %u", what, image->channels, image->type);
    for (int p = 0; p < planeCount(image->type); ++p)
        if (!planeOf(image, p))
            return fail(BadArgument, "%s: plane %d missing", what, p);
    // Widened to 64 bits so a large width times the sample size cannot wrap.
    if (uint64_t(image->stride) < uint64_t(image->width) * bytesPerSample(image->type))
        return fail(BadArgument, "%s: row stride %u shorter than a row", what, image->stride);
    return Ok;
}

int32_t allocate(HVPImage *image, uint32_t layout, uint32_t width, uint32_t height)
{
    if (!image)
        return fail(BadArgument, "no destination record");
    if (!isKnownLayout(layout))
        return fail(BadArgument, "unknown pixel layout %u", layout);
    if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
        return fail(BadArgument, "image size %ux%u out of range", width, height);

    // The engine cannot resize memory it does not own, so a caller's record must already match and
    // is then checked like an input.
    if (image->ownership == HVP_OWNER_CALLER) {
        if (image->type != layout || image->width != width || image->height != height)
            return fail(BadArgument, "destination is %ux%u layout %u, needs %ux%u layout %u", image->width,
                        image->height, image->type, width, height, layout);
        return checkInput(image, "destination");
    }
    if (image->ownership == HVP_OWNER_ENGINE && image->type == layout && image->width == width &&
        image->height == height && image->reserved) {
        PlaneBlock *block = blockOf(image);
        *block = PlaneBlock{block->pixels, block->bytes, nextGeneration()};
        return Ok;
    }
    // Rejected here, before release, so a record of unknown ownership is left as it was.
    if (image->ownership != HVP_OWNER_EMPTY && image->ownership != HVP_OWNER_ENGINE)
        return fail(BadArgument, "destination ownership %d unknown", image->ownership);

    // Returns the old engine memory first; an empty record is left as it is.
    release(image);
    const uint32_t stride = strideFor(layout, width);
    // Computed in 64 bits: stride times height times plane count.
    const uint64_t bytes = uint64_t(stride) * height * planeCount(layout);
    PlaneBlock *block = new (std::nothrow) PlaneBlock;
    // Recycled memory is tried first; posix_memalign is the fallback when the recycler has none.
    void *base = block ? PlaneRecycler::take(size_t(bytes)) : nullptr;
    if (!block || (!base && (posix_memalign(&base, kRowAlignment, size_t(bytes)) != 0 || !base))) {
        // On failure the record stays as release left it, empty when it was engine-owned.
        delete block;
        return fail(OutOfMemory, "out of memory for a %ux%u image (%llu bytes)", width, height,
                    static_cast<unsigned long long>(bytes));
    }
    block->pixels = base;
    block->bytes = size_t(bytes);
    block->generation = nextGeneration();
    image->reserved = block;
    image->ownership = HVP_OWNER_ENGINE;
    image->width = width;
    image->height = height;
    setPlanes(image, static_cast<uint8_t *>(base), layout, stride, height);
    return Ok;
}

void release(HVPImage *image)
{
    if (!image || image->ownership != HVP_OWNER_ENGINE)
        return;
    PlaneBlock *block = blockOf(image);
    if (block)
        PlaneRecycler::give(block->pixels, block->bytes);
    delete block;
    image->reserved = nullptr;
    // Null planes and zero size make the record read as empty; type and channels are left as they
    // were.
    image->plane0 = image->plane1 = image->plane2 = nullptr;
    image->stride = 0;
    image->width = image->height = 0;
    image->ownership = HVP_OWNER_EMPTY;
}

int32_t prepareOutput(const HVPImage *input, HVPImage *output, uint32_t layout)
{
    if (!output)
        return fail(BadArgument, "no output record");
    // Size comes from the input and the layout from the caller.
    const int32_t code = allocate(output, layout, input->width, input->height);
    if (code != Ok)
        return code;
    adoptRegion(input, output);
    return Ok;
}

void adoptRegion(const HVPImage *input, HVPImage *output)
{
    // A record that is its own output keeps its region fields.
    if (output == input)
        return;
    // An input with no parent or with itself as parent is a root and becomes the parent; otherwise
    // the output shares the input's parent.
    output->parent = !input->parent || input->parent == input ? const_cast<HVPImage *>(input) : input->parent;
    output->decimation = input->decimation;
    output->roiX = input->roiX;
    output->roiY = input->roiY;
    output->roiWidth = input->roiWidth;
    output->roiHeight = input->roiHeight;
}

void rememberSource(HVPImage *copy, const HVPImage *source)
{
    PlaneBlock *block = blockOf(copy);
    if (!block)
        return;
    block->source = source;
    block->sourcePlane0 = source->plane0;
    const PlaneBlock *sourceBlock = blockOf(source);
    // 0 for a source the engine does not own, a number no allocation takes.
    block->sourceGeneration = sourceBlock ? sourceBlock->generation : 0;
    block->sourceType = source->type;
    block->sourceWidth = source->width;
    block->sourceHeight = source->height;
    block->sourceStride = source->stride;
}

const HVPImage *unchangedSourceOf(const HVPImage *image)
{
    const PlaneBlock *block = blockOf(image);
    if (!block || !block->source)
        return nullptr;
    const HVPImage *s = block->source;
    const PlaneBlock *sourceBlock = blockOf(s);
    // A different plane pointer, shape or stride, or the same pointer with another generation,
    // means the memory was reallocated or handed to another image.
    const bool same = s->plane0 == block->sourcePlane0 &&
                      (sourceBlock ? sourceBlock->generation : 0) == block->sourceGeneration &&
                      s->type == block->sourceType &&
                      s->width == block->sourceWidth && s->height == block->sourceHeight &&
                      s->stride == block->sourceStride;
    return same ? s : nullptr;
}

ScratchImage::ScratchImage()
{
    std::memset(&m_image, 0, sizeof m_image);
    // Parent to itself, the scratch record counts as a whole image until adoptRegion gives it a
    // region.
    m_image.parent = &m_image;
}

ScratchImage::~ScratchImage()
{
    // After a moveInto that passes the memory over, the record is empty and nothing is freed here.
    release(&m_image);
}

int32_t ScratchImage::moveInto(HVPImage *destination)
{
    // Memory the caller owns cannot be replaced, so allocate checks its shape and the rows are
    // copied; the scratch keeps its own memory until it is destroyed.
    if (destination->ownership == HVP_OWNER_CALLER) {
        const int32_t code = allocate(destination, m_image.type, m_image.width, m_image.height);
        if (code != Ok)
            return code;
        // Only each row's samples are copied, since the two strides may differ.
        const size_t rowBytes = size_t(m_image.width) * bytesPerSample(m_image.type);
        for (int p = 0; p < planeCount(m_image.type); ++p)
            for (uint32_t y = 0; y < m_image.height; ++y)
                std::memcpy(rowOf<uint8_t>(destination, p, y), rowOf<uint8_t>(&m_image, p, y), rowBytes);
        return Ok;
    }
    // Any earlier engine memory of the destination goes back before it takes over the scratch
    // block.
    release(destination);
    destination->reserved = m_image.reserved;
    destination->ownership = HVP_OWNER_ENGINE;
    destination->width = m_image.width;
    destination->height = m_image.height;
    setPlanes(destination, m_image.plane0, m_image.type, m_image.stride, m_image.height);
    // Marking the scratch empty stops its destructor from freeing memory the destination now owns.
    m_image.reserved = nullptr;
    m_image.ownership = HVP_OWNER_EMPTY;
    return Ok;
}

int32_t ScratchImage::commit(const HVPImage *input, HVPImage *destination)
{
    const int32_t code = moveInto(destination);
    // The region is set only when the pixels arrived, and after them, since moveInto does not
    // carry parent or region fields.
    if (code == Ok)
        adoptRegion(input, destination);
    return code;
}

} // namespace hvengine
