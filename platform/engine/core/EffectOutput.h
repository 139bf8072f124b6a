#ifndef HV_ENGINE_EFFECT_OUTPUT_H
#define HV_ENGINE_EFFECT_OUTPUT_H

#include <cstdint>
#include <initializer_list>

#include "HVPImage.h"
#include "ImageRecord.h"

namespace hvengine {

// The output record of one effect call. It is sized like an input and carries that input's
// region; when it is also one of the inputs the result is computed aside and moved in at the
// end, so no input is overwritten or freed while it is read; when the call stops or fails, an
// output this call allocated is released again, so nothing half-made is left behind.
class EffectOutput
{
public:
    EffectOutput(HVPImage *output, std::initializer_list<const HVPImage *> inputs);
    EffectOutput(const EffectOutput &) = delete;
    EffectOutput &operator=(const EffectOutput &) = delete;

    // Sizes the output like `like`, in `layout`.
    int32_t prepare(const HVPImage *like, uint32_t layout);
    // Where the pixels go.
    HVPImage *get() const { return m_target; }
    // Ends the call with `code` (Ok, Stopped or a failure) and returns the call's final code.
    int32_t finish(int32_t code);

private:
    HVPImage *m_output;
    const HVPImage *m_like = nullptr;
    HVPImage *m_target = nullptr;
    bool m_aliased = false;
    bool m_wasEmpty = false;
    ScratchImage m_scratch;
};

} // namespace hvengine

#endif
