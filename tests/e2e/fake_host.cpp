// A stand-in for the host editor in the end-to-end tests: one top-level
// window of class "TarvMainClass_1" that logs every ClientMessage it gets,
// with the window it was sent to and whether the main window was on top and
// focused at that moment. Above the main window it keeps an owned dialog
// (WM_TRANSIENT_FOR the main window) and two windows that name each other
// as owner, so the viewer has to climb the owner chain and must not loop.
//   fake_host LOGFILE
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

template <typename T>
struct Freed {
    T* p;
    explicit Freed(T* r) : p(r) {}
    ~Freed() { std::free(p); }
    Freed(const Freed&) = delete;
    Freed& operator=(const Freed&) = delete;
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

std::string atomName(xcb_connection_t* c, xcb_atom_t a) {
    Freed<xcb_get_atom_name_reply_t> r(xcb_get_atom_name_reply(c, xcb_get_atom_name(c, a), nullptr));
    if (!r)
        return "?";
    return std::string(xcb_get_atom_name_name(r.p), static_cast<std::size_t>(xcb_get_atom_name_name_length(r.p)));
}

// The topmost viewable child of the root.
xcb_window_t topWindow(xcb_connection_t* c, xcb_window_t root) {
    Freed<xcb_query_tree_reply_t> t(xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr));
    if (!t)
        return XCB_WINDOW_NONE;
    const xcb_window_t* kids = xcb_query_tree_children(t.p);
    for (int i = xcb_query_tree_children_length(t.p) - 1; i >= 0; --i) {
        Freed<xcb_get_window_attributes_reply_t> a(
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr));
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
            return kids[i];
    }
    return XCB_WINDOW_NONE;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fake_host LOGFILE\n");
        return 2;
    }
    FILE* log = std::fopen(argv[1], "a");
    if (!log)
        return 1;
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "fake_host: no X display\n");
        return 1;
    }
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    xcb_screen_t* screen = it.data;

    const xcb_window_t win = xcb_generate_id(c);
    const uint32_t values[] = {screen->white_pixel,
                               XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_FOCUS_CHANGE};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, win, screen->root, 1250, 950, 300, 200, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    static const char wmClass[] = "fakehost\0TarvMainClass_1";  // both strings with their NULs
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                        wmClass);
    static const char title[] = "fakehost";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof title - 1, title);
    xcb_map_window(c, win);

    auto extraWindow = [&](int16_t x, int16_t y, uint16_t size) {
        const xcb_window_t w = xcb_generate_id(c);
        xcb_create_window(c, XCB_COPY_FROM_PARENT, w, screen->root, x, y, size, size, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        return w;
    };
    auto setOwner = [&](xcb_window_t w, xcb_window_t owner) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 32, 1, &owner);
    };
    const xcb_window_t dialog = extraWindow(1300, 1000, 60);
    setOwner(dialog, win);
    // Toolkits give every window of a program the same class; the paste
    // command still belongs to the top owner.
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, dialog, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, sizeof wmClass,
                        wmClass);
    const xcb_window_t loopA = extraWindow(1580, 1180, 10);
    const xcb_window_t loopB = extraWindow(1560, 1180, 10);
    setOwner(loopA, loopB);
    setOwner(loopB, loopA);
    for (xcb_window_t w : {dialog, loopA, loopB})
        xcb_map_window(c, w);
    xcb_flush(c);
    std::fprintf(log, "ready %u\n", win);
    std::fflush(log);

    while (xcb_generic_event_t* ev = xcb_wait_for_event(c)) {
        if ((ev->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
            auto* m = reinterpret_cast<xcb_client_message_event_t*>(ev);
            Freed<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            const bool focused = f && f->focus == win;
            const char* to = m->window == win ? "main" : m->window == dialog ? "dialog" : "other";
            std::fprintf(log, "%s %u %d %d to=%s top=%d focus=%d\n", atomName(c, m->type).c_str(),
                         static_cast<unsigned>(m->format), static_cast<int>(m->data.data32[0]),
                         static_cast<int>(m->data.data32[1]), to, topWindow(c, screen->root) == win ? 1 : 0,
                         focused ? 1 : 0);
            std::fflush(log);
        }
        std::free(ev);
    }
    xcb_disconnect(c);
    std::fclose(log);
    return 0;
}
