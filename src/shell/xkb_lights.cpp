/*
 * Drives the Num, Caps and Scroll Lock lights through XKB on a connection the caller owns. open
 * checks the extension, agrees on a version and interns the three indicator names into m_names.
 * readIndicators fills m_indicators from the server's current indicator maps. lights rereads them
 * on every call. setLight rereads them only for a light not found before, then either locks the
 * modifiers that light follows or sets it as a named indicator.
 */
#include "shell/xkb_lights.h"

#include "shell/xcb_reply.h"

#include <cstring>
#include <xcb/xcb.h>
// The extension's header names a field of a C struct "explicit".
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

namespace tarnel {

namespace {

// IndexOf uses a LockKey's numeric value as the index into this order and into m_names and
// m_indicators.
constexpr std::array<const char*, 3> kIndicatorNames{"Num Lock", "Caps Lock", "Scroll Lock"};

std::size_t IndexOf(LockKey key) {
    return static_cast<std::size_t>(key);
}

} // namespace

std::unique_ptr<XkbLights> XkbLights::open(xcb_connection_t* connection) {
    if (connection == nullptr || xcb_connection_has_error(connection) != 0)
        return nullptr;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_xkb_id);
    if (extension == nullptr || extension->present == 0)
        return nullptr;
    const XcbPtr<xcb_xkb_use_extension_reply_t> use(xcb_xkb_use_extension_reply(
        connection, xcb_xkb_use_extension(connection, XCB_XKB_MAJOR_VERSION, XCB_XKB_MINOR_VERSION),
        nullptr));
    // A server that refuses the version this header was built for makes open return null.
    if (use == nullptr || use->supported == 0)
        return nullptr;
    std::unique_ptr<XkbLights> lights(new XkbLights(connection));
    std::array<xcb_intern_atom_cookie_t, 3> cookies{};
    // All three InternAtom requests go out before any reply is read. A single failed reply drops
    // the whole object.
    for (std::size_t i = 0; i < cookies.size(); ++i)
        cookies[i] = xcb_intern_atom(
            connection, 0, static_cast<std::uint16_t>(std::strlen(kIndicatorNames[i])), kIndicatorNames[i]);
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const XcbPtr<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(connection, cookies[i], nullptr));
        if (atom == nullptr)
            return nullptr;
        lights->m_names[i] = atom->atom;
    }
    return lights;
}

void XkbLights::readIndicators() {
    // The keymap may change while the player runs: each light is looked up by its name every time, all
    // three in one round trip.
    std::array<xcb_xkb_get_named_indicator_cookie_t, 3> cookies{};
    for (std::size_t i = 0; i < cookies.size(); ++i)
        cookies[i] =
            xcb_xkb_get_named_indicator(m_connection, XCB_XKB_ID_USE_CORE_KBD,
                                        XCB_XKB_LED_CLASS_DFLT_XI_CLASS, XCB_XKB_ID_DFLT_XI_ID, m_names[i]);
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        const XcbPtr<xcb_xkb_get_named_indicator_reply_t> r(
            xcb_xkb_get_named_indicator_reply(m_connection, cookies[i], nullptr));
        Indicator& ind = m_indicators[i];
        // Reset first, so a light that a new keymap removed reads as not found and off.
        ind = {};
        if (r == nullptr || r->found == 0)
            continue;
        ind.found = true;
        ind.on = r->on != 0;
        // Only lights following locked or effective modifier state get lockMods. One tied to base
        // or latched state, or to none, keeps 0 and falls back to the named-indicator path.
        const bool followsLocks =
            (r->map_whichMods & (XCB_XKB_IM_MODS_WHICH_USE_LOCKED | XCB_XKB_IM_MODS_WHICH_USE_EFFECTIVE)) !=
            0;
        ind.lockMods = followsLocks ? r->map_mods : 0;
        ind.explicitAllowed = (r->map_flags & XCB_XKB_IM_FLAG_NO_EXPLICIT) == 0;
    }
}

LockLights XkbLights::lights() {
    readIndicators();
    return {m_indicators[IndexOf(LockKey::Num)].on, m_indicators[IndexOf(LockKey::Caps)].on,
            m_indicators[IndexOf(LockKey::Scroll)].on};
}

void XkbLights::setLight(LockKey key, bool on) {
    // A light already found is switched from its cached map, even if the keymap changed since the
    // last read.
    if (!m_indicators[IndexOf(key)].found)
        readIndicators();
    const Indicator& ind = m_indicators[IndexOf(key)];
    if (!ind.found)
        return;
    xcb_void_cookie_t cookie{};
    if (ind.lockMods != 0)
        cookie = xcb_xkb_latch_lock_state_checked(m_connection, XCB_XKB_ID_USE_CORE_KBD, ind.lockMods,
                                                  on ? ind.lockMods : 0, 0, 0, 0, 0, 0);
    else if (ind.explicitAllowed)
        cookie = xcb_xkb_set_named_indicator_checked(
            m_connection, XCB_XKB_ID_USE_CORE_KBD, XCB_XKB_LED_CLASS_DFLT_XI_CLASS, XCB_XKB_ID_DFLT_XI_ID,
            m_names[IndexOf(key)], 1, on ? 1 : 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    else
        return; // this keymap lets nobody switch that light
    // Checked, so that a refusal is not reported to the toolkit as an error of its own.
    const XcbPtr<xcb_generic_error_t> error(xcb_request_check(m_connection, cookie));
}

} // namespace tarnel
