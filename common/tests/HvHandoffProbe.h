#ifndef HVHANDOFFPROBE_H
#define HVHANDOFFPROBE_H

#include <QByteArray>
#include <QProcess>
#include <QStringList>

#include <cstdint>
#include <vector>

#include "HvFilterSettings.h"

class HvTestHost;
struct HvHandoffParams;

// What the two-process tests look at and wait for, from the host's side.
class HvHandoffProbe
{
public:
    using Planes = std::vector<std::vector<std::uint8_t>>;

    // Every plane's payload and guard bytes, to show later that nothing was touched.
    static Planes snapshot(const HvTestHost &host);
    static QByteArray settingsBytes(const HvFilterSettings &settings);
    // The objects left in the hand-off folder.
    static QStringList segmentFiles();

    static QString peerPath();
    // Waits as a host does: until the status leaves 255 or the process is gone.
    static void waitForOutcome(QProcess &editor, const HvHandoffParams *params);
    // True once the process has ended (QProcess alone says false when it had ended before).
    static bool ended(QProcess &process);
    // The next line the process prints, without its line end; empty after 30 s of silence.
    static QByteArray nextLine(QProcess &process);
};

#endif // HVHANDOFFPROBE_H
