// Reads the whole screen of $DISPLAY at a steady pace and prints, per reading, the time (ms since
// the epoch) and the share of black pixels: an exam window that goes black shows as a share near 1.
// With a file named, it also appends to it each reading's picture, every eighth pixel of every
// eighth row as RGB bytes, so that what the screen showed can be compared afterwards (when the
// exam page first showed on it). Runs for the given seconds or until stopped. A process of its own,
// so a stalled client cannot hold the readings back.
//   velmora-window-watch [SECONDS [INTERVAL_MS [PICTURES_FILE]]]     (600, 100)
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace {

long long nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

constexpr int kPictureStep = 8;

}  // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 600;
    const int interval = argc > 2 ? std::max(10, std::atoi(argv[2])) : 100;
    std::unique_ptr<FILE, decltype(&std::fclose)> pictures(argc > 3 ? std::fopen(argv[3], "wb") : nullptr, &std::fclose);
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "window watch: no X display\n");
        return 1;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    if (pictures)
        std::printf("picture %d %d\n", (width + kPictureStep - 1) / kPictureStep, (height + kPictureStep - 1) / kPictureStep);
    std::vector<uint8_t> picture;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    auto next = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        const long long taken = nowMs();
        const xcb_get_image_cookie_t cookie =
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, 0, 0, width, height, ~0u);
        const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
            xcb_get_image_reply(connection, cookie, nullptr), &std::free);
        if (image && image->depth >= 24) {
            const uint8_t* pixels = xcb_get_image_data(image.get());
            const int length = xcb_get_image_data_length(image.get());
            long sampled = 0;
            long black = 0;
            // Every fourth pixel of every fourth row is plenty for a share.
            const int stride = length / height;
            for (int y = 0; y < height; y += 4) {
                for (int x = 0; x < width; x += 4) {
                    const uint8_t* p = pixels + y * stride + x * 4;
                    ++sampled;
                    if (p[0] < 16 && p[1] < 16 && p[2] < 16)
                        ++black;
                }
            }
            if (pictures) {
                picture.clear();
                for (int y = 0; y < height; y += kPictureStep) {
                    for (int x = 0; x < width; x += kPictureStep) {
                        const uint8_t* p = pixels + y * stride + x * 4;
                        picture.insert(picture.end(), {p[2], p[1], p[0]});
                    }
                }
                std::fwrite(picture.data(), 1, picture.size(), pictures.get());
                std::fflush(pictures.get());
            }
            std::printf("%lld %.3f\n", taken, sampled ? double(black) / sampled : 0.0);
            std::fflush(stdout);
        }
        next += std::chrono::milliseconds(interval);
        std::this_thread::sleep_until(next);
    }
    xcb_disconnect(connection);
    return 0;
}
