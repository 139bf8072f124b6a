#ifndef HVIMPROC_H
#define HVIMPROC_H

#include <QByteArray>
#include <QObject>

#include <cstdint>
#include <memory>

// The process-wide image-processing context: the source and monitor colour profiles and the
// mask tools' shared levels. One per run, created by start-up after the trace log.
class HvImProc
{
public:
    HvImProc();
    ~HvImProc();
    HvImProc(const HvImProc &) = delete;
    HvImProc &operator=(const HvImProc &) = delete;

    // The live context, or null outside a run.
    static HvImProc *current();

    // The profile is not copied: it must outlive the run. A null pointer or a length of 0 or
    // less means the image has no profile.
    void setSourceProfile(const uint8_t *bytes, int32_t length);

    std::unique_ptr<QObject> owned;
    QByteArray monitorProfile;          // empty: the display is taken as sRGB
    int32_t sourceProfileLength = 0;
    const uint8_t *sourceProfile = nullptr;
    uint8_t computeResult = 0;
    uint8_t quality = 1;
    uint8_t keepLevel = 255;
    uint8_t cutLevel = 0;
};

#endif
