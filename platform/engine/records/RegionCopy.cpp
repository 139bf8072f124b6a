/*
 * Implements hvHVPImageROIcopy. run checks the region, sizes the destination to whole decimation
 * blocks, fills it by averaging each block plane by plane across threads, then records where the
 * copy sits in the whole image. When the destination shares planes with the source, the copy is
 * made in a scratch image and moved in afterwards. Samples are rescaled with rounding between the
 * source's and the destination's sample ranges, so a change of precision keeps brightness.
 */
#include "RegionCopy.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "EngineStatus.h"
#include "ImageRecord.h"
#include "Progress.h"
#include "Samples.h"
#include "hviglint10.h"

namespace hvengine {

namespace {

// Destination sample for the sum of n source samples, rescaled between the two sample ranges.
template <typename S, typename D>
inline D averaged(uint64_t sum, uint64_t n)
{
    // The value is sum * Dmax / (Smax * n), rounded half up by adding den / 2. An 8-bit 128
    // becomes 16-bit 32896, and 16-bit 32896 becomes 8-bit 128.
    const uint64_t num = SampleTraits<D>::max;
    const uint64_t den = uint64_t(SampleTraits<S>::max) * n;
    const uint64_t v = (sum * num + den / 2) / den;
    return D(std::min<uint64_t>(v, SampleTraits<D>::max));
}

template <typename S, typename D>
void copyRows(const HVPImage *src, int plane, const RegionCopy::Region &r, HVPImage *dst, int64_t first,
              int64_t last)
{
    const int64_t outWidth = dst->width;
    const int64_t dec = r.decimation;
    // At factor 1 each output pixel is one source pixel: a plain row copy for equal types,
    // otherwise a per-sample rescale.
    if (dec == 1) {
        for (int64_t oy = first; oy < last; ++oy) {
            const S *in = rowOf<S>(src, plane, r.y + oy) + r.x;
            D *out = rowOf<D>(dst, plane, oy);
            if constexpr (std::is_same_v<S, D>)
                std::memcpy(out, in, size_t(outWidth) * sizeof(D));
            else
                for (int64_t x = 0; x < outWidth; ++x)
                    out[x] = averaged<S, D>(in[x], 1);
        }
        return;
    }
    // One 64-bit sum per output column, reused for every output row of this chunk.
    std::vector<uint64_t> sums(static_cast<size_t>(outWidth));
    for (int64_t oy = first; oy < last; ++oy) {
        std::fill(sums.begin(), sums.end(), 0);
        // Block row k of output row oy is source row r.y + oy * dec + k. At factor 2, output (3,
        // 1) sums source columns r.x + 6..7 of rows r.y + 2..3.
        for (int64_t k = 0; k < dec; ++k) {
            const S *in = rowOf<S>(src, plane, r.y + oy * dec + k) + r.x;
            for (int64_t ox = 0; ox < outWidth; ++ox) {
                uint64_t s = 0;
                for (int64_t j = 0; j < dec; ++j)
                    s += in[ox * dec + j];
                sums[size_t(ox)] += s;
            }
        }
        D *out = rowOf<D>(dst, plane, oy);
        for (int64_t ox = 0; ox < outWidth; ++ox)
            out[ox] = averaged<S, D>(sums[size_t(ox)], uint64_t(dec * dec));
    }
}

// True when any plane of a starts at the same address as any plane of b.
bool overlaps(const HVPImage *a, const HVPImage *b)
{
    for (int p = 0; p < planeCount(a->type); ++p)
        for (int q = 0; q < planeCount(b->type); ++q)
            if (planeOf(a, p) == planeOf(b, q))
                return true;
    return false;
}

} // namespace

// The region must lie inside the source and hold at least one whole block. The sums are done in 64
// bits so x + width cannot overflow. In a 10x10 source, region 8,8 4x4 is refused.
int32_t RegionCopy::check(const HVPImage *source, const Region &r)
{
    const int32_t code = checkInput(source, "hvHVPImageROIcopy: source");
    if (code != Ok)
        return code;
    if (r.decimation < 1)
        return fail(BadArgument, "hvHVPImageROIcopy: decimation %d is below 1", r.decimation);
    if (r.x < 0 || r.y < 0 || r.width < 1 || r.height < 1 || int64_t(r.x) + r.width > int64_t(source->width) ||
        int64_t(r.y) + r.height > int64_t(source->height))
        return fail(BadArgument, "hvHVPImageROIcopy: region %d,%d %dx%d is not inside the %ux%u source", r.x, r.y,
                    r.width, r.height, source->width, source->height);
    if (r.width < r.decimation || r.height < r.decimation)
        return fail(BadArgument, "hvHVPImageROIcopy: region %dx%d is smaller than one %dx%d block", r.width,
                    r.height, r.decimation, r.decimation);
    return Ok;
}

void RegionCopy::copyPixels(const HVPImage *source, const Region &r, HVPImage *destination)
{
    // Progress without a callback, so nothing is reported to the caller.
    Progress quiet(nullptr);
    const int planes = planeCount(source->type);
    // Work items are (plane, row) pairs, numbered plane * height + row. A chunk is split at plane
    // boundaries: with height 100, items 150..250 become rows 50..100 of plane 1, then rows 0..50
    // of plane 2.
    parallelFor(quiet, int64_t(destination->height) * planes, [&](int64_t first, int64_t last) {
        for (int64_t i = first; i < last;) {
            const int plane = int(i / destination->height);
            const int64_t rowEnd = std::min<int64_t>(last, int64_t(plane + 1) * destination->height);
            const int64_t base = int64_t(plane) * destination->height;
            // Picks each record's sample type, so copyRows runs for the matching source and
            // destination pair.
            withSamples(source, [&](auto s) {
                withSamples(destination, [&](auto d) {
                    copyRows<decltype(s), decltype(d)>(source, plane, r, destination, i - base, rowEnd - base);
                });
            });
            i = rowEnd;
        }
    });
}

void RegionCopy::setRegionBlock(const HVPImage *source, const Region &r, HVPImage *destination)
{
    // A source with no parent, or that is its own parent, is a whole image. Otherwise its region
    // block is combined with r: a source at decimation 2 with origin 100,50 and r.x 10 gives roiX
    // 120.
    const bool whole = !source->parent || source->parent == source;
    const int32_t sourceDec = whole || source->decimation < 1 ? 1 : source->decimation;
    const uint32_t originX = whole ? 0 : source->roiX;
    const uint32_t originY = whole ? 0 : source->roiY;
    destination->parent = whole ? const_cast<HVPImage *>(source) : source->parent;
    destination->decimation = r.decimation * sourceDec;
    destination->roiX = originX + uint32_t(r.x) * sourceDec;
    destination->roiY = originY + uint32_t(r.y) * sourceDec;
    destination->roiWidth = uint32_t(r.width) * sourceDec;
    destination->roiHeight = uint32_t(r.height) * sourceDec;
}

int32_t RegionCopy::run(const HVPImage *source, const Region &r, HVPImage *destination)
{
    int32_t code = check(source, r);
    if (code != Ok)
        return code;
    if (!destination)
        return fail(BadArgument, "hvHVPImageROIcopy: no destination record");

    // Whole blocks only: a 10x7 region at factor 3 gives a 3x2 copy.
    const uint32_t width = uint32_t(r.width / r.decimation);
    const uint32_t height = uint32_t(r.height / r.decimation);
    const bool callerOwned = destination->ownership == HVP_OWNER_CALLER;
    if (callerOwned && planeCount(destination->type) != planeCount(source->type))
        return fail(BadArgument, "hvHVPImageROIcopy: destination has %d planes, source %d",
                    planeCount(destination->type), planeCount(source->type));
    // A caller-owned destination keeps its own precision; the plane-count check above makes that
    // layout usable.
    const uint32_t layout = callerOwned ? destination->type : source->type;

    // Writing into the record being read would overwrite pixels before they are averaged.
    const bool aliased = destination == source || (callerOwned && overlaps(source, destination));
    if (aliased) {
        ScratchImage scratch;
        code = allocate(scratch.get(), layout, width, height);
        if (code != Ok)
            return code;
        copyPixels(source, r, scratch.get());
        code = scratch.moveInto(destination);
        if (code != Ok)
            return code;
    } else {
        code = allocate(destination, layout, width, height);
        if (code != Ok)
            return code;
        copyPixels(source, r, destination);
    }
    // Caller-owned planes keep the description their owner gave them; it may outlive the source.
    if (!callerOwned)
        setRegionBlock(source, r, destination);
    if (!aliased)
        rememberSource(destination, source);
    return Ok;
}

} // namespace hvengine

extern "C" HVIGLINT10_API int32_t hvHVPImageROIcopy(const HVPImage *source, const int32_t *region,
                                                    HVPImage *destination)
{
    using namespace hvengine;
    return guarded("hvHVPImageROIcopy", [&]() -> int32_t {
        if (!region)
            return fail(BadArgument, "hvHVPImageROIcopy: no region");
        // The region array holds five values in this order: decimation, x, y, width, height.
        return RegionCopy::run(source, RegionCopy::Region{region[0], region[1], region[2], region[3], region[4]},
                               destination);
    });
}
