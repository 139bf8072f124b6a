/*
 * Test helpers that read the host's segments and wait on the editor process with a 60-second cap,
 * so a hung peer ends a test instead of blocking it.
 */
#include "HvHandoffProbe.h"

#include "HvTestEnvironment.h"
#include "HvTestHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>

namespace {
const int kPatience = 60000;   // ms; generous for a busy machine, never reached when all is well
}

HvHandoffProbe::Planes HvHandoffProbe::snapshot(const HvTestHost &host)
{
    Planes planes;
    for (int i = 0; i < 3; ++i) {
        const CHVIPC &segment = host.planeSegment(i);
        const auto *bytes = static_cast<const std::uint8_t *>(segment.data());
        // The copy runs past the payload into the guard bytes that follow it, so a write just
        // beyond the payload also shows up as a difference.
        planes.emplace_back(bytes, bytes + segment.payloadBytes() + CHVIPC::kGuardBytes);
    }
    return planes;
}

QByteArray HvHandoffProbe::settingsBytes(const HvFilterSettings &settings)
{
    return QByteArray(reinterpret_cast<const char *>(&settings), sizeof settings);
}

QStringList HvHandoffProbe::segmentFiles()
{
    return QDir(HvTestEnvironment::segmentFolder()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
}

QString HvHandoffProbe::peerPath()
{
    return QCoreApplication::applicationDirPath() + "/hvipc_peer";
}

void HvHandoffProbe::waitForOutcome(QProcess &editor, const HvHandoffParams *params)
{
    QElapsedTimer timer;
    timer.start();
    // Polls in 10 ms steps because the status change, not the process exit, is the signal; an
    // editor that exits without setting a status also ends the wait.
    while (params->status() == HvHandoffParams::StatusPending && editor.state() != QProcess::NotRunning
           && timer.elapsed() < kPatience)
        editor.waitForFinished(10);
}

bool HvHandoffProbe::ended(QProcess &process)
{
    // Checking the state first avoids waitForFinished returning false for a process that had
    // already ended.
    return process.state() == QProcess::NotRunning || process.waitForFinished(kPatience);
}

QByteArray HvHandoffProbe::nextLine(QProcess &process)
{
    QElapsedTimer timer;
    timer.start();
    // Half the patience, 30 s, in 100 ms waits; after that readLine returns whatever has arrived,
    // possibly nothing.
    while (!process.canReadLine() && timer.elapsed() < kPatience / 2)
        process.waitForReadyRead(100);
    return process.readLine().trimmed();
}
