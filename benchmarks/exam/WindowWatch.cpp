// Reads the whole screen of $DISPLAY every 100 ms and prints, per reading, the time (ms since the
// epoch) and the share of black pixels: an exam window that goes black shows as a share near 1.
// Runs for the given seconds (default 600) or until stopped. A process of its own, so a stalled
// client cannot hold the readings back.
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

namespace {

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "window watch: no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto next = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        const long long taken = nowMs();
        const xcb_get_image_cookie_t cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0,
                                                            screen->width_in_pixels, screen->height_in_pixels, ~0u);
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(connection, cookie, nullptr), &std::free);
        if (image && image->depth >= 24) {
            const uint8_t* pixels = xcb_get_image_data(image.get());
            const int length = xcb_get_image_data_length(image.get());
            long sampled = 0;
            long black = 0;
            // Every fourth pixel of every fourth row is plenty for a share.
            const int stride = length / screen->height_in_pixels;
            for (int y = 0; y < screen->height_in_pixels; y += 4) {
                for (int x = 0; x < screen->width_in_pixels; x += 4) {
                    const uint8_t* p = pixels + y * stride + x * 4;
                    ++sampled;
                    if (p[0] < 16 && p[1] < 16 && p[2] < 16)
                        ++black;
                }
            }
            std::printf("%lld %.3f\n", taken, sampled ? double(black) / sampled : 0.0);
            std::fflush(stdout);
        }
        next += std::chrono::milliseconds(100);
        std::this_thread::sleep_until(next);
    }
    xcb_disconnect(connection);
    return 0;
}
