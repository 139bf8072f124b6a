/*
 * Acts as the host of a hand-off inside one process. The constructor creates the parameter,
 * profile and three plane segments, fills them from an HvTestImage and publishes a pending status
 * for an editor to pick up. readBack copies planes and settings under each segment's lock, and
 * close destroys the segments in a fixed order.
 */
#include "HvTestHost.h"

#include "HvSegmentNames.h"

#include <cstring>

HvTestHost::HvTestHost(const HvTestImage &image, std::uint8_t showDialog, const HvFilterSettings &settings)
{
    m_param = CHVIPC::createThousands(HvSegmentNames::param, 1);
    HvHandoffParams *p = params();

    const bool hasProfile = !image.profile.empty();
    // Without a profile a 16-byte segment is still created, so an editor finds one to open. With a
    // profile, 100 spare bytes follow it: a 500-byte profile gives a 600-byte segment.
    m_profile = CHVIPC::createBytes(HvSegmentNames::sourceProfile, hasProfile ? image.profile.size() + 100 : 16);
    if (hasProfile)
        std::memcpy(m_profile->data(), image.profile.data(), image.profile.size());
    p->profileLength = std::int32_t(image.profile.size());

    p->settings = settings;
    p->showDialog = showDialog;
    p->publishStatus(HvHandoffParams::StatusPending);
    p->setMessage("");
    p->describeImage(image.width, image.height);

    // describeImage fills rowBytes and height, so the plane size is only known after it. Each
    // plane segment gets 64 spare bytes on top.
    const std::uint64_t imageBytes = std::uint64_t(p->rowBytes) * std::uint64_t(p->height);
    for (int i = 0; i < 3; ++i) {
        m_planes[i] = CHVIPC::createBytes(HvSegmentNames::planes[i], imageBytes + 64);
        // All three planes start as bytes of 255, even for a grey image, where only plane 0 is
        // then overwritten with samples.
        std::memset(m_planes[i]->data(), 255, imageBytes);
    }
    if (image.grey)
        p->greyFlag = 1;
    for (int plane = 0; plane < image.planeCount(); ++plane) {
        auto *bytes = static_cast<std::uint8_t *>(m_planes[plane]->data());
        for (int y = 0; y < image.height; ++y) {
            for (int x = 0; x < image.width; ++x) {
                const std::int16_t v = HvTestImage::sample(plane, x, y);
                // Each sample takes two bytes at y * rowBytes + 2 * x. memcpy avoids relying on
                // that address being aligned for int16.
                std::memcpy(bytes + std::size_t(y) * p->rowBytes + 2 * x, &v, 2);
            }
        }
    }
}

HvHandoffParams *HvTestHost::params() const
{
    return static_cast<HvHandoffParams *>(m_param->data());
}

std::int16_t HvTestHost::sampleAt(int plane, int x, int y) const
{
    std::int16_t v;
    std::memcpy(&v, planeBytes(plane) + std::size_t(y) * params()->rowBytes + 2 * x, 2);
    return v;
}

const std::uint8_t *HvTestHost::planeBytes(int plane) const
{
    return static_cast<const std::uint8_t *>(m_planes[plane]->data());
}

bool HvTestHost::readBack(std::chrono::milliseconds timeout, std::vector<std::vector<std::uint8_t>> &planes,
                          HvFilterSettings &settings)
{
    planes.clear();
    // All three planes are copied, including the unused two of a grey image. payloadBytes includes
    // the 64 spare bytes.
    for (const auto &segment : m_planes) {
        if (segment->lockWait(timeout) != 0)
            return false;
        const auto *bytes = static_cast<const std::uint8_t *>(segment->data());
        planes.emplace_back(bytes, bytes + segment->payloadBytes());
        segment->unlock();
    }
    // The settings are copied only after the plane locks, under the parameter lock, so an editor
    // still writing the block after the status is waited for.
    if (m_param->lockWait(timeout) != 0)
        return false;
    settings = params()->settings;
    m_param->unlock();
    return true;
}

void HvTestHost::close()
{
    m_profile.reset();
    for (int i = 2; i >= 0; --i)
        m_planes[i].reset();
    m_param.reset();
}
