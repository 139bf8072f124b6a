/*
 * Implements the shared Info object's size publication and its recursive lock on plain fields
 * through atomic_ref, so the 24-byte layout both processes map stays unchanged. The lock word
 * decides who holds the lock; lockCount is changed only by the holder.
 */
#include "HvSegmentInfo.h"

#include <boost/atomic/atomic_ref.hpp>

namespace {

using Ref32 = boost::atomic_ref<std::uint32_t>;
using Ref64 = boost::atomic_ref<std::uint64_t>;

const char kOverflowText[] = "boost::interprocess::emulation_recursive_mutex recursive lock overflow";

} // namespace

void HvSegmentInfo::initialise()
{
    Ref64(sizeValue).store(0, boost::memory_order_relaxed);
    lockCount = 0;
    unused = 0;
    Ref32(owner).store(kNoOwner, boost::memory_order_relaxed);
    // The release store of the lock word comes last, so a thread that later takes the lock sees
    // the cleared owner and count.
    Ref32(lockWord).store(0, boost::memory_order_release);
}

void HvSegmentInfo::publishSizeValue(std::uint64_t value)
{
    Ref64(sizeValue).store(value, boost::memory_order_release);
}

std::uint64_t HvSegmentInfo::readSizeValue() const
{
    auto &value = const_cast<std::uint64_t &>(sizeValue);
    return Ref64(value).load(boost::memory_order_acquire);
}

int HvSegmentInfo::tryLock(std::uint32_t self)
{
    // Only the holder itself can have stored its id, so an equal owner means a nested lock.
    if (Ref32(owner).load(boost::memory_order_acquire) == self) {
        if (lockCount == 0xFFFFFFFFu)
            throw kOverflowText;
        ++lockCount;
        return 0;
    }
    std::uint32_t expected = 0;
    // Acquire on success pairs with the release store in unlock, so the previous holder's writes
    // are visible to the new one.
    if (!Ref32(lockWord).compare_exchange_strong(expected, 1, boost::memory_order_acquire,
                                                 boost::memory_order_relaxed))
        return 1;
    // Setting the count before publishing the owner means an owner equal to self always comes with
    // a count of at least 1.
    lockCount = 1;
    Ref32(owner).store(self, boost::memory_order_release);
    return 0;
}

int HvSegmentInfo::unlock(std::uint32_t self)
{
    if (Ref32(owner).load(boost::memory_order_acquire) != self)
        return CHVIPC_NOT_OWNER;
    // The owner is cleared before the lock word is freed; in the other order a new holder's owner
    // could be overwritten with kNoOwner.
    if (--lockCount == 0) {
        Ref32(owner).store(kNoOwner, boost::memory_order_relaxed);
        Ref32(lockWord).store(0, boost::memory_order_release);
    }
    return 0;
}
