/*
 * Decides whether an effect writes straight into its destination or into a scratch record, and
 * settles the destination when the call ends. The constructor copies the destination record and
 * tests it against each input with sharesPixels. prepare or start then sizes whichever record
 * get() returns. finish either moves the scratch pixels across or, after a stop, releases a
 * destination the call allocated. The destructor calls finish(false) when the caller never called
 * finish.
 */
#include "EffectOutput.h"

#include <cstddef>

#include "EngineStatus.h"

namespace hvengine {

namespace {
struct Span {
    const uint8_t *begin;
    const uint8_t *end;
};

Span spanOf(const HVPImage *image, int plane)
{
    const uint8_t *p = planeOf(image, plane);
    // The last row counts only its samples, not its whole stride: with stride 64, height 3 and 10
    // one-byte samples a row, the span is 138 bytes. Zero height gives an empty span.
    const size_t bytes = image->height ? size_t(image->stride) * (image->height - 1) +
                                             size_t(image->width) * bytesPerSample(image->type)
                                       : 0;
    return {p, p + bytes};
}
} // namespace

bool sharesPixels(const HVPImage *a, const HVPImage *b)
{
    if (!a || !b)
        return false;
    if (a == b)
        return true;
    // Records that do not have three channels are compared by plane 0 only.
    const int pa = a->channels == 3 ? 3 : 1;
    const int pb = b->channels == 3 ? 3 : 1;
    for (int i = 0; i < pa; ++i)
        for (int j = 0; j < pb; ++j) {
            const Span s = spanOf(a, i);
            const Span t = spanOf(b, j);
            if (s.begin && t.begin && s.begin < t.end && t.begin < s.end)
                return true;
        }
    return false;
}

EffectOutput::EffectOutput(HVPImage *destination, std::initializer_list<const HVPImage *> inputs)
    : m_destination(destination), m_original()
{
    if (destination) {
        m_original = *destination;
        // An empty destination holds no pixels, so it cannot overlap an input.
        if (destination->ownership != HVP_OWNER_EMPTY)
            for (const HVPImage *input : inputs)
                m_aliased = m_aliased || sharesPixels(destination, input);
    }
}

EffectOutput::~EffectOutput()
{
    if (!m_done)
        finish(false);
}

int32_t EffectOutput::prepare(const HVPImage *like, uint32_t layout)
{
    if (!m_destination)
        return fail(BadArgument, "no output record");
    m_like = like;
    m_layout = layout;
    // When aliased this sizes the scratch record and leaves the real destination untouched until
    // finish.
    return prepareOutput(like, get(), layout);
}

int32_t EffectOutput::start(const HVPImage *input, const char *what)
{
    const int32_t code = checkInput(input, what);
    return code == Ok ? prepare(input, input->type) : code;
}

int32_t EffectOutput::finish(bool ran)
{
    // Set first, so the destructor does not finish a second time.
    m_done = true;
    if (!m_destination)
        return ran ? fail(BadArgument, "no output record") : Stopped;
    if (ran) {
        if (!m_aliased)
            return Ok;
        const int32_t code = m_scratch.moveInto(m_destination);
        // The scratch pixels now sit in the destination; prepareOutput then gives it the
        // remembered size and region.
        return code == Ok ? prepareOutput(m_like, m_destination, m_layout) : code;
    }
    // A destination this call allocated goes back to what it was.
    if (!m_aliased && m_original.ownership == HVP_OWNER_EMPTY) {
        release(m_destination);
        *m_destination = m_original;
    }
    return Stopped;
}

} // namespace hvengine
