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

bool ImageFormatOf(const std::filesystem::path& file, ImageFormat& out) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".png") out = ImageFormat::Png;
    else if (ext == ".jpg" || ext == ".jpeg") out = ImageFormat::Jpeg;
    else return false;
    return true;
}

bool EncodeImage(const RgbaImage& image, ImageFormat format, std::vector<uint8_t>& out, int jpegQuality) {
    out.clear();
    if (image.Empty() || image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) return false;
    auto append = [](void* context, void* data, int size) {
        auto* bytes = static_cast<std::vector<uint8_t>*>(context);
        const auto* p = static_cast<const uint8_t*>(data);
        bytes->insert(bytes->end(), p, p + size);
    };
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
    if (!EncodeImage(image, format, bytes)) {
        error = file.string() + ": nothing to encode";
        return false;
    }
    std::ofstream outFile(file, std::ios::binary | std::ios::trunc);
    outFile.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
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
    if (!loaded) {
        error = what + ": " + IMG_GetError();
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = what + ": " + SDL_GetError();
        return false;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    out.pixels.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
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
    SDL_RWclose(rw);
    return TakeSurface(surface, file.string(), out, error);
}

// ---------------------------------------------------------------- the offscreen screen

struct OffscreenScreen::Impl {
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::string error;

    Impl(int w, int h) {
        surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), std::max(h, 1), 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface) sdl = SDL_CreateSoftwareRenderer(surface);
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
OffscreenScreen::~OffscreenScreen() = default;
bool OffscreenScreen::Ok() const { return impl_->renderer != nullptr; }
const std::string& OffscreenScreen::Error() const { return impl_->error; }
int OffscreenScreen::Width() const { return impl_->surface ? impl_->surface->w : 0; }
int OffscreenScreen::Height() const { return impl_->surface ? impl_->surface->h : 0; }
Renderer& OffscreenScreen::GetRenderer() { return *impl_->renderer; }

bool OffscreenScreen::Render(const Engine& engine, RgbaImage& out) {
    if (!Ok()) return false;
    impl_->renderer->Draw(engine);
    return impl_->renderer->ReadPixels(out);
}

bool CaptureScreen(Engine& engine, RgbaImage& out, std::string& error) {
    // Kept between captures: a script that takes many screenshots rasterises its art once.
    static std::unique_ptr<OffscreenScreen> screen;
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
    if (!ImageFormatOf(file, format)) {
        error = file.string() + ": the picture's name must end in .png, .jpg or .jpeg";
        return false;
    }
    RgbaImage image;
    if (!CaptureScreen(engine, image, error)) return false;
    return WriteImageFile(image, file, error);
}

// ---------------------------------------------------------------- reading a download

namespace {

uint32_t BigEndian32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

bool SizeWithin(const PictureFacts& facts, int maxSide, std::string& error) {
    if (facts.width <= 0 || facts.height <= 0 || facts.width > maxSide || facts.height > maxSide) {
        error = "the picture is " + std::to_string(facts.width) + " x " + std::to_string(facts.height) + " pixels, more than " +
                std::to_string(maxSide) + " x " + std::to_string(maxSide);
        return false;
    }
    return true;
}

// The bytes a PNG's pixel data inflates to when it holds what its header promises: a filter byte
// and the packed samples of every row, for each of the seven passes when interlaced.
uint64_t PngRawBytes(uint32_t width, uint32_t height, int bitsPerPixel, bool interlaced) {
    auto rows = [&](uint64_t w, uint64_t h) { return w == 0 || h == 0 ? 0 : h * (1 + (w * static_cast<uint64_t>(bitsPerPixel) + 7) / 8); };
    if (!interlaced) return rows(width, height);
    static constexpr int kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static constexpr int kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    uint64_t total = 0;
    for (int p = 0; p < 7; ++p) {
        const uint64_t w = width > static_cast<uint32_t>(kStart[p][0]) ? (width - kStart[p][0] + kStep[p][0] - 1) / kStep[p][0] : 0;
        const uint64_t h = height > static_cast<uint32_t>(kStart[p][1]) ? (height - kStart[p][1] + kStep[p][1] - 1) / kStep[p][1] : 0;
        total += rows(w, h);
    }
    return total;
}

bool ReadPngFacts(const uint8_t* data, size_t size, PictureFacts& facts, std::string& error) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0 || BigEndian32(data + 8) != 13) {
        error = "not a PNG or JPEG picture (a PNG without its header)";
        return false;
    }
    const uint8_t* ihdr = data + 16;
    facts.format = ImageFormat::Png;
    facts.width = static_cast<int>(std::min<uint32_t>(BigEndian32(ihdr), INT32_MAX));
    facts.height = static_cast<int>(std::min<uint32_t>(BigEndian32(ihdr + 4), INT32_MAX));
    const int depth = ihdr[8];
    int channels = 0;
    switch (ihdr[9]) {
        case 0: channels = 1; break;
        case 2: channels = 3; break;
        case 3: channels = 1; break;
        case 4: channels = 2; break;
        case 6: channels = 4; break;
        default: break;
    }
    if (channels == 0 || (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)) {
        error = "the PNG's header names no known kind of pixel";
        return false;
    }
    facts.rawBytes = PngRawBytes(BigEndian32(ihdr), BigEndian32(ihdr + 4), channels * depth, ihdr[12] != 0);
    return true;
}

// Every IDAT chunk's data, in order, as one zlib stream.
bool PngPixelData(const uint8_t* data, size_t size, std::string& idat, std::string& error) {
    for (size_t at = 8; at + 12 <= size;) {
        const uint32_t length = BigEndian32(data + at);
        if (length > size - at - 12) {
            error = "the PNG is cut short";
            return false;
        }
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0) idat.append(reinterpret_cast<const char*>(data + at + 8), length);
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;
        at += 12 + static_cast<size_t>(length);
    }
    if (idat.empty()) {
        error = "the PNG has no pixel data";
        return false;
    }
    return true;
}

bool ReadJpegFacts(const uint8_t* data, size_t size, PictureFacts& facts, std::string& error) {
    facts.format = ImageFormat::Jpeg;
    size_t at = 2;
    auto cutShort = [&] {
        error = "the JPEG is cut short";
        return false;
    };
    while (at + 1 < size) {
        if (data[at] != 0xff) {
            error = "the JPEG has bytes between its segments";
            return false;
        }
        const uint8_t marker = data[at + 1];
        at += 2;
        if (marker == 0xff) {  // fill byte
            --at;
            continue;
        }
        if (marker == 0xd9) break;                                  // end of image
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length
        if (at + 2 > size) return cutShort();
        const size_t length = BigEndian16(data + at);
        if (length < 2 || at + length > size) return cutShort();
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame && length >= 8) {
            facts.height = BigEndian16(data + at + 3);
            facts.width = BigEndian16(data + at + 5);
            facts.progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
            facts.sawFrame = true;
        }
        at += length;
        if (marker != 0xda) continue;
        // A scan: its entropy-coded bytes run to the next marker that is not a stuffed zero or a
        // restart.
        if (++facts.scans > kMaxJpegScans) return true;  // enough to refuse it
        while (at + 1 < size && !(data[at] == 0xff && data[at + 1] != 0x00 && !(data[at + 1] >= 0xd0 && data[at + 1] <= 0xd7))) ++at;
    }
    if (!facts.sawFrame) {
        error = "the JPEG has no frame header";
        return false;
    }
    return true;
}

}  // namespace

bool ReadPictureFacts(const std::string& bytes, PictureFacts& facts, std::string& error) {
    facts = PictureFacts{};
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    if (bytes.size() >= 8 && data[0] == 0x89 && data[1] == 'P') return ReadPngFacts(data, bytes.size(), facts, error);
    if (bytes.size() >= 4 && data[0] == 0xff && data[1] == 0xd8) return ReadJpegFacts(data, bytes.size(), facts, error);
    error = "not a PNG or JPEG picture";
    return false;
}

bool DecodeImage(const std::string& bytes, int maxSide, RgbaImage& out, std::string& error) {
    out = RgbaImage{};
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        error = "not a picture (no bytes)";
        return false;
    }
    // What the picture says of itself, read before anything is decompressed: its size, and the
    // work its data may ask for.
    PictureFacts facts;
    if (!ReadPictureFacts(bytes, facts, error) || !SizeWithin(facts, maxSide, error)) return false;
    const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
    const int length = static_cast<int>(bytes.size());
    if (facts.format == ImageFormat::Jpeg && facts.scans > kMaxJpegScans) {
        error = "the JPEG has more than " + std::to_string(kMaxJpegScans) + " scans";
        return false;
    }
    if (facts.format == ImageFormat::Png) {
        // The pixel data may inflate to what the header promises and no further: stb would grow
        // its buffer for as long as the stream goes on (2 MB of zlib can inflate to 2 GB).
        std::string idat;
        if (!PngPixelData(data, bytes.size(), idat, error)) return false;
        std::vector<char> raw(static_cast<size_t>(facts.rawBytes));
        const int inflated = stbi_zlib_decode_buffer(raw.data(), static_cast<int>(raw.size()), idat.data(), static_cast<int>(idat.size()));
        if (inflated < 0) {
            const std::string why = stbi_failure_reason() ? stbi_failure_reason() : "";
            error = why == "output buffer limit"
                        ? "the PNG's pixel data inflates past the " + std::to_string(facts.rawBytes) + " bytes its header promises"
                        : "the PNG's pixel data does not inflate (" + why + ")";
            return false;
        }
    }
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(data, length, &w, &h, &channels, 4);
    if (!pixels) {
        error = std::string("the picture does not decode (") + stbi_failure_reason() + ")";
        return false;
    }
    if (w != facts.width || h != facts.height) {  // the headers we read and stb's disagree: trust neither
        stbi_image_free(pixels);
        error = "the picture's headers disagree about its size";
        return false;
    }
    out.width = w;
    out.height = h;
    out.pixels.assign(pixels, pixels + static_cast<size_t>(w) * h * 4);
    stbi_image_free(pixels);
    return true;
}

}  // namespace cs
