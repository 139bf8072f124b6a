#ifndef HVDISPLAYPROFILE_H
#define HVDISPLAYPROFILE_H

#include <cstdint>
#include <vector>

struct xcb_connection_t;

// The colour profile of an X11 screen: the _ICC_PROFILE property of the root window, or
// _ICC_PROFILE_n for screen n above 0. One connection to the X server (the DISPLAY variable)
// is opened on first use and kept, since the profile is read before every display conversion.
class HvDisplayProfile
{
public:
    HvDisplayProfile() = default;
    ~HvDisplayProfile();
    HvDisplayProfile(const HvDisplayProfile &) = delete;
    HvDisplayProfile &operator=(const HvDisplayProfile &) = delete;

    // The profile bytes, or nothing when there is no X server, no such property, or it is
    // not 8-bit data of at most kMaxBytes.
    std::vector<uint8_t> read(int screenIndex);

    static const uint32_t kMaxBytes = 64u << 20;

private:
    bool connect();

    xcb_connection_t *m_connection = nullptr;
    uint32_t m_root = 0;
    bool m_failed = false;
};

#endif
