// Looks at the X server for the end-to-end tests.
//   e2e_probe top               the topmost viewable top-level window (decimal id)
//   e2e_probe grab WID OUT.png  saves the window's contents as a picture
//   e2e_probe count PNG X Y W H RRGGBB
//                               the pixels of that colour in the box
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

xcb_window_t topWindow(xcb_connection_t* c) {
    xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_tree_reply_t* t = xcb_query_tree_reply(c, xcb_query_tree(c, root), nullptr);
    xcb_window_t top = XCB_WINDOW_NONE;
    if (!t)
        return top;
    const xcb_window_t* kids = xcb_query_tree_children(t);
    for (int i = xcb_query_tree_children_length(t) - 1; i >= 0 && top == XCB_WINDOW_NONE; --i) {
        xcb_get_window_attributes_reply_t* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, kids[i]), nullptr);
        if (a && a->map_state == XCB_MAP_STATE_VIEWABLE)
            top = kids[i];
        std::free(a);
    }
    std::free(t);
    return top;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2)
        return 2;
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11)
        return 1;
    if (std::strcmp(argv[1], "top") == 0) {
        std::printf("%u\n", topWindow(x11->connection()));
        return 0;
    }
    if (std::strcmp(argv[1], "grab") == 0 && argc == 4) {
        const QPixmap shot = app.primaryScreen()->grabWindow(std::strtoul(argv[2], nullptr, 10));
        return !shot.isNull() && shot.save(QString::fromLocal8Bit(argv[3]), "PNG") ? 0 : 1;
    }
    if (std::strcmp(argv[1], "count") == 0 && argc == 8) {
        // Pixels of colour RRGGBB in the box X Y W H of a picture file.
        const QImage image(QString::fromLocal8Bit(argv[2]));
        const int x0 = std::atoi(argv[3]), y0 = std::atoi(argv[4]), w = std::atoi(argv[5]), h = std::atoi(argv[6]);
        const QRgb colour = std::strtoul(argv[7], nullptr, 16) & 0xFFFFFF;
        int n = 0;
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                n += image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) == colour;
        std::printf("%d\n", n);
        return image.isNull() ? 1 : 0;
    }
    return 2;
}
