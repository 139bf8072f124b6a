/*
 * Holds the five segment handles of one hand-off for the editor and hands out typed views into
 * them. Most methods reach the block through params(), and the finish methods dereference it
 * directly, so openParams must succeed first; verifyPlanes also needs openPlanes. The destructor
 * closes whatever is still open.
 */
#include "HvHandoffSession.h"

#include "HvSegmentNames.h"

HvHandoffSession::HvHandoffSession() = default;

HvHandoffSession::~HvHandoffSession()
{
    close();
}

void HvHandoffSession::openParams()
{
    m_param = CHVIPC::open(HvSegmentNames::param);
    // A parameter segment that cannot hold the block would be read past its end.
    if (m_param->payloadBytes() < sizeof(HvHandoffParams)) {
        m_param.reset();
        // The handle is dropped before throwing, so params() is null for a caller that catches and
        // carries on.
        throw int(CHVIPC_SHM_OPEN_NOT_READY);
    }
}

int HvHandoffSession::waitForLock(std::chrono::milliseconds timeout)
{
    return m_param ? m_param->lockWait(timeout) : int(CHVIPC_NOT_MAPPED);
}

void HvHandoffSession::openPlanes()
{
    for (int i = 0; i < 3; ++i)
        m_planes[i] = CHVIPC::open(HvSegmentNames::planes[i]);
}

HvHandoffSession::GuardCheck HvHandoffSession::verifyPlanes() const
{
    // A damaged plane 0 on a grey image is reported separately here; the loop below would report
    // it only as PlaneDamaged.
    if (params()->greyFlag == 1 && !m_planes[0]->guardIntact())
        return GreyPlaneDamaged;
    for (const auto &plane : m_planes) {
        if (!plane->guardIntact())
            return PlaneDamaged;
    }
    const std::uint64_t needed = params()->planePayloadBytes();
    for (const auto &plane : m_planes) {
        // needed == 0 means the block describes no valid image, which counts as not fitting
        // however large the planes are.
        if (needed == 0 || plane->payloadBytes() < needed)
            return PlanesDoNotFitImage;
    }
    return GuardsIntact;
}

void HvHandoffSession::openProfile()
{
    m_profile = CHVIPC::open(HvSegmentNames::sourceProfile);
    const std::int32_t length = params()->profileLength;
    // Refusing negative or over-long lengths keeps profileBytes() plus profileLength() within the
    // profile segment.
    if (length < 0 || std::uint64_t(length) > m_profile->payloadBytes())
        throw "IPC color profile length does not fit its segment";
}

HvHandoffParams *HvHandoffSession::params() const
{
    return m_param ? static_cast<HvHandoffParams *>(m_param->data()) : nullptr;
}

void *HvHandoffSession::plane(int index) const
{
    return m_planes[index] ? m_planes[index]->data() : nullptr;
}

const std::uint8_t *HvHandoffSession::profileBytes() const
{
    return m_profile ? static_cast<const std::uint8_t *>(m_profile->data()) : nullptr;
}

std::int32_t HvHandoffSession::profileLength() const
{
    return params() ? params()->profileLength : 0;
}

void HvHandoffSession::finishOk(const HvFilterSettings &settings)
{
    // The settings are written before the release store of the status, so the host's acquire load
    // sees them.
    params()->settings = settings;
    params()->publishStatus(HvHandoffParams::StatusOk);
}

void HvHandoffSession::finishCancelled()
{
    params()->publishStatus(HvHandoffParams::StatusCancelled);
}

void HvHandoffSession::finishError(const std::string &message)
{
    params()->setMessage(message);
    params()->publishStatus(HvHandoffParams::StatusError);
}

int HvHandoffSession::releaseLock()
{
    return m_param ? m_param->unlock() : int(CHVIPC_NOT_MAPPED);
}

void HvHandoffSession::close()
{
    m_profile.reset();
    // Reverse of the order openPlanes opened them.
    for (int i = 2; i >= 0; --i)
        m_planes[i].reset();
    m_param.reset();
}
