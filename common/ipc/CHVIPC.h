#ifndef CHVIPC_H
#define CHVIPC_H

#include "HvShmConfig.h"

#include "CHVIPCError.h"
#include "HvSegmentInfo.h"

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

// One hand-off segment: a data object (payload followed by 16 guard bytes of value 8) and an
// Info object ("<name>Info", HvSegmentInfo) that carries the size and the segment's lock. Both
// the host plug-in and the editor use this class, so they agree on every byte. Closing (the
// destructor) unmaps, closes and removes both names; mappings of the other process stay valid.
class CHVIPC
{
public:
    static constexpr std::uint64_t kGuardBytes = 16;
    static constexpr std::uint8_t kGuardValue = 8;
    static constexpr std::uint64_t kThousand = 1000;
    // How long a lock wait keeps trying. A working holder needs far less (the host never holds
    // the parameter lock while the editor starts, and waits for it only over the editor's last
    // writes); a holder that died must not keep the other side waiting for ever.
    static constexpr std::chrono::milliseconds kLockWaitTimeout{10000};

    // Create replaces any segment of the same name (leftovers of a crashed run) and throws
    // CHVIPC_NEWALLOC_FAILURE or CHVIPC_MEMALLOC_FAILURE (as int) on failure.
    static std::unique_ptr<CHVIPC> createBytes(const std::string &name, std::uint64_t payloadBytes);
    static std::unique_ptr<CHVIPC> createThousands(const std::string &name, std::uint64_t thousands);
    // Open throws CHVIPC_SHM_OPEN_NOT_READY (as int) when the segment is missing, unfinished or
    // its sizes disagree.
    static std::unique_ptr<CHVIPC> open(const std::string &name);

    ~CHVIPC();
    CHVIPC(const CHVIPC &) = delete;
    CHVIPC &operator=(const CHVIPC &) = delete;

    // One non-blocking attempt: 0 held by the calling thread (nested attempts count up), 1 held
    // by another thread, CHVIPC_NOT_MAPPED without an Info object.
    int lock();
    // Repeats lock() until it succeeds or the time-out passes (then CHVIPC_LOCK_TIMEOUT), giving
    // the processor away between attempts.
    int lockWait(std::chrono::milliseconds timeout = kLockWaitTimeout);
    // 0, CHVIPC_NOT_MAPPED, or CHVIPC_NOT_OWNER when the calling thread does not hold the lock.
    int unlock();

    void *data() const { return m_data; }
    HvSegmentInfo *info() const { return m_info; }
    std::uint64_t sizeValue() const { return m_sizeValue; }
    std::uint64_t payloadBytes() const { return m_payloadBytes; }
    bool guardIntact() const;

private:
    explicit CHVIPC(const std::string &name);
    void createObjects(std::uint64_t sizeValue, std::uint64_t unit);
    void openObjects();
    void close();
    static std::unique_ptr<CHVIPC> create(const std::string &name, std::uint64_t sizeValue,
                                          std::uint64_t unit);

    std::string m_name;
    std::string m_infoName;
    std::uint64_t m_sizeValue = 0;
    void *m_data = nullptr;
    HvSegmentInfo *m_info = nullptr;
    boost::interprocess::shared_memory_object m_dataObject;
    boost::interprocess::shared_memory_object m_infoObject;
    boost::interprocess::mapped_region m_dataRegion;
    boost::interprocess::mapped_region m_infoRegion;
    std::uint64_t m_payloadBytes = 0;
    bool m_ownsNames = false;   // set once the names are ours to remove at close
};

#endif // CHVIPC_H
