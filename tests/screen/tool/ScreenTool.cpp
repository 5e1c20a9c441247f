// The screen tests' look at the X server: its pixels read with GetImage, and images compared.
//   screen-tool grab <out.png> [x y width height]      the root window (or a part of it) into a PNG
//   screen-tool compare <actual.png> <expected.png> <max differing pixels> [diff.png]
//                                                        pixels that differ by more than 48 in a
//                                                        channel are counted; sizes must match
//   screen-tool pixel <image.png> <x> <y>               prints the pixel as #rrggbb
//   screen-tool count <image.png> <#rrggbb> <tolerance>  prints how many pixels are near a colour
//   screen-tool cover <x> <y> <width> <height> <steps>   a dark window of another program slides
//                                                        across that area, right by its width in
//                                                        the given steps (20 ms each), and closes
// Exits 0 on success, 1 when a comparison fails, 2 on a usage or X error.
#include <QColor>
#include <QImage>
#include <QString>

#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

int Grab(int argc, char** argv)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "screen-tool: no X server\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const xcb_screen_t* screen = screens.data;
    int x = 0, y = 0, width = screen->width_in_pixels, height = screen->height_in_pixels;
    if (argc >= 7) {
        x = std::atoi(argv[3]);
        y = std::atoi(argv[4]);
        width = std::atoi(argv[5]);
        height = std::atoi(argv[6]);
    }
    if (screen->root_depth != 24 || width <= 0 || height <= 0) {
        std::fprintf(stderr, "screen-tool: needs a 24-bit screen and a non-empty area\n");
        xcb_disconnect(connection);
        return 2;
    }
    xcb_generic_error_t* error = nullptr;
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(connection,
                            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, static_cast<int16_t>(x),
                                          static_cast<int16_t>(y), static_cast<uint16_t>(width),
                                          static_cast<uint16_t>(height), ~0u),
                            &error),
        &std::free);
    if (!reply) {
        std::fprintf(stderr, "screen-tool: GetImage failed (error %d)\n", error ? error->error_code : -1);
        std::free(error);
        xcb_disconnect(connection);
        return 2;
    }
    // A 24-bit ZPixmap on Xvfb is 32 bits a pixel, rows without padding, BGRX in memory.
    const int length = xcb_get_image_data_length(reply.get());
    if (length < width * height * 4) {
        std::fprintf(stderr, "screen-tool: unexpected image layout\n");
        xcb_disconnect(connection);
        return 2;
    }
    QImage image(xcb_get_image_data(reply.get()), width, height, qsizetype{width} * 4, QImage::Format_RGB32);
    const bool saved = image.copy().save(QString::fromLocal8Bit(argv[2]), "PNG");
    xcb_disconnect(connection);
    if (!saved) {
        std::fprintf(stderr, "screen-tool: cannot write %s\n", argv[2]);
        return 2;
    }
    return 0;
}

// Waits until the server has done every request sent so far.
void Sync(xcb_connection_t* connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

int Cover(char** argv)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (xcb_connection_has_error(connection))
        return 2;
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber; ++i)
        xcb_screen_next(&screens);
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), width = std::atoi(argv[4]), height = std::atoi(argv[5]);
    const int steps = std::max(1, std::atoi(argv[6]));
    // Override-redirect: placed where asked with or without a window manager.
    const xcb_window_t window = xcb_generate_id(connection);
    const std::uint32_t values[] = {0x202020, 1};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screens.data->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(width), static_cast<uint16_t>(height), 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT,
                      values);
    xcb_map_window(connection, window);
    Sync(connection);
    for (int step = 0; step <= steps; ++step) {
        const std::uint32_t position[] = {static_cast<std::uint32_t>(x + width * step / steps),
                                          static_cast<std::uint32_t>(y)};
        xcb_configure_window(connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, position);
        Sync(connection);
        usleep(20000);
    }
    xcb_destroy_window(connection, window);
    Sync(connection);
    xcb_disconnect(connection);
    return 0;
}

bool Near(QRgb a, QRgb b, int tolerance)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

QImage Load(const char* path)
{
    QImage image(QString::fromLocal8Bit(path));
    if (image.isNull())
        std::fprintf(stderr, "screen-tool: cannot read %s\n", path);
    return image.convertToFormat(QImage::Format_RGB32);
}

int Compare(int argc, char** argv)
{
    const QImage actual = Load(argv[2]);
    const QImage expected = Load(argv[3]);
    const long allowed = std::atol(argv[4]);
    if (actual.isNull() || expected.isNull())
        return 2;
    if (actual.size() != expected.size()) {
        std::printf("sizes differ: %dx%d on the screen, %dx%d expected\n", actual.width(), actual.height(),
                    expected.width(), expected.height());
        return 1;
    }
    QImage diff(actual.size(), QImage::Format_RGB32);
    long differing = 0;
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QRgb a = actual.pixel(x, y);
            const bool same = Near(a, expected.pixel(x, y), 48);
            differing += same ? 0 : 1;
            diff.setPixel(x, y,
                          same ? qRgb(qGray(a) / 2 + 128, qGray(a) / 2 + 128, qGray(a) / 2 + 128) : qRgb(255, 0, 0));
        }
    }
    std::printf("%ld of %lld pixels differ (at most %ld allowed)\n", differing,
                static_cast<long long>(actual.width()) * actual.height(), allowed);
    if (argc >= 6)
        diff.save(QString::fromLocal8Bit(argv[5]), "PNG");
    return differing <= allowed ? 0 : 1;
}

int Pixel(char** argv)
{
    const QImage image = Load(argv[2]);
    const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
    if (image.isNull() || !image.valid(x, y))
        return 2;
    std::printf("%s\n", qPrintable(QColor(image.pixel(x, y)).name()));
    return 0;
}

int Count(char** argv)
{
    const QImage image = Load(argv[2]);
    const QColor colour(QString::fromLatin1(argv[3]));
    if (image.isNull() || !colour.isValid())
        return 2;
    const int tolerance = std::atoi(argv[4]);
    long count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += Near(image.pixel(x, y), colour.rgb(), tolerance) ? 1 : 0;
    std::printf("%ld\n", count);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const char* command = argc > 1 ? argv[1] : "";
    if (std::strcmp(command, "grab") == 0 && (argc == 3 || argc == 7))
        return Grab(argc, argv);
    if (std::strcmp(command, "compare") == 0 && argc >= 5)
        return Compare(argc, argv);
    if (std::strcmp(command, "pixel") == 0 && argc == 5)
        return Pixel(argv);
    if (std::strcmp(command, "cover") == 0 && argc == 7)
        return Cover(argv);
    if (std::strcmp(command, "count") == 0 && argc == 5)
        return Count(argv);
    std::fprintf(stderr, "usage: screen-tool grab|compare|pixel|count ...\n");
    return 2;
}
