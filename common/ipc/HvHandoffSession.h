#ifndef HVHANDOFFSESSION_H
#define HVHANDOFFSESSION_H

#include "CHVIPC.h"
#include "HvFilterSettings.h"
#include "HvHandoffParams.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// The editor's side of a hand-off, segment by segment, in the order the host expects: open the
// parameter segment, hold its lock for the whole run, open and verify the planes, open the
// profile, write the outcome, release the lock, close everything. Tracing and error reports
// belong to the caller; this class only touches the segments.
class HvHandoffSession
{
public:
    enum GuardCheck {
        GuardsIntact,
        GreyPlaneDamaged,      // grey image: plane 0, checked first on its own
        PlaneDamaged,          // a guard of plane 0, 1 or 2
        PlanesDoNotFitImage    // a plane is too small for the image the parameter block describes
    };

    HvHandoffSession();
    ~HvHandoffSession();

    void openParams();   // throws CHVIPC_SHM_OPEN_NOT_READY (int)
    // 0 once the lock is held, CHVIPC_LOCK_TIMEOUT or CHVIPC_NOT_MAPPED (see CHVIPC::lockWait).
    int waitForLock(std::chrono::milliseconds timeout = CHVIPC::kLockWaitTimeout);
    void openPlanes();   // throws CHVIPC_SHM_OPEN_NOT_READY (int)
    GuardCheck verifyPlanes() const;
    // Throws CHVIPC_SHM_OPEN_NOT_READY (int), or a text when the stored profile length does not
    // fit the profile segment.
    void openProfile();

    HvHandoffParams *params() const;
    void *plane(int index) const;
    const std::uint8_t *profileBytes() const;   // the profile segment's payload, once open
    std::int32_t profileLength() const;         // 0 when the image has no profile

    // The outcome. Everything the status announces is written before the status byte, which the
    // host polls and reads from as soon as it changes.
    void finishOk(const HvFilterSettings &settings);
    void finishCancelled();
    void finishError(const std::string &message);

    int releaseLock();
    // Closes the profile segment, the plane segments 2, 1, 0 and the parameter segment, in this
    // order; closing removes the segment names.
    void close();

private:
    std::unique_ptr<CHVIPC> m_param;
    std::unique_ptr<CHVIPC> m_planes[3];
    std::unique_ptr<CHVIPC> m_profile;
};

#endif // HVHANDOFFSESSION_H
