/*
 * Reads a screen's ICC colour profile from an X11 root-window property over XCB. read() first
 * calls connect(), which opens the display connection once and keeps the root window of the
 * display's default screen. connect() also remembers a failed attempt, so later calls return at
 * once. Each XCB reply is heap memory, so replies sit in Reply wrappers that free them on every
 * return path.
 */
#include "HvDisplayProfile.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {
// Owns an XCB reply and releases it with std::free, as XCB replies are released.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;
}

HvDisplayProfile::~HvDisplayProfile()
{
    if (m_connection)
        xcb_disconnect(m_connection);
}

bool HvDisplayProfile::connect()
{
    if (m_connection)
        return true;
    // A failed connection is never retried; every later read returns an empty profile.
    if (m_failed)
        return false;
    int screen = 0;
    xcb_connection_t *connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        m_failed = true;
        return false;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // xcb_connect reports the screen number taken from DISPLAY, and the roots iterator steps that
    // many times to reach its root window; ":0.1" gives screen 1 and one step.
    for (int i = 0; i < screen && it.rem; ++i)
        xcb_screen_next(&it);
    if (!it.rem) {
        xcb_disconnect(connection);
        m_failed = true;
        return false;
    }
    m_root = it.data->root;
    m_connection = connection;
    return true;
}

std::vector<uint8_t> HvDisplayProfile::read(int screenIndex)
{
    std::vector<uint8_t> bytes;
    if (screenIndex < 0 || !connect())
        return bytes;
    // Screen 0 uses the bare name; screen 2 reads "_ICC_PROFILE_2".
    const std::string name = screenIndex == 0 ? "_ICC_PROFILE" : "_ICC_PROFILE_" + std::to_string(screenIndex);
    // only_if_exists is 1, so a name no client has interned comes back as XCB_ATOM_NONE rather
    // than being created, and the result is empty.
    Reply<xcb_intern_atom_reply_t> atom(
        xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 1, uint16_t(name.size()), name.c_str()),
                              nullptr),
        &std::free);
    if (!atom || atom->atom == XCB_ATOM_NONE)
        return bytes;
    Reply<xcb_get_property_reply_t> property(
        xcb_get_property_reply(
            m_connection, xcb_get_property(m_connection, 0, m_root, atom->atom, XCB_ATOM_ANY, 0, kMaxBytes / 4),
            nullptr),
        &std::free);
    // A profile cut short or in another format would mislead the colour conversion.
    if (!property || property->format != 8 || property->bytes_after != 0)
        return bytes;
    const int length = xcb_get_property_value_length(property.get());
    if (length <= 0)
        return bytes;
    const auto *value = static_cast<const uint8_t *>(xcb_get_property_value(property.get()));
    bytes.assign(value, value + length);
    return bytes;
}
