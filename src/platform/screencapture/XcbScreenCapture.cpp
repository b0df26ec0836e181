#include "platform/screencapture/XcbScreenCapture.h"

#include "support/logging/Log.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace velmora::platform {

struct XcbScreenCapture::Connection {
    xcb_connection_t* xcb = nullptr;
    xcb_window_t root = 0;
    quint8 rootDepth = 0;
    quint16 width = 0;
    quint16 height = 0;
    quint8 bitsPerPixel = 0;
    bool rgbMasks = false;  // a true-colour visual with red, green, blue in 0xff0000, 0xff00, 0xff

    ~Connection()
    {
        if (xcb)
            xcb_disconnect(xcb);
    }
};

XcbScreenCapture::XcbScreenCapture() = default;
XcbScreenCapture::~XcbScreenCapture() = default;

QImage XcbScreenCapture::captureDesktop() const
{
    std::lock_guard lock(m_mutex);
    if (m_connection && xcb_connection_has_error(m_connection->xcb))
        m_connection.reset();
    if (!m_connection) {
        auto connection = std::make_unique<Connection>();
        int screenNumber = 0;
        connection->xcb = xcb_connect(nullptr, &screenNumber);
        if (xcb_connection_has_error(connection->xcb))
            return {};
        const xcb_setup_t* setup = xcb_get_setup(connection->xcb);
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem)
            return {};
        const xcb_screen_t* screen = screens.data;
        connection->root = screen->root;
        connection->rootDepth = screen->root_depth;
        connection->width = screen->width_in_pixels;
        connection->height = screen->height_in_pixels;
        for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
            if (f.data->depth == screen->root_depth)
                connection->bitsPerPixel = f.data->bits_per_pixel;
        }
        for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
            for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id == screen->root_visual)
                    connection->rgbMasks = v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00
                                           && v.data->blue_mask == 0xff;
            }
        }
        // As 32-bit words in our byte order these pixels are what QImage calls RGB32.
        const bool ourByteOrder = (setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST)
                                  == (Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
        if (connection->bitsPerPixel != 32 || !connection->rgbMasks || connection->rootDepth < 24 || !ourByteOrder) {
            VLOG_WARN(QStringLiteral("screen capture: root window of depth %1 is not 32-bit RGB")
                          .arg(connection->rootDepth));
            return {};
        }
        m_connection = std::move(connection);
    }

    const Connection& c = *m_connection;
    xcb_generic_error_t* error = nullptr;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        c.xcb, xcb_get_image(c.xcb, XCB_IMAGE_FORMAT_Z_PIXMAP, c.root, 0, 0, c.width, c.height, ~0u), &error);
    if (!reply) {
        std::free(error);
        return {};
    }
    const int bytes = xcb_get_image_data_length(reply);
    const int bytesPerLine = int(c.width) * 4;
    if (bytes < bytesPerLine * int(c.height)) {
        std::free(reply);
        return {};
    }
    // The pad byte of each pixel is undefined on the wire; the picture is opaque.
    auto* pixels = reinterpret_cast<quint32*>(xcb_get_image_data(reply));
    const qsizetype count = qsizetype(c.width) * c.height;
    for (qsizetype i = 0; i < count; ++i)
        pixels[i] |= 0xff000000u;
    return QImage(reinterpret_cast<uchar*>(pixels), c.width, c.height, bytesPerLine, QImage::Format_RGB32,
                  [](void* data) { std::free(data); }, reply);
}

}  // namespace velmora::platform
