// Screen capture and picture files; see Capture.h.
#include "platform/render/Capture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>

#include "platform/engine/Engine.h"

namespace cs {

// Moves pictures between RGBA memory, encoded bytes, files and the drawn frame. Saving runs from a
// capture through EncodePixels, which writes into a growing vector, to a file whose extension
// picks the format. Loading ends in TakeSurface, which turns what SDL_image decoded into tightly
// packed RGBA. A download takes a longer path through DecodeImage: its headers are read first,
// then its size, scan count and inflated length are checked, and only then does a decoder run. The
// PNG and JPEG codec calls share one lock, while captures reuse one offscreen software renderer.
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

namespace {

// SDL_image sets its PNG and JPEG codecs up at their first use, and marks them set up at every
// use, in state of its own that nothing guards: every PNG and JPEG call goes through this lock,
// so the decoder's thread and the main thread (a shared picture) never meet in there.
std::mutex& CodecLock() {
    // A local static is built at the first call, and C++ makes that construction itself
    // thread-safe.
    static std::mutex lock;
    return lock;
}

// An SDL_RWops that writes into a byte vector, growing it.
struct VectorSink {
    std::vector<uint8_t>* bytes = nullptr;
    // The write position is kept apart from the vector's size, so an encoder can seek back and
    // overwrite bytes it has already written.
    size_t at = 0;
};

// The stream keeps a pointer to the sink, so the sink and its vector must outlive it. Returns null
// when SDL cannot allocate; otherwise the caller must close the stream to free it.
SDL_RWops* VectorWriter(VectorSink& sink) {
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) return nullptr;
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->hidden.unknown.data1 = &sink;
    rw->size = [](SDL_RWops* ctx) -> Sint64 { return static_cast<Sint64>(static_cast<VectorSink*>(ctx->hidden.unknown.data1)->bytes->size()); };
    rw->seek = [](SDL_RWops* ctx, Sint64 offset, int whence) -> Sint64 {
        auto* sink = static_cast<VectorSink*>(ctx->hidden.unknown.data1);
        // The offset counts from the start, the current position or the end: with 100 bytes held,
        // an offset of -4 from the end lands on 96. Landing past the end is allowed, and the next
        // write then fills the gap with zeros through resize.
        const Sint64 base = whence == RW_SEEK_SET ? 0 : whence == RW_SEEK_CUR ? static_cast<Sint64>(sink->at) : static_cast<Sint64>(sink->bytes->size());
        if (base + offset < 0) return SDL_SetError("seek before the start");
        sink->at = static_cast<size_t>(base + offset);
        return static_cast<Sint64>(sink->at);
    };
    rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
    rw->write = [](SDL_RWops* ctx, const void* data, size_t size, size_t count) -> size_t {
        auto* sink = static_cast<VectorSink*>(ctx->hidden.unknown.data1);
        const size_t n = size * count;
        // Grows only by what passes the end: 4 bytes written at 10 into a 12-byte vector make it
        // 14 long, while the same write at 0 leaves it at 12.
        if (sink->bytes->size() < sink->at + n) sink->bytes->resize(sink->at + n);
        std::memcpy(sink->bytes->data() + sink->at, data, n);
        sink->at += n;
        // SDL counts whole objects here, not bytes, so a complete write answers with count.
        return count;
    };
    // Frees the stream alone; the encoded bytes stay in the caller's vector.
    rw->close = [](SDL_RWops* ctx) -> int {
        SDL_FreeRW(ctx);
        return 0;
    };
    return rw;
}

// Encodes `pixels` (RGBA32 or RGB24 rows, tightly packed) as PNG or JPEG with SDL_image, that is
// with the system's libpng and libjpeg.
bool EncodePixels(const uint8_t* pixels, int width, int height, Uint32 pixelFormat, ImageFormat format, int jpegQuality,
                  std::vector<uint8_t>& out) {
    out.clear();
    const int bytesPerPixel = SDL_BYTESPERPIXEL(pixelFormat);
    // The surface borrows the pixels instead of copying them, so they must stay alive until it is
    // freed. The cast is needed because SDL takes a non-const pointer; encoding only reads them. A
    // row is width * 4 bytes for RGBA32 and width * 3 for RGB24, with no padding.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint8_t*>(pixels), width, height, bytesPerPixel * 8,
                                                              width * bytesPerPixel, pixelFormat);
    if (!surface) return false;
    VectorSink sink{&out};
    SDL_RWops* rw = VectorWriter(sink);
    // Starts as a failure, so a stream that could not be made ends in the same clean-up as a
    // failed encode.
    int result = -1;
    if (rw) {
        std::lock_guard lock(CodecLock());
        // The 0 tells SDL_image not to close the stream, which is closed below on both outcomes.
        result = format == ImageFormat::Png ? IMG_SavePNG_RW(surface, rw, 0) : IMG_SaveJPG_RW(surface, rw, 0, jpegQuality);
    }
    if (rw) SDL_RWclose(rw);
    SDL_FreeSurface(surface);
    // A failed encode may already have written part of a picture; the caller must not get those
    // bytes.
    if (result != 0) out.clear();
    return !out.empty();
}

}  // namespace

bool EncodeImage(const RgbaImage& image, ImageFormat format, std::vector<uint8_t>& out, int jpegQuality) {
    out.clear();
    // The encoder reads width * height * 4 bytes straight from the vector, so a shorter one has to
    // be refused here. The cast comes first so that the product is computed in size_t rather than
    // int.
    if (image.Empty() || image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) return false;
    return EncodePixels(image.pixels.data(), image.width, image.height, SDL_PIXELFORMAT_RGBA32, format, std::clamp(jpegQuality, 1, 100),
                        out);
}

// Writes a PNG without an alpha channel: the alpha bytes are dropped, not blended, so a
// transparent pixel shows whatever colour it stored.
bool EncodeRgbPng(const RgbaImage& image, std::vector<uint8_t>& out) {
    out.clear();
    if (image.Empty() || image.pixels.size() < static_cast<size_t>(image.width) * image.height * 4) return false;
    std::vector<uint8_t> rgb(static_cast<size_t>(image.width) * image.height * 3);
    // i steps over four source bytes while j steps over three: the third pixel goes from bytes 8
    // to 10 into bytes 6 to 8.
    for (size_t i = 0, j = 0; j < rgb.size(); i += 4, j += 3) {
        rgb[j] = image.pixels[i];
        rgb[j + 1] = image.pixels[i + 1];
        rgb[j + 2] = image.pixels[i + 2];
    }
    return EncodePixels(rgb.data(), image.width, image.height, SDL_PIXELFORMAT_RGB24, ImageFormat::Png, 0, out);
}

// Encodes completely before opening the file, so a bad name or a failed encode leaves an existing
// file as it was. A failure while writing does not, since opening truncates it.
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
    // Closing flushes what is still buffered, so a late failure such as a full disk shows in the
    // stream's state tested next.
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
    // Null is accepted, so callers can pass a loader's result straight in and get its error
    // reported here.
    if (!loaded) {
        error = what + ": " + IMG_GetError();
        return false;
    }
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    // The conversion made a new surface or failed; either way the loaded one is finished with, and
    // the caller must not touch it again.
    SDL_FreeSurface(loaded);
    if (!rgba) {
        error = what + ": " + SDL_GetError();
        return false;
    }
    out.width = rgba->w;
    out.height = rgba->h;
    out.pixels.resize(static_cast<size_t>(rgba->w) * rgba->h * 4);
    // Copied row by row because a surface's pitch may be larger than w * 4, while the output has
    // no padding.
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(&out.pixels[static_cast<size_t>(y) * rgba->w * 4], static_cast<const uint8_t*>(rgba->pixels) + y * rgba->pitch,
                    static_cast<size_t>(rgba->w) * 4);
    SDL_FreeSurface(rgba);
    return true;
}
}  // namespace

bool ReadImageFile(const std::filesystem::path& file, RgbaImage& out, std::string& error) {
    SDL_Surface* loaded = nullptr;
    {
        // Held for the load alone; the conversion in TakeSurface uses no codec and runs outside
        // the lock.
        std::lock_guard lock(CodecLock());
        loaded = IMG_Load(file.string().c_str());
    }
    return TakeSurface(loaded, file.string(), out, error);
}

bool RasteriseSvgFile(const std::filesystem::path& file, int width, int height, RgbaImage& out, std::string& error) {
    // Both sides must be at least 1, as SDL_image would otherwise take a zero as a request to
    // choose that side itself.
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
    // The SVG loader leaves its source open, so it is closed here whether or not a surface came
    // back.
    SDL_RWclose(rw);
    return TakeSurface(surface, file.string(), out, error);
}

// ---------------------------------------------------------------- the offscreen screen

struct OffscreenScreen::Impl {
    // The three depend on each other in this order: the SDL renderer draws into the surface, and
    // the Renderer draws through the SDL renderer. The destructor takes them down in reverse.
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::string error;

    Impl(int w, int h) {
        // Sizes below 1 are raised to 1, so Width and Height may report more than was asked for.
        surface = SDL_CreateRGBSurfaceWithFormat(0, std::max(w, 1), std::max(h, 1), 32, SDL_PIXELFORMAT_ARGB8888);
        if (surface) sdl = SDL_CreateSoftwareRenderer(surface);
        // Also catches a failed surface, because sdl is then still null. The Renderer stays null
        // too, which is what Ok tests.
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
// A failed surface counts as 0 wide, so CaptureScreen sees a size mismatch and tries to build a
// new screen at its next call.
int OffscreenScreen::Width() const { return impl_->surface ? impl_->surface->w : 0; }
int OffscreenScreen::Height() const { return impl_->surface ? impl_->surface->h : 0; }
// Call it only when Ok returns true; otherwise there is no Renderer to dereference.
Renderer& OffscreenScreen::GetRenderer() { return *impl_->renderer; }

// Draws the whole frame and then reads it back, so the picture shows the engine's state at this
// call.
bool OffscreenScreen::Render(const Engine& engine, RgbaImage& out) {
    if (!Ok()) return false;
    impl_->renderer->Draw(engine);
    return impl_->renderer->ReadPixels(out);
}

bool CaptureScreen(Engine& engine, RgbaImage& out, std::string& error) {
    // Kept between captures: a script that takes many screenshots rasterises its art once.
    static std::unique_ptr<OffscreenScreen> screen;
    // A change of screen size replaces the screen, and what its Renderer had cached goes with it.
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
    // Tested before drawing, so an unusable name costs no frame. The format found here is not
    // passed on; WriteImageFile works it out again from the name.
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

// Each byte is widened before its shift, so a top byte of 0x80 or more does not overflow a signed
// int. The bytes 00 00 01 00 give 256.
uint32_t BigEndian32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }
uint16_t BigEndian16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

bool SizeWithin(const PictureFacts& facts, int maxSide, std::string& error) {
    // Both limits are inclusive: sides from 1 to maxSide pass.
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
    // Bits are rounded up to whole bytes per row: 10 pixels of 1 bit take 2 bytes, 3 with the
    // filter byte. An empty pass has no rows and so no filter bytes.
    auto rows = [&](uint64_t w, uint64_t h) { return w == 0 || h == 0 ? 0 : h * (1 + (w * static_cast<uint64_t>(bitsPerPixel) + 7) / 8); };
    if (!interlaced) return rows(width, height);
    // PNG's Adam7 interlacing: for each pass, the x and y of its first pixel, then its x and y
    // steps.
    static constexpr int kStart[7][2] = {{0, 0}, {4, 0}, {0, 4}, {2, 0}, {0, 2}, {1, 0}, {0, 1}};
    static constexpr int kStep[7][2] = {{8, 8}, {8, 8}, {4, 8}, {4, 4}, {2, 4}, {2, 2}, {1, 2}};
    uint64_t total = 0;
    for (int p = 0; p < 7; ++p) {
        // Rounds up the number of columns the pass touches. In the second pass, which starts at 4
        // with step 8, a width of 5 gives (5 - 4 + 7) / 8 = 1. A width of 4 gives 0 through the
        // comparison, which also keeps the unsigned subtraction from wrapping.
        const uint64_t w = width > static_cast<uint32_t>(kStart[p][0]) ? (width - kStart[p][0] + kStep[p][0] - 1) / kStep[p][0] : 0;
        const uint64_t h = height > static_cast<uint32_t>(kStart[p][1]) ? (height - kStart[p][1] + kStep[p][1] - 1) / kStep[p][1] : 0;
        total += rows(w, h);
    }
    return total;
}

bool ReadPngFacts(const uint8_t* data, size_t size, PictureFacts& facts, std::string& error) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // The signature takes 8 bytes and the IHDR chunk 25: length, type, 13 bytes of data and a
    // checksum. The size is tested first, so the later comparisons stay inside the buffer.
    if (size < 8 + 25 || std::memcmp(data, kSignature, 8) != 0 || std::memcmp(data + 12, "IHDR", 4) != 0 || BigEndian32(data + 8) != 13) {
        error = "not a PNG or JPEG picture (a PNG without its header)";
        return false;
    }
    const uint8_t* ihdr = data + 16;
    facts.format = ImageFormat::Png;
    // Capped at INT32_MAX so that a huge unsigned side cannot turn negative as an int.
    facts.width = static_cast<int>(std::min<uint32_t>(BigEndian32(ihdr), INT32_MAX));
    facts.height = static_cast<int>(std::min<uint32_t>(BigEndian32(ihdr + 4), INT32_MAX));
    const int depth = ihdr[8];
    int channels = 0;
    // Samples per pixel for each PNG colour type: grey, RGB, palette, grey with alpha, RGBA. A
    // palette pixel counts as one because the data stores only its index.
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
    // For example, 100 x 50 RGBA pixels at 8 bits, not interlaced, give 50 * (1 + 400) = 20050
    // bytes.
    facts.rawBytes = PngRawBytes(BigEndian32(ihdr), BigEndian32(ihdr + 4), channels * depth, ihdr[12] != 0);
    return true;
}

// Inflates every IDAT chunk's data, in order, as one zlib stream into a small window that is
// thrown away, counting: refused as soon as it passes what the header promises, so a picture
// costs at most that much inflating, and the window's memory.
bool PngInflatesWithin(const uint8_t* data, size_t size, uint64_t promised, std::string& error) {
    // Zeroed fields make zlib use its default allocator and start with no input.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) {
        error = "the PNG's pixel data cannot be inflated (zlib did not start)";
        return false;
    }
    std::array<Bytef, 64 * 1024> window;
    uint64_t inflated = 0;
    bool sawData = false;
    int status = Z_OK;
    // Chunks start after the 8-byte signature, and each adds 12 bytes of length, type and checksum
    // to its data. The walk ends once the zlib stream does.
    for (size_t at = 8; at + 12 <= size && status != Z_STREAM_END;) {
        const uint32_t length = BigEndian32(data + at);
        // The loop condition guarantees that size - at - 12 does not wrap; adding length to at
        // instead could overflow where size_t is 32 bits.
        if (length > size - at - 12) {
            error = "the PNG is cut short";
            break;
        }
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) break;
        if (std::memcmp(data + at + 4, "IDAT", 4) == 0 && length > 0) {
            sawData = true;
            zs.next_in = const_cast<Bytef*>(data + at + 8);
            zs.avail_in = length;
            // Until this chunk is used up and zlib holds nothing more back for the window.
            do {
                zs.next_out = window.data();
                zs.avail_out = static_cast<uInt>(window.size());
                status = inflate(&zs, Z_NO_FLUSH);
                // What this call produced is the part of the window no longer free; the next call
                // overwrites it.
                inflated += window.size() - zs.avail_out;
                if (inflated > promised) {
                    error = "the PNG's pixel data inflates past the " + std::to_string(promised) + " bytes its header promises";
                    break;
                }
                // Z_BUF_ERROR means no progress was possible. With room left in the window, the
                // cause is missing input, as when the last call used up the chunk and exactly
                // filled the window.
                if (status == Z_BUF_ERROR && zs.avail_out > 0) status = Z_OK;  // wants the next chunk
                if (status != Z_OK && status != Z_STREAM_END)
                    error = std::string("the PNG's pixel data does not inflate (") + (zs.msg ? zs.msg : "zlib error " + std::to_string(status)) + ")";
            } while (error.empty() && status == Z_OK && (zs.avail_in > 0 || zs.avail_out == 0));
            if (!error.empty()) break;
        }
        at += 12 + static_cast<size_t>(length);
    }
    // Every way out of the loop passes here, so zlib's state is released once before the results
    // are judged.
    inflateEnd(&zs);
    // The error text doubles as the failure flag, so it must be empty on entry.
    if (!error.empty()) return false;
    // Comes before the stream test because a PNG without data also never reaches Z_STREAM_END and
    // would get the vaguer message.
    if (!sawData) {
        error = "the PNG has no pixel data";
        return false;
    }
    if (status != Z_STREAM_END) {
        error = "the PNG's pixel data does not inflate (the stream is cut short)";
        return false;
    }
    return true;
}

bool ReadJpegFacts(const uint8_t* data, size_t size, PictureFacts& facts, std::string& error) {
    facts.format = ImageFormat::Jpeg;
    // Skips the start-of-image marker, which ReadPictureFacts has already matched.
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
        // Any number of 0xff bytes may precede a marker. Stepping back one lets this byte serve as
        // the prefix of the next: in ff ff c0 the second pass finds c0.
        if (marker == 0xff) {  // fill byte
            --at;
            continue;
        }
        if (marker == 0xd9) break;                                  // end of image
        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) continue;  // no length
        if (at + 2 > size) return cutShort();
        const size_t length = BigEndian16(data + at);
        // The length counts its own two bytes, so less than 2 is impossible, and adding it to at
        // lands just after the segment.
        if (length < 2 || at + length > size) return cutShort();
        // The start-of-frame markers lie in c0 to cf, but c4 (Huffman tables), c8 (reserved) and
        // cc (arithmetic conditioning) are no frames.
        const bool frame = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;
        if (frame && length >= 8) {
            // After the two length bytes and one of sample precision, the height comes before the
            // width. A later frame header overwrites an earlier one.
            facts.height = BigEndian16(data + at + 3);
            facts.width = BigEndian16(data + at + 5);
            facts.progressive = marker == 0xc2 || marker == 0xc6 || marker == 0xca || marker == 0xce;
            facts.sawFrame = true;
        }
        at += length;
        // Other segments end where their length says, but a scan's length covers only its header,
        // so its data has to be searched for the next marker.
        if (marker != 0xda) continue;
        // A scan: its entropy-coded bytes run to the next marker that is not a stuffed zero or a
        // restart.
        if (++facts.scans > kMaxJpegScans) return true;  // enough to refuse it
        while (at + 1 < size && !(data[at] == 0xff && data[at + 1] != 0x00 && !(data[at + 1] >= 0xd0 && data[at + 1] <= 0xd7))) ++at;
    }
    // Reached at the end marker or when the bytes run out; without a frame header there is no size
    // to check.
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
    // Two bytes are enough to choose the parser; ReadPngFacts compares the full signature itself.
    if (bytes.size() >= 8 && data[0] == 0x89 && data[1] == 'P') return ReadPngFacts(data, bytes.size(), facts, error);
    if (bytes.size() >= 4 && data[0] == 0xff && data[1] == 0xd8) return ReadJpegFacts(data, bytes.size(), facts, error);
    error = "not a PNG or JPEG picture";
    return false;
}

bool DecodeImage(const std::string& bytes, int maxSide, RgbaImage& out, std::string& error) {
    // Emptied first, so a refused download leaves no earlier picture in out.
    out = RgbaImage{};
    // The upper limit is there because SDL_RWFromConstMem takes its length as an int.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(INT32_MAX)) {
        error = "not a picture (no bytes)";
        return false;
    }
    // What the picture says of itself, read before anything is decompressed: its size, and the
    // work its data may ask for.
    PictureFacts facts;
    if (!ReadPictureFacts(bytes, facts, error) || !SizeWithin(facts, maxSide, error)) return false;
    if (facts.format == ImageFormat::Jpeg && facts.scans > kMaxJpegScans) {
        error = "the JPEG has more than " + std::to_string(kMaxJpegScans) + " scans";
        return false;
    }
    // The pixel data may inflate to what the header promises and no further: a 2 MB zlib stream
    // can inflate to 2 GB.
    if (facts.format == ImageFormat::Png &&
        !PngInflatesWithin(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), facts.rawBytes, error))
        return false;
    // Reads from the string in place, so bytes must stay unchanged until the stream is closed.
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    if (!rw) {
        error = std::string("the picture does not decode (") + SDL_GetError() + ")";
        return false;
    }
    SDL_Surface* loaded = nullptr;
    {
        std::lock_guard lock(CodecLock());
        // By what the headers said, never by guessing: only the PNG and JPEG decoders see a download.
        loaded = facts.format == ImageFormat::Png ? IMG_LoadPNG_RW(rw) : IMG_LoadJPG_RW(rw);
        if (!loaded) error = std::string("the picture does not decode (") + IMG_GetError() + ")";
    }
    // The loaders leave the stream open, so it is closed here before the result is looked at.
    SDL_RWclose(rw);
    if (!loaded) return false;
    if (loaded->w != facts.width || loaded->h != facts.height) {  // the headers we read and the decoder's disagree: trust neither
        SDL_FreeSurface(loaded);
        error = "the picture's headers disagree about its size";
        return false;
    }
    return TakeSurface(loaded, "the picture does not decode", out, error);
}

}  // namespace cs
