#ifndef HV_ENGINE_EFFECT_OUTPUT_H
#define HV_ENGINE_EFFECT_OUTPUT_H

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "HVPImage.h"
#include "ImageRecord.h"

namespace hvengine {

// The destination of one effect call. When the destination shares pixels with a record the effect
// reads, the effect writes into a scratch record that replaces the destination's planes only at
// the end. A call that ends in failure or a stop leaves a destination that was empty as it was.
class EffectOutput
{
public:
    EffectOutput(HVPImage *destination, std::initializer_list<const HVPImage *> inputs);
    ~EffectOutput();
    EffectOutput(const EffectOutput &) = delete;
    EffectOutput &operator=(const EffectOutput &) = delete;

    // Sizes the destination like `like` in `layout`, with `like`'s parent and region block.
    int32_t prepare(const HVPImage *like, uint32_t layout);
    // Checks the effect's main input (`what` names it in the error text) and sizes the
    // destination like it, in its layout.
    int32_t start(const HVPImage *input, const char *what);
    // Where the effect writes.
    HVPImage *get() { return m_aliased ? m_scratch.get() : m_destination; }
    // Ends the call: `ran` true hands the pixels over and returns Ok; false (stopped) undoes the
    // allocation and returns Stopped.
    int32_t finish(bool ran);

private:
    HVPImage *m_destination;
    HVPImage m_original;
    const HVPImage *m_like = nullptr;
    uint32_t m_layout = 0;
    bool m_aliased = false;
    bool m_done = false;
    ScratchImage m_scratch;
};

// Whether the pixel memory of two records overlaps.
bool sharesPixels(const HVPImage *a, const HVPImage *b);

} // namespace hvengine

#endif
