#ifndef HVTESTHOST_H
#define HVTESTHOST_H

#include "CHVIPC.h"
#include "HvFilterSettings.h"
#include "HvHandoffParams.h"
#include "HvTestImage.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

// The host's side of a hand-off, built on CHVIPC: creates and fills the five segments in the
// host's order, and reads the result back the way a host must.
class HvTestHost
{
public:
    HvTestHost(const HvTestImage &image, std::uint8_t showDialog, const HvFilterSettings &settings);

    HvHandoffParams *params() const;
    CHVIPC &paramSegment() const { return *m_param; }
    CHVIPC &profileSegment() const { return *m_profile; }
    CHVIPC &planeSegment(int plane) const { return *m_planes[plane]; }
    std::int16_t sampleAt(int plane, int x, int y) const;
    const std::uint8_t *planeBytes(int plane) const;

    // After status 0: takes each plane's lock around reading it, then waits for the parameter
    // lock before copying the settings block, because the editor writes that block after the
    // status. False when a lock could not be had within the time-out (nothing is copied then).
    bool readBack(std::chrono::milliseconds timeout, std::vector<std::vector<std::uint8_t>> &planes,
                  HvFilterSettings &settings);

    // Closes the profile segment, the plane segments 2, 1, 0 and the parameter segment, in the
    // host's order.
    void close();

private:
    std::unique_ptr<CHVIPC> m_param;
    std::unique_ptr<CHVIPC> m_profile;
    std::unique_ptr<CHVIPC> m_planes[3];
};

#endif // HVTESTHOST_H
