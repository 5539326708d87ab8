// Screen capture and picture files; see Capture.h. The one place stb_image_write is compiled.
#include "platform/render/Capture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#define STBI_ONLY_PNG
#define STBI_ONLY_JPEG
#define STBI_NO_STDIO
#include <stb/stb_image.h>
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

#include "platform/engine/Engine.h"

namespace cs {

// Only the last extension counts, so "a.tar.PNG" gives ".png", and a name with no extension gives
// an empty string and false. On false `out` keeps the caller's value.
bool ImageFormatOf(const std::filesystem::path& file, ImageFormat& out) {
    std::string ext = file.extension().string();
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") out = ImageFormat::Png;
    else if (ext == ".jpg" || ext == ".jpeg") out = ImageFormat::Jpeg;
    else return false;
    return true;
}

bool EncodeImage(const RgbaImage& image, ImageFormat format, std::vector<uint8_t>& out, int jpegQuality) {
    out.clear();
    // The encoders read width * height * 4 bytes, so a shorter buffer is refused here. The cast
    // makes the whole product size_t arithmetic rather than int.
    if (image.Empty() || image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) return false;
    // stb hands over the encoded data in one or more chunks, so each call must append. It takes a
    // plain function pointer, which rules out a capture: the vector travels through `context`
    // instead.
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        const auto* p = static_cast<const uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size);
    };
    // The PNG writer needs the bytes per row, width * 4 because rows are stored without gaps. The
    // JPEG quality is brought into 1 to 100, so 0 becomes 1 and 250 becomes 100.
    const int ok = format == ImageFormat::Png
                       ? stbi_write_png_to_func(append, &out, image.width, image.height, 4, image.pixels.data(), image.width * 4)
                       : stbi_write_jpg_to_func(append, &out, image.width, image.height, 4, image.pixels.data(),
                                                std::clamp(jpegQuality, 1, 100));
    return ok != 0 && !out.empty();
}

bool EncodeRgbPng(const RgbaImage& image, std::vector<uint8_t>& out) {
    out.clear();
    if (image.Empty() || image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * image.height * 3);
    // i steps over four-byte source pixels and j over three-byte target pixels: the third pixel is
    // read from bytes 8 to 10 and written to bytes 6 to 8. Byte 11, its alpha, is skipped.
    for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
        rgb[j] = image.pixels[i];
        rgb[j + 1] = image.pixels[i + 1];
        rgb[j + 2] = image.pixels[i + 2];
    }
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        const auto* p = static_cast<const uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size);
    };
    return stbi_write_png_to_func(append, &out, image.width, image.height, 3, rgb.data(), image.width * 3) != 0 && !out.empty();
}

bool WriteImageFile(const RgbaImage& image, const std::filesystem::path& file, std::string& error) {
    ImageFormat format = ImageFormat::Png;
    if (!ImageFormatOf(file, format)) {
        error = file.string() + ": the picture's name must end in .png, .jpg or .jpeg";
        return false;
    }
    std::vector<uint8_t> bytes;
    // Encoding finishes in memory before the file is opened, since opening truncates: a picture
    // that cannot be encoded leaves an existing file as it was.
    if (!EncodeImage(image, format, bytes)) {
        error = file.string() + ": nothing to encode";
        return false;
    }
    std::ofstream outFile(file, std::ios::binary | std::ios::trunc);
    outFile.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the test after it also catches a late write
    // error, such as a full disk, as well as a failed open.
    outFile.close();
    if (!outFile) {
        error = file.string() + ": cannot write the file";
        return false;
    }
    return true;
}

namespace {
// Copies any surface into an RGBA picture and frees it; the error names `what`.
bool TakeSurface(SDL_Surface* loaded, const std::string& what, RgbaImage& out, std::string& error) {
    // Callers pass the loader's result straight in, so a failed load arrives as null and is
    // reported here with SDL_image's message.
    if (!loaded) {
        error = what + ": " + IMG_GetError();
        return false;
    }
    // The conversion makes a separate surface, so the loaded one can be freed at once, whether or
    // not it worked. RGBA32 means the byte order R, G, B, A on any machine.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = what + ": " + SDL_GetError();
        return false;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    out.pixels.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    // Copied row by row because a surface's pitch, its bytes per row, may include padding, while
    // the picture's rows follow each other at w * 4 bytes.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y) * rgba->w * 4], static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    SDL_FreeSurface(rgba);
    return true;
}
}  // namespace

bool ReadImageFile(const std::filesystem::path& file, RgbaImage& out, std::string& error) {
    return TakeSurface(IMG_Load(file.string().c_str()), file.string(), out, error);
}

bool RasteriseSvgFile(const std::filesystem::path& file, int width, int height, RgbaImage& out, std::string& error) {
    if (width < 1 || height < 1) {
        error = file.string() + ": cannot rasterise at " + std::to_string(width) + "x" + std::to_string(height);
        return false;
    }
    SDL_RWops* rw = SDL_RWFromFile(file.string().c_str(), "rb");
    if (!rw) {
        error = file.string() + ": " + SDL_GetError();
        return false;
    }
    SDL_Surface* surface = IMG_LoadSizedSVG_RW(rw, width, height);
    // The SVG loader leaves the stream open, so it is closed here before the result is looked at,
    // on success and failure alike.
    SDL_RWclose(rw);
    return TakeSurface(surface, file.string(), out, error);
}

// ---------------------------------------------------------------- the offscreen screen

struct OffscreenScreen::Impl {
    // The pixel memory that `sdl` draws into; it has to outlive that renderer.
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    // Set only when the surface and the SDL renderer both exist, which is what Ok() tests.
    std::unique_ptr<Renderer> renderer;
    std::string error;

    Impl(int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), std::max(h, 1), 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface) sdl = SDL_CreateSoftwareRenderer(surface);
        // One test covers both failures: without a surface no renderer is attempted and `sdl`
        // stays null.
        if (!sdl) {
            error = std::string("cannot make a software renderer: ") + SDL_GetError();
            return;
        }
        renderer = std::make_unique<Renderer>(sdl);
    }
    ~Impl() {
        renderer.reset();  // its textures go before their renderer
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }
};

OffscreenScreen::OffscreenScreen(int width, int height) : impl_(std::make_unique<Impl>(width, height)) {}
// Defaulted here and not in the header, because unique_ptr can only delete Impl where its
// definition is visible.
OffscreenScreen::~OffscreenScreen() = default;
bool OffscreenScreen::Ok() const { return impl_->renderer != nullptr; }
const std::string& OffscreenScreen::Error() const { return impl_->error; }
int OffscreenScreen::Width() const { return impl_->surface ? impl_->surface->w : 0; }
int OffscreenScreen::Height() const { return impl_->surface ? impl_->surface->h : 0; }
// Valid only while Ok() is true; otherwise there is no renderer to refer to.
Renderer& OffscreenScreen::GetRenderer() { return *impl_->renderer; }

bool OffscreenScreen::Render(const Engine& engine, RgbaImage& out) {
    if (!Ok()) return false;
    impl_->renderer->Draw(engine);
    return impl_->renderer->ReadPixels(out);
}

bool CaptureScreen(Engine& engine, RgbaImage& out, std::string& error) {
    // Kept between captures: a script that takes many screenshots rasterises its art once.
    static std::unique_ptr<OffscreenScreen> screen;
    // A change of the engine's screen size replaces the kept screen, and with it the renderer and
    // its textures.
    if (!screen || screen->Width() != engine.ScreenWidth() || screen->Height() != engine.ScreenHeight())
        screen = std::make_unique<OffscreenScreen>(engine.ScreenWidth(), engine.ScreenHeight());
    if (!screen->Ok()) {
        error = screen->Error();
        return false;
    }
    if (!screen->Render(engine, out)) {
        error = std::string("cannot read the drawn frame: ") + SDL_GetError();
        return false;
    }
    return true;
}

bool CaptureScreenshot(Engine& engine, const std::filesystem::path& file, std::string& error) {
    ImageFormat format = ImageFormat::Png;
    // WriteImageFile checks the name again, but testing it first means a wrong extension costs no
    // drawing.
    if (!ImageFormatOf(file, format)) {
        error = file.string() + ": the picture's name must end in .png, .jpg or .jpeg";
        return false;
    }
    RgbaImage image;
    if (!CaptureScreen(engine, image, error)) return false;
    return WriteImageFile(image, file, error);
}

bool DecodeImage(const std::string& bytes, int maxSide, RgbaImage& out, std::string& error) {
    // Cleared first, so every failure below leaves an empty picture, not the previous one.
    out = RgbaImage{};
    // stb takes the length as an int, so anything longer than INT32_MAX cannot be passed on.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        error = "not a picture (no bytes)";
        return false;
    }
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &w, &h, &channels)) {
        error = std::string("not a PNG or JPEG picture (") + stbi_failure_reason() + ")";
        return false;
    }
    // Each side is compared on its own: with maxSide 1000, 1000 x 1000 passes and 1001 x 10 does
    // not. The decoded pixels then take at most maxSide * maxSide * 4 bytes.
    if (w <= 0 || h <= 0 || w > maxSide || h > maxSide) {
        error = "the picture is " + std::to_string(w) + " x " + std::to_string(h) + " pixels, more than " + std::to_string(maxSide) +
                " x " + std::to_string(maxSide);
        return false;
    }
    // The final 4 asks for RGBA whatever the file holds; `channels` reports the file's own count
    // and does not describe this buffer.
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    if (!pixels) {
        error = std::string("the picture does not decode (") + stbi_failure_reason() + ")";
        return false;
    }
    out.width = w;
    out.height = h;
    out.pixels.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

}  // namespace cs
