/*
 * Creates, opens and locks a named shared-memory hand-off segment made of two Boost.Interprocess
 * objects: a data object with the payload and a guard band, and an Info object holding an
 * HvSegmentInfo. The creator clears leftovers, creates both objects with owner-only permissions,
 * sizes them, reserves disk blocks, maps them, writes the guard and publishes the size value last.
 * An opener maps both objects and works out from the data length whether the size value counts
 * bytes or thousands. Failures are traced and rethrown as int codes, and close removes both names
 * once the object owns them.
 */
#include "CHVIPC.h"

#include "HvFileTrace.h"

#include <boost/interprocess/exceptions.hpp>
#include <boost/interprocess/permissions.hpp>

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace bip = boost::interprocess;

namespace {

const char kInfoSuffix[] = "Info";
const unsigned kYieldingAttempts = 64;   // then sleep, so a long wait does not burn a core

// Objects are files of the hand-off folder: a name must not reach outside it.
bool validName(const std::string &name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bip::permissions userOnly()
{
    // Read and write for the owning user only (octal 0600).
    return bip::permissions(0600);
}

// Reserve the blocks now: a file-backed mapping that later finds the disk full would crash the
// process that writes into it, instead of reporting a creation failure here.
void reserve(const bip::shared_memory_object &object, std::uint64_t bytes)
{
    const int fd = object.get_mapping_handle().handle;
    // posix_fallocate returns the error number instead of setting errno, so rc itself goes into
    // the exception.
    const int rc = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes));
    if (rc != 0)
        throw bip::interprocess_exception(bip::error_info(rc));
}

// The editor opens the segments itself; descriptors inherited from the host would only keep the
// host's objects open in it.
void closeOnExec(const bip::shared_memory_object &object)
{
    const int fd = object.get_mapping_handle().handle;
    ::fcntl(fd, F_SETFD, ::fcntl(fd, F_GETFD) | FD_CLOEXEC);
}

std::uint32_t currentThreadId()
{
    // The kernel thread id, so two threads of one process count as different lock holders.
    return static_cast<std::uint32_t>(::gettid());
}

} // namespace

CHVIPC::CHVIPC(const std::string &name)
    : m_name(name)
    , m_infoName(name + kInfoSuffix)
{
}

CHVIPC::~CHVIPC()
{
    close();
}

std::unique_ptr<CHVIPC> CHVIPC::createBytes(const std::string &name, std::uint64_t payloadBytes)
{
    return create(name, payloadBytes, 1);
}

std::unique_ptr<CHVIPC> CHVIPC::createThousands(const std::string &name, std::uint64_t thousands)
{
    // The size value counts thousands of bytes. For example, 5 gives a 5000-byte payload plus 16
    // guard bytes.
    return create(name, thousands, kThousand);
}

std::unique_ptr<CHVIPC> CHVIPC::create(const std::string &name, std::uint64_t sizeValue,
                                       std::uint64_t unit)
{
    std::unique_ptr<CHVIPC> segment(new CHVIPC(name));
    // Boost object errors and allocation failures become CHVIPC_NEWALLOC_FAILURE. Anything else,
    // including a bad name or an oversized request, becomes CHVIPC_MEMALLOC_FAILURE. The
    // half-built segment is destroyed, and its close removes any names already created.
    try {
        if (!validName(name))
            throw std::invalid_argument("segment name");
        // Payload plus guard must fit in off_t. Dividing the limit by unit tests sizeValue * unit
        // without computing that product, which could overflow.
        const std::uint64_t limit = std::numeric_limits<off_t>::max() - kGuardBytes;
        if (sizeValue > limit / unit)
            throw std::length_error("segment size");
        segment->createObjects(sizeValue, unit);
    } catch (const bip::interprocess_exception &e) {
        HvFileTrace::text("HA-createSharedMem(), CHVIPC_NEWALLOC_FAILURE", e.what());
        throw int(CHVIPC_NEWALLOC_FAILURE);
    } catch (const std::bad_alloc &) {
        HvFileTrace::text("HA-createSharedMem(), exception", "new shmData failed");
        throw int(CHVIPC_NEWALLOC_FAILURE);
    } catch (...) {
        HvFileTrace::text("HA-createSharedMem(), exception", "CHVIPC_MEMALLOC_FAILURE");
        throw int(CHVIPC_MEMALLOC_FAILURE);
    }
    return segment;
}

void CHVIPC::createObjects(std::uint64_t sizeValue, std::uint64_t unit)
{
    // create_only below fails on an existing name, so any stale objects are removed first.
    bip::shared_memory_object::remove(m_infoName.c_str());
    bip::shared_memory_object::remove(m_name.c_str());
    // From here on a failure removes whatever part of the segment exists.
    m_ownsNames = true;
    m_infoObject = bip::shared_memory_object(bip::create_only, m_infoName.c_str(), bip::read_write, userOnly());
    m_dataObject = bip::shared_memory_object(bip::create_only, m_name.c_str(), bip::read_write, userOnly());
    closeOnExec(m_infoObject);
    closeOnExec(m_dataObject);

    const std::uint64_t payload = sizeValue * unit;
    m_infoObject.truncate(sizeof(HvSegmentInfo));
    m_dataObject.truncate(static_cast<bip::offset_t>(payload + kGuardBytes));
    reserve(m_dataObject, payload + kGuardBytes);

    // Each mapping spans its whole object, so the data mapping includes the guard band.
    m_infoRegion = bip::mapped_region(m_infoObject, bip::read_write);
    m_dataRegion = bip::mapped_region(m_dataObject, bip::read_write);
    m_info = static_cast<HvSegmentInfo *>(m_infoRegion.get_address());
    m_data = m_dataRegion.get_address();
    m_payloadBytes = payload;

    // The guard starts at byte offset payload. guardIntact later checks that every guard byte
    // still holds kGuardValue.
    std::memset(static_cast<std::uint8_t *>(m_data) + payload, kGuardValue, kGuardBytes);
    m_info->initialise();
    // Stored last: an opener that finds the size value finds a complete segment.
    m_info->publishSizeValue(sizeValue);
    m_sizeValue = sizeValue;
}

std::unique_ptr<CHVIPC> CHVIPC::open(const std::string &name)
{
    std::unique_ptr<CHVIPC> segment(new CHVIPC(name));
    try {
        if (!validName(name))
            throw std::invalid_argument("segment name");
        segment->openObjects();
    } catch (const std::exception &e) {
        HvFileTrace::text("HA-OpenSharedMem(), exception CHVIPC_SHM_OPEN_NOT_READY", e.what());
        throw int(CHVIPC_SHM_OPEN_NOT_READY);
    } catch (...) {
        HvFileTrace::text("HA-OpenSharedMem(), exception", "CHVIPC_SHM_OPEN_NOT_READY");
        throw int(CHVIPC_SHM_OPEN_NOT_READY);
    }
    // Set only after openObjects succeeds, so a failed open never removes the other side's names.
    // A successful opener removes both names when it closes.
    segment->m_ownsNames = true;
    return segment;
}

void CHVIPC::openObjects()
{
    // open_only fails on a missing object, and that failure reaches the caller as
    // CHVIPC_SHM_OPEN_NOT_READY.
    m_infoObject = bip::shared_memory_object(bip::open_only, m_infoName.c_str(), bip::read_write);
    m_dataObject = bip::shared_memory_object(bip::open_only, m_name.c_str(), bip::read_write);
    closeOnExec(m_infoObject);
    closeOnExec(m_dataObject);
    m_infoRegion = bip::mapped_region(m_infoObject, bip::read_write);
    m_dataRegion = bip::mapped_region(m_dataObject, bip::read_write);
    // Checked before m_info is used, so a short Info object is never read past its end.
    if (m_infoRegion.get_size() < sizeof(HvSegmentInfo))
        throw std::runtime_error("Info object of " + m_name + " is too short");
    m_info = static_cast<HvSegmentInfo *>(m_infoRegion.get_address());
    m_data = m_dataRegion.get_address();

    // The Info object does not say which variant made the segment; the data object's length
    // does, and a length that fits neither means a damaged or unfinished segment, whose guard
    // would lie outside the mapping.
    const std::uint64_t value = m_info->readSizeValue();
    const std::uint64_t dataBytes = m_dataRegion.get_size();
    // For example, size value 5 with a 21-byte data object is a byte segment (5 + 16), and with
    // 5016 bytes it is a thousands segment (5 * 1000 + 16). The division test keeps value *
    // kThousand from overflowing.
    if (dataBytes == value + kGuardBytes)
        m_payloadBytes = value;
    else if (value <= (dataBytes - kGuardBytes) / kThousand && dataBytes == value * kThousand + kGuardBytes)
        m_payloadBytes = value * kThousand;
    else
        throw std::runtime_error("size value of " + m_name + " does not match its data object");
    m_sizeValue = value;
}

void CHVIPC::close()
{
    // Pointers are cleared first, so lock, unlock and guardIntact report an unmapped segment after
    // close.
    m_data = nullptr;
    m_info = nullptr;
    m_dataRegion = bip::mapped_region();
    m_infoRegion = bip::mapped_region();
    m_dataObject = bip::shared_memory_object();
    m_infoObject = bip::shared_memory_object();
    if (m_ownsNames) {
        bip::shared_memory_object::remove(m_name.c_str());
        bip::shared_memory_object::remove(m_infoName.c_str());
        m_ownsNames = false;
    }
}

bool CHVIPC::guardIntact() const
{
    // A closed or never-mapped segment counts as not intact.
    if (!m_data)
        return false;
    const std::uint8_t *guard = static_cast<const std::uint8_t *>(m_data) + m_payloadBytes;
    for (std::uint64_t i = 0; i < kGuardBytes; ++i) {
        if (guard[i] != kGuardValue)
            return false;
    }
    return true;
}

int CHVIPC::lock()
{
    if (!m_info)
        return CHVIPC_NOT_MAPPED;
    return m_info->tryLock(currentThreadId());
}

int CHVIPC::lockWait(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (unsigned attempt = 0;; ++attempt) {
        const int rc = lock();
        // Result 0 (held) or any negative code ends the wait; only 1, held by another thread, is
        // retried.
        if (rc != 1)
            return rc;
        // The deadline is checked after each attempt, so a zero time-out still makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline)
            return CHVIPC_LOCK_TIMEOUT;
        if (attempt < kYieldingAttempts)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int CHVIPC::unlock()
{
    if (!m_info)
        return CHVIPC_NOT_MAPPED;
    return m_info->unlock(currentThreadId());
}
