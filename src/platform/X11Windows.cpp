// The X11 side of the platform layer: walking the top-level windows,
// handing a copied part to the host editor, raising windows and reading
// the key state. Everything goes through Qt's own xcb connection; without
// an X server (offscreen) these report false or do nothing.
#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <chrono>
#include <vector>

#include "base/TextUtil.h"
#include "platform/KeyMap.h"
#include "platform/Platform.h"

namespace tarv::platform {

namespace {

constexpr const char* kHostClass = "TarvMainClass_1";
constexpr const char* kViewerTitle = "TarvLibView";
constexpr uint32_t kPasteCommand = 322;
// Owner chains and frame nesting are short in practice; the bounds only
// keep a hostile or broken property from holding the walk.
constexpr int kMaxOwnerSteps = 64;
constexpr int kMaxFrameDepth = 4;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

xcb_connection_t* connection() {
    if (!qGuiApp)
        return nullptr;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_generic_error_t* e = nullptr;
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), &e));
    std::free(e);
    return r ? r->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The bytes of a property (up to 64 KiB), or nothing when it is absent or
// the window is gone.
std::optional<std::string> property(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop,
                                    xcb_atom_t type = XCB_ATOM_ANY) {
    if (prop == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_generic_error_t* e = nullptr;
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, type, 0, 16384), &e));
    std::free(e);
    if (!r || r->type == XCB_ATOM_NONE)
        return std::nullopt;
    const int len = xcb_get_property_value_length(r.get());
    const char* v = static_cast<const char*>(xcb_get_property_value(r.get()));
    return std::string(v, v + (len > 0 ? len : 0));
}

std::optional<xcb_window_t> windowProperty(xcb_connection_t* c, xcb_window_t w, xcb_atom_t prop) {
    if (prop == XCB_ATOM_NONE)
        return std::nullopt;
    xcb_generic_error_t* e = nullptr;
    Reply<xcb_get_property_reply_t> r(
        xcb_get_property_reply(c, xcb_get_property(c, 0, w, prop, XCB_ATOM_WINDOW, 0, 1), &e));
    std::free(e);
    if (!r || r->format != 32 || xcb_get_property_value_length(r.get()) < 4)
        return std::nullopt;
    xcb_window_t v;
    std::memcpy(&v, xcb_get_property_value(r.get()), sizeof v);
    return v;
}

bool windowExists(xcb_connection_t* c, xcb_window_t w) {
    xcb_generic_error_t* e = nullptr;
    Reply<xcb_get_window_attributes_reply_t> r(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), &e));
    std::free(e);
    return r != nullptr;
}

// Children in the order EnumWindows gives: topmost first.
std::vector<xcb_window_t> childrenTopFirst(xcb_connection_t* c, xcb_window_t w, xcb_window_t* root = nullptr) {
    xcb_generic_error_t* e = nullptr;
    Reply<xcb_query_tree_reply_t> r(xcb_query_tree_reply(c, xcb_query_tree(c, w), &e));
    std::free(e);
    std::vector<xcb_window_t> out;
    if (!r)
        return out;
    if (root)
        *root = r->root;
    const xcb_window_t* kids = xcb_query_tree_children(r.get());
    for (int i = xcb_query_tree_children_length(r.get()) - 1; i >= 0; --i)
        out.push_back(kids[i]);
    return out;
}

std::vector<xcb_window_t> roots(xcb_connection_t* c) {
    std::vector<xcb_window_t> out;
    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(c)); it.rem; xcb_screen_next(&it))
        out.push_back(it.data->root);
    return out;
}

// Under a reparenting window manager the root's children are frames; the
// application's window is the one inside carrying WM_STATE.
xcb_window_t clientWindow(xcb_connection_t* c, xcb_window_t top, xcb_atom_t wmState) {
    if (wmState == XCB_ATOM_NONE || property(c, top, wmState))
        return top;
    std::vector<xcb_window_t> level{top};
    for (int depth = 0; depth < kMaxFrameDepth && !level.empty(); ++depth) {
        std::vector<xcb_window_t> next;
        for (xcb_window_t w : level)
            for (xcb_window_t k : childrenTopFirst(c, w)) {
                if (property(c, k, wmState))
                    return k;
                next.push_back(k);
            }
        level.swap(next);
    }
    return top;
}

// A window the user can see or has minimised. Toolkits keep unmapped helper
// windows (Qt titles them with the application's name), which must not be
// taken for the main window.
bool isShown(xcb_connection_t* c, xcb_window_t w, xcb_atom_t wmState) {
    xcb_generic_error_t* e = nullptr;
    Reply<xcb_get_window_attributes_reply_t> a(
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), &e));
    std::free(e);
    if (!a)
        return false;
    if (a->map_state == XCB_MAP_STATE_VIEWABLE)
        return true;
    const auto state = property(c, w, wmState);
    constexpr uint32_t kIconicState = 3;
    uint32_t value = 0;
    if (!state || state->size() < sizeof value)
        return false;
    std::memcpy(&value, state->data(), sizeof value);
    return value == kIconicState;
}

// Climbs WM_TRANSIENT_FOR, the owner chain, to its top; stops at a cycle
// or at an owner that no longer exists.
xcb_window_t topOwner(xcb_connection_t* c, xcb_window_t w) {
    std::vector<xcb_window_t> seen{w};
    for (int step = 0; step < kMaxOwnerSteps; ++step) {
        auto owner = windowProperty(c, w, XCB_ATOM_WM_TRANSIENT_FOR);
        if (!owner || *owner == XCB_WINDOW_NONE)
            break;
        bool cycle = false;
        for (xcb_window_t s : seen)
            cycle = cycle || s == *owner;
        if (cycle || !windowExists(c, *owner))
            break;
        seen.push_back(*owner);
        w = *owner;
    }
    return w;
}

// The class string of WM_CLASS ("instance\0class\0").
std::string wmClass(xcb_connection_t* c, xcb_window_t w) {
    auto v = property(c, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!v)
        return {};
    const std::size_t nul = v->find('\0');
    if (nul == std::string::npos)
        return {};
    std::string cls = v->substr(nul + 1);
    const std::size_t end = cls.find('\0');
    return end == std::string::npos ? cls : cls.substr(0, end);
}

std::string title(xcb_connection_t* c, xcb_window_t w) {
    auto v = property(c, w, atom(c, "_NET_WM_NAME"), atom(c, "UTF8_STRING"));
    if (!v)
        v = property(c, w, XCB_ATOM_WM_NAME);
    return v ? *v : std::string();
}

template <typename Match>
std::optional<xcb_window_t> findTopOwner(xcb_connection_t* c, Match match) {
    const xcb_atom_t wmState = atom(c, "WM_STATE");
    for (xcb_window_t root : roots(c))
        for (xcb_window_t top : childrenTopFirst(c, root)) {
            const xcb_window_t client = clientWindow(c, top, wmState);
            if (!isShown(c, client, wmState))
                continue;
            const xcb_window_t owner = topOwner(c, client);
            if (match(owner))
                return owner;
        }
    return std::nullopt;
}

xcb_window_t rootOf(xcb_connection_t* c, xcb_window_t w) {
    xcb_window_t root = XCB_WINDOW_NONE;
    childrenTopFirst(c, w, &root);
    if (root == XCB_WINDOW_NONE) {
        auto all = roots(c);
        if (!all.empty())
            root = all.front();
    }
    return root;
}

bool windowManagerPresent(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t check = atom(c, "_NET_SUPPORTING_WM_CHECK");
    auto child = windowProperty(c, root, check);
    if (!child || *child == XCB_WINDOW_NONE)
        return false;
    auto self = windowProperty(c, *child, check);
    return self && *self == *child;
}

void checked(xcb_connection_t* c, xcb_void_cookie_t cookie) {
    // The window may vanish at any moment; its errors are expected and must
    // not reach Qt's error log.
    std::free(xcb_request_check(c, cookie));
}

void sendClientMessage(xcb_connection_t* c, xcb_window_t destination, xcb_window_t window, xcb_atom_t type,
                       uint32_t mask, const uint32_t (&data)[5]) {
    xcb_client_message_event_t ev;
    std::memset(&ev, 0, sizeof ev);
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = window;
    ev.type = type;
    for (int i = 0; i < 5; ++i)
        ev.data.data32[i] = data[i];
    // xcb_send_event copies 32 bytes; the event struct is exactly that size.
    checked(c, xcb_send_event_checked(c, 0, destination, mask, reinterpret_cast<const char*>(&ev)));
}

// Restores, raises and activates a top-level window of any client.
void bringToFront(xcb_connection_t* c, xcb_window_t w) {
    const xcb_window_t root = rootOf(c, w);
    checked(c, xcb_map_window_checked(c, w));
    const uint32_t above[] = {XCB_STACK_MODE_ABOVE};
    checked(c, xcb_configure_window_checked(c, w, XCB_CONFIG_WINDOW_STACK_MODE, above));
    if (windowManagerPresent(c, root)) {
        // Source indication 2 (pager): the request comes from the user's
        // intent, so the manager does not treat it as focus stealing.
        const uint32_t data[5] = {2, XCB_CURRENT_TIME, 0, 0, 0};
        sendClientMessage(c, root, w, atom(c, "_NET_ACTIVE_WINDOW"),
                          XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, data);
    } else {
        checked(c, xcb_set_input_focus_checked(c, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME));
    }
    xcb_flush(c);
}

}  // namespace

bool hasX11() { return connection() != nullptr; }

bool handOffToHost() {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    auto host = findTopOwner(c, [c](xcb_window_t w) { return wmClass(c, w) == kHostClass; });
    if (!host)
        return false;
    bringToFront(c, *host);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const uint32_t data[5] = {kPasteCommand, 0, 0, 0, 0};
    sendClientMessage(c, *host, *host, XCB_ATOM_WM_COMMAND, XCB_EVENT_MASK_NO_EVENT, data);
    xcb_flush(c);
    return true;
}

bool wineWindowPresent() {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    auto wine = findTopOwner(c, [c](xcb_window_t w) {
        const std::string cls = wmClass(c, w);
        return cls.size() > 4 && equalNoCase(std::string_view(cls).substr(cls.size() - 4), ".exe");
    });
    return wine.has_value();
}

bool activateRunningInstance() {
    xcb_connection_t* c = connection();
    if (!c)
        return false;
    // The title is "TarvLibView", or "FILE - TarvLibView" with a library listed.
    auto viewer = findTopOwner(c, [c](xcb_window_t w) {
        const std::string t = title(c, w);
        const std::string suffix = std::string(" - ") + kViewerTitle;
        return t == kViewerTitle ||
               (t.size() > suffix.size() && t.compare(t.size() - suffix.size(), suffix.size(), suffix) == 0);
    });
    if (!viewer)
        return false;
    bringToFront(c, *viewer);
    return true;
}

bool isKeyDown(int vk) {
    const uint32_t keysym = keysymForVirtualKey(vk);
    xcb_connection_t* c = connection();
    if (!c || keysym == 0)
        return false;
    // The mapping is read each time: tools such as xdotool may rebind key
    // codes while the program runs.
    const xcb_setup_t* setup = xcb_get_setup(c);
    const int first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_generic_error_t* e = nullptr;
    Reply<xcb_get_keyboard_mapping_reply_t> map(xcb_get_keyboard_mapping_reply(
        c, xcb_get_keyboard_mapping(c, setup->min_keycode, static_cast<uint8_t>(count)), &e));
    std::free(e);
    e = nullptr;
    Reply<xcb_query_keymap_reply_t> keys(xcb_query_keymap_reply(c, xcb_query_keymap(c), &e));
    std::free(e);
    if (!map || !keys)
        return false;
    const auto codes = keycodesForKeysym(keysym, first, map->keysyms_per_keycode,
                                         xcb_get_keyboard_mapping_keysyms(map.get()),
                                         static_cast<std::size_t>(xcb_get_keyboard_mapping_keysyms_length(map.get())));
    return anyKeyDown(keys->keys, codes);
}

void minimiseWindow(QWidget* window) {
    if (window)
        window->showMinimized();
}

void restoreAndRaise(QWidget* window) {
    if (!window)
        return;
    window->showNormal();
    window->raise();
    window->activateWindow();
    // Qt activates with the time of the last event it saw; after another
    // program took the focus later the server would ignore that, so ask
    // again with the current time.
    xcb_connection_t* c = connection();
    if (c && window->internalWinId())
        bringToFront(c, static_cast<xcb_window_t>(window->internalWinId()));
}

bool isForeground(QWidget* window) {
    if (!window)
        return false;
    xcb_connection_t* c = connection();
    if (!c)
        return window->isActiveWindow();
    const auto id = static_cast<xcb_window_t>(window->internalWinId());
    if (id == XCB_WINDOW_NONE)
        return false;
    const xcb_window_t root = rootOf(c, id);
    if (windowManagerPresent(c, root)) {
        auto active = windowProperty(c, root, atom(c, "_NET_ACTIVE_WINDOW"));
        return active && *active == id;
    }
    xcb_generic_error_t* e = nullptr;
    Reply<xcb_get_input_focus_reply_t> f(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), &e));
    std::free(e);
    if (!f)
        return false;
    // The focus may rest on a child window; climb to the top level.
    xcb_window_t w = f->focus;
    for (int depth = 0; depth < kMaxOwnerSteps && w != XCB_WINDOW_NONE && w != root; ++depth) {
        if (w == id)
            return true;
        e = nullptr;
        Reply<xcb_query_tree_reply_t> t(xcb_query_tree_reply(c, xcb_query_tree(c, w), &e));
        std::free(e);
        if (!t)
            return false;
        w = t->parent;
    }
    return false;
}

}  // namespace tarv::platform
