// The other process of the two-process hand-off tests.
//   hvipc_peer editor [--cancel] [--hold-lock MS]
//       the editor's side: open, lock, verify, read the profile, invert the image, write the
//       outcome, release, close. Prints "profile <length> <checksum>" and exits 0; on a damaged
//       plane writes status 2 and exits 1; exits 3 when a segment cannot be opened, 4 when the
//       lock cannot be had.
//   hvipc_peer hold
//       opens the parameter segment, takes its lock, prints "locked" and waits to be killed.
//   hvipc_peer host WIDTH HEIGHT
//       creates and fills the segments as a host would (colour, no profile), prints "created",
//       waits until the status leaves 255, prints "status <n>" and closes them.
//   hvipc_peer host-crash
//       creates and fills the segments as a host would, takes the parameter lock, prints
//       "created" and waits to be killed, leaving everything behind.
#include "HvHandoffSession.h"
#include "HvTestHost.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

void announce(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

[[noreturn]] void waitToBeKilled()
{
    for (;;)
        ::pause();
}

std::uint32_t checksum(const std::uint8_t *bytes, std::int32_t length)
{
    std::uint32_t sum = 2166136261u;
    for (std::int32_t i = 0; i < length; ++i)
        sum = (sum ^ bytes[i]) * 16777619u;
    return sum;
}

// The "processing" of this stand-in editor: every used sample becomes 32767 minus itself.
void invertPlanes(HvHandoffSession &session)
{
    const HvHandoffParams *p = session.params();
    const int planeCount = p->greyFlag == 1 ? 1 : 3;
    for (int plane = 0; plane < planeCount; ++plane) {
        auto *bytes = static_cast<std::uint8_t *>(session.plane(plane));
        for (int y = 0; y < p->height; ++y) {
            for (int x = 0; x < p->width; ++x) {
                std::uint8_t *at = bytes + std::size_t(y) * p->rowBytes + 2 * x;
                std::int16_t v;
                std::memcpy(&v, at, 2);
                v = std::int16_t(32767 - v);
                std::memcpy(at, &v, 2);
            }
        }
    }
}

int runEditor(bool cancel, int holdLockMs)
{
    HvHandoffSession session;
    try {
        session.openParams();
        if (session.waitForLock() != 0)
            return 4;
        session.openPlanes();
        if (session.verifyPlanes() != HvHandoffSession::GuardsIntact) {
            session.finishError("IPC memory verify fail");
            return 1;
        }
        session.openProfile();
    } catch (int) {
        return 3;
    } catch (const char *text) {
        session.finishError(text);
        return 1;
    }
    std::printf("profile %d %u\n", session.profileLength(),
                session.profileLength() > 0 ? checksum(session.profileBytes(), session.profileLength()) : 0u);
    std::fflush(stdout);

    if (cancel) {
        session.finishCancelled();
    } else {
        invertPlanes(session);
        HvFilterSettings result = session.params()->settings;
        result.setFilterName("Filter - Peer Result");
        result.numbers[24] += 1.0;
        result.setText(3, "done");
        session.finishOk(result);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(holdLockMs));
    session.releaseLock();
    session.close();
    return 0;
}

int runHold()
{
    HvHandoffSession session;
    try {
        session.openParams();
    } catch (int) {
        return 3;
    }
    if (session.waitForLock() != 0)
        return 4;
    announce("locked");
    waitToBeKilled();
}

int runHost(int width, int height)
{
    HvTestHost host(HvTestImage::make(width, height, false, 0), HvHandoffParams::ShowWindow,
                    HvFilterSettings::hostDefaults());
    announce("created");
    while (host.params()->status() == HvHandoffParams::StatusPending)
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::printf("status %d\n", host.params()->status());
    host.close();
    return 0;
}

int runHostCrash()
{
    HvTestHost host(HvTestImage::make(40, 30, false, 500), HvHandoffParams::RunHidden,
                    HvFilterSettings::hostDefaults());
    host.paramSegment().lock();
    announce("created");
    waitToBeKilled();
}

} // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "editor") {
        bool cancel = false;
        int holdLockMs = 0;
        for (int i = 2; i < argc; ++i) {
            const std::string arg = argv[i];
            if (arg == "--cancel")
                cancel = true;
            else if (arg == "--hold-lock" && i + 1 < argc)
                holdLockMs = std::stoi(argv[++i]);
        }
        return runEditor(cancel, holdLockMs);
    }
    if (mode == "hold")
        return runHold();
    if (mode == "host" && argc == 4)
        return runHost(std::stoi(argv[2]), std::stoi(argv[3]));
    if (mode == "host-crash")
        return runHostCrash();
    std::fprintf(stderr, "usage: hvipc_peer editor [--cancel] [--hold-lock MS] | hold | host W H | host-crash\n");
    return 2;
}
