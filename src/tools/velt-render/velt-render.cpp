// Loads a DICOM file as the image control does and writes what the control shows as a PNG picture.
//
// Usage: velt-render <image> <out.png> [--zoom N] [--window C W]
//   --zoom N      per cent (1 to 3200), 100 by default; the control is sized to the zoomed image (at most
//                 8192 screen pixels a side, showing its top-left part beyond).
//   --window C W  window centre and width in modality units, in place of the file's first window.
// Exit code 0 when the picture is written; 1 with the control's message on stderr when the image cannot be shown;
// 2 for a wrong command line or a picture that cannot be written.
//
// At 100 % the control shows every pixel of the first frame through its window: this program decodes the frame
// as the control does and maps each value through the control's grey levels, with DCMTK and libpng only and the
// converters' small dictionary, so that it starts as fast as a command-line converter (loading and relocating Qt
// took longer than the whole picture).
// Every other zoom, an image larger than the control, and any command line this program does not take as it is,
// go to the module velt-render-view.so beside it, which draws through the control's own drawing model: Qt is
// loaded only then.
#include "viewer/frame/FirstFrame.h"
#include "viewer/frame/GreyLevel.h"
#include "viewer/frame/SmallDictionary.h"

#include <dcmtk/oflog/oflog.h>

#include <dlfcn.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

// The largest control side the drawing model renders for this tool (velt-render-view's bound).
constexpr int kMaxSide = 8192;
// Values whose range is wider than this are mapped one by one rather than through a table (as the control does).
constexpr int64_t kMaxTableSize = int64_t(1) << 20;
// zlib's level for the picture: about the size other tools write, a fraction of the time of the default level.
constexpr int kPngLevel = 2;

struct Request {
    const char *image = nullptr;
    const char *output = nullptr;
    std::optional<std::pair<double, double>> window;
};

// A whole number written with digits only, and its value (at most nine digits).
bool PlainWholeNumber(const char *text, int *value)
{
    const size_t length = std::strlen(text);
    if (length == 0 || length > 9 || std::strspn(text, "0123456789") != length)
        return false;
    *value = std::atoi(text);
    return true;
}

// A finite decimal number written plainly: optional sign, digits with an optional fraction, optional exponent.
bool PlainNumber(const char *text, double *value)
{
    const char *p = text;
    if (*p == '+' || *p == '-')
        ++p;
    const size_t whole = std::strspn(p, "0123456789");
    p += whole;
    size_t fraction = 0;
    if (*p == '.') {
        fraction = std::strspn(p + 1, "0123456789");
        p += 1 + fraction;
    }
    if (whole + fraction == 0)
        return false;
    if (*p == 'e' || *p == 'E') {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        const size_t exponent = std::strspn(p, "0123456789");
        if (exponent == 0)
            return false;
        p += exponent;
    }
    if (*p != '\0')
        return false;
    errno = 0;
    *value = std::strtod(text, nullptr);
    return errno == 0 && std::isfinite(*value);
}

// Reads a command line asking for the picture at 100 %, written plainly; false for anything else (another zoom, a
// mistake), which the drawing model's program takes and judges.
bool ReadPlainRequest(int argc, char **argv, Request *request)
{
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const char *argument = argv[i];
        if (std::strcmp(argument, "--zoom") == 0) {
            int zoom = 0;
            if (i + 1 >= argc || !PlainWholeNumber(argv[++i], &zoom) || zoom != 100)
                return false;
        } else if (std::strcmp(argument, "--window") == 0) {
            double centre = 0, width = 0;
            if (i + 2 >= argc || !PlainNumber(argv[i + 1], &centre) || !PlainNumber(argv[i + 2], &width) || width < 1)
                return false;
            i += 2;
            request->window = std::make_pair(centre, width);
        } else if (std::strncmp(argument, "--", 2) == 0) {
            return false;
        } else {
            ++positional;
            (positional == 1 ? request->image : request->output) = argument;
        }
    }
    return positional == 2;
}

// Loads velt-render-view beside this program (the drawing model, with Qt) and hands it the command line.
int RunDrawingModel(int argc, char **argv)
{
    std::string module = "velt-render-view.so";
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
        const std::string path(self, static_cast<size_t>(length));
        module = path.substr(0, path.rfind('/') + 1) + module;
    }
    void *handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    using Entry = int (*)(int, char **);
    const auto entry = handle ? reinterpret_cast<Entry>(dlsym(handle, "VeltRenderView")) : nullptr;
    if (!entry) {
        std::fprintf(stderr, "velt-render: cannot load %s: %s\n", module.c_str(), dlerror());
        return 2;
    }
    return entry(argc, argv);
}

// The picture the control shows at 100 %: one grey byte a pixel, or R, G, B bytes for a colour image.
struct Picture {
    int width = 0;
    int height = 0;
    int channels = 1;
    std::vector<uint8_t> pixels;
};

// Every value through the control's grey levels under the window: clamped into the frame's range, then mapped by a
// table over that range, or one by one when the range is too wide for a table.
template <typename T>
void MapValues(const T *values, size_t count, size_t stride, const FirstFrame &frame, double centre, double width,
               bool inverted, uint8_t *out)
{
    const int64_t low = frame.MinValue, high = frame.MaxValue;
    if (high - low + 1 > kMaxTableSize) {
        for (size_t i = 0; i < count; ++i)
            out[i * stride] = GreyLevel::Shown(std::clamp<int64_t>(static_cast<int64_t>(values[i]), low, high), centre,
                                               width, inverted);
        return;
    }
    std::vector<uint8_t> table(static_cast<size_t>(high - low + 1));
    for (size_t i = 0; i < table.size(); ++i)
        table[i] = GreyLevel::Shown(low + static_cast<int64_t>(i), centre, width, inverted);
    for (size_t i = 0; i < count; ++i)
        out[i * stride] = table[static_cast<size_t>(std::clamp<int64_t>(static_cast<int64_t>(values[i]), low, high) - low)];
}

Picture Render(const FirstFrame &frame, const std::optional<std::pair<double, double>> &window)
{
    Picture picture;
    picture.width = frame.Width;
    picture.height = frame.Height;
    picture.channels = frame.Colour ? 3 : 1;
    const size_t count = static_cast<size_t>(frame.Width) * static_cast<size_t>(frame.Height);
    picture.pixels.resize(count * static_cast<size_t>(picture.channels));
    const double centre = window ? window->first : frame.WindowCentre;
    const double width = window ? window->second : frame.WindowWidth;
    if (frame.Colour) {
        for (size_t plane = 0; plane < 3; ++plane)
            MapValues(frame.Rgb.data() + plane * count, count, 3, frame, centre, width, false, picture.pixels.data() + plane);
    } else {
        WithGreyValues(frame.Values, frame.Representation, [&](const auto *values) {
            MapValues(values, count, 1, frame, centre, width, frame.Monochrome1, picture.pixels.data());
        });
    }
    return picture;
}

// libpng reports its errors through a long jump back to the writer.
struct PngError {
    std::jmp_buf back;
    char message[200] = {};
};

void OnPngError(png_structp png, png_const_charp message)
{
    auto *error = static_cast<PngError *>(png_get_error_ptr(png));
    std::snprintf(error->message, sizeof error->message, "%s", message);
    std::longjmp(error->back, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// Encodes the picture into an open file; false with libpng's message. Holds only plain data, so the long jump of
// an error leaves nothing behind.
bool Encode(const Picture &picture, std::FILE *out, char *message, size_t size)
{
    PngError error;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
    if (!png) {
        std::snprintf(message, size, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(error.back)) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        std::snprintf(message, size, "%s", info ? error.message : "out of memory");
        return false;
    }
    png_init_io(png, out);
    png_set_compression_level(png, kPngLevel);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 picture.channels == 1 ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const size_t stride = static_cast<size_t>(picture.width) * static_cast<size_t>(picture.channels);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, picture.pixels.data() + static_cast<size_t>(y) * stride);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

int CannotWrite(const char *output, const char *reason)
{
    std::fprintf(stderr, "velt-render: cannot write %s: %s\n", output, reason);
    return 2;
}

} // namespace

int main(int argc, char **argv)
{
    Request request;
    if (!ReadPlainRequest(argc, argv, &request))
        return RunDrawingModel(argc, argv);

    // Rendering reads only the groups of the small dictionary (the control's full one is parsed at the console's
    // start, not for each picture).
    SmallDictionary::Use();
    OFLog::configure(OFLogger::ERROR_LOG_LEVEL); // the decoder's warnings on odd files are not the control's message
    FirstFrame frame;
    const std::string error = LoadFirstFrame(request.image, &frame);
    if (!error.empty()) {
        std::fprintf(stderr, "Image illisible : %s\n", error.c_str());
        return 1;
    }
    if (frame.Width > kMaxSide || frame.Height > kMaxSide) // the control shows only a part of it
        return RunDrawingModel(argc, argv);

    Picture picture;
    try {
        picture = Render(frame, request.window);
    } catch (const std::bad_alloc &) {
        return CannotWrite(request.output, "out of memory");
    }
    std::FILE *out = std::fopen(request.output, "wb");
    if (!out) {
        const std::string reason = std::string("Cannot open device for writing: ") + std::strerror(errno);
        return CannotWrite(request.output, reason.c_str());
    }
    char message[200] = {};
    bool written = Encode(picture, out, message, sizeof message);
    if (std::fclose(out) != 0 && written) {
        std::snprintf(message, sizeof message, "%s", std::strerror(errno));
        written = false;
    }
    return written ? 0 : CannotWrite(request.output, message);
}
