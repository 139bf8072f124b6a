#include "EffectOutput.h"

#include "EngineStatus.h"

namespace hvengine {

EffectOutput::EffectOutput(HVPImage *output, std::initializer_list<const HVPImage *> inputs) : m_output(output)
{
    for (const HVPImage *input : inputs)
        if (input && input == output)
            m_aliased = true;
}

int32_t EffectOutput::prepare(const HVPImage *like, uint32_t layout)
{
    if (!m_output)
        return fail(BadArgument, "no output record");
    m_like = like;
    m_wasEmpty = m_output->ownership == HVP_OWNER_EMPTY;
    m_target = m_aliased ? m_scratch.get() : m_output;
    const int32_t code = prepareOutput(like, m_target, layout);
    if (code != Ok)
        m_target = nullptr;
    return code;
}

int32_t EffectOutput::finish(int32_t code)
{
    if (code != Ok) {
        if (!m_aliased && m_wasEmpty)
            release(m_output);
        return code;
    }
    if (!m_aliased)
        return Ok;
    const int32_t moved = m_scratch.moveInto(m_output);
    if (moved != Ok)
        return moved;
    if (m_output != m_like) {
        m_output->parent = m_scratch.get()->parent;
        m_output->decimation = m_like->decimation;
        m_output->roiX = m_like->roiX;
        m_output->roiY = m_like->roiY;
        m_output->roiWidth = m_like->roiWidth;
        m_output->roiHeight = m_like->roiHeight;
    }
    return Ok;
}

} // namespace hvengine
