#ifndef HVSEGMENTINFO_H
#define HVSEGMENTINFO_H

#include "CHVIPCError.h"

#include <cstddef>
#include <cstdint>
#include <type_traits>

// The Info object of a hand-off segment (24 bytes, little-endian): the payload size and a
// recursive spin lock that both processes take by compare-and-exchange on the lock word.
struct HvSegmentInfo
{
    static constexpr std::uint32_t kNoOwner = 0xFFFFFFFFu;

    std::uint64_t sizeValue;   // payload bytes, or thousands of bytes for the thousands variant
    std::uint32_t lockWord;    // 0 free, 1 held
    std::uint32_t lockCount;   // recursion count of the holder
    std::uint32_t owner;       // system-wide thread id of the holder, kNoOwner when free
    std::uint32_t unused;

    void initialise();                        // free lock, size value 0
    void publishSizeValue(std::uint64_t value);   // last step of creation
    std::uint64_t readSizeValue() const;

    // 0 when the lock is now held by thread self (again: the count goes up), 1 when another
    // thread holds it. Throws a text when the count would overflow.
    int tryLock(std::uint32_t self);
    // 0 when released one level, CHVIPC_NOT_OWNER when thread self does not hold the lock.
    int unlock(std::uint32_t self);
};

static_assert(std::is_standard_layout<HvSegmentInfo>::value, "shared layout");
static_assert(offsetof(HvSegmentInfo, sizeValue) == 0, "size value offset");
static_assert(offsetof(HvSegmentInfo, lockWord) == 8, "lock word offset");
static_assert(offsetof(HvSegmentInfo, lockCount) == 12, "lock count offset");
static_assert(offsetof(HvSegmentInfo, owner) == 16, "owner offset");
static_assert(sizeof(HvSegmentInfo) == 24, "the Info object is 24 bytes");

#endif // HVSEGMENTINFO_H
