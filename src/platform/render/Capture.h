// Screen capture: the rendered frame as an RGBA picture in memory, PNG and JPEG encoding (for the
// sharing panels and the driver's `screenshot` command), reading pictures back (tests), rasterising
// an SVG file for build tools (the desktop icons), and an offscreen screen — SDL2's software
// renderer on a memory surface — that draws a frame with no display at all. Encoding, decoding and
// rasterising are SDL2_image's (so PNG and JPEG are the system's libpng and libjpeg, which get
// the distribution's security updates); the bounds on a download's work are ours, read from its
// headers and checked with zlib before the decoder sees it. Depends on the renderer.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/render/Renderer.h"

namespace cs {

class Engine;

enum class ImageFormat { Png, Jpeg };

// By the file's extension, case ignored: .png, .jpg or .jpeg. False for anything else.
bool ImageFormatOf(const std::filesystem::path& file, ImageFormat& out);
// Encodes into `out` (replacing it). JPEG drops the alpha channel. False for an empty picture.
bool EncodeImage(const RgbaImage& image, ImageFormat format, std::vector<uint8_t>& out, int jpegQuality = 90);
// A PNG of the red, green and blue channels only, 8 bits each: a captured screen has nothing to
// show through, so its alpha would only cost bytes.
bool EncodeRgbPng(const RgbaImage& image, std::vector<uint8_t>& out);
// Encodes by the file's extension and writes the file; the error names the file.
bool WriteImageFile(const RgbaImage& image, const std::filesystem::path& file, std::string& error);
// What a PNG or JPEG says of itself, read from its headers without decompressing anything.
struct PictureFacts {
    ImageFormat format = ImageFormat::Png;
    int width = 0;
    int height = 0;
    uint64_t rawBytes = 0;     // PNG: what its pixel data inflates to when it holds what the header says
    bool progressive = false;  // JPEG
    int scans = 0;             // JPEG: scans counted (counting stops past kMaxJpegScans)
    bool sawFrame = false;     // JPEG: a frame header was found
};
// A JPEG's scans: a progressive picture is made of about ten; each scan costs a pass over the
// whole picture, so a picture of thousands of tiny scans costs seconds to decode.
inline constexpr int kMaxJpegScans = 100;
bool ReadPictureFacts(const std::string& bytes, PictureFacts& facts, std::string& error);
// Decodes PNG or JPEG bytes (a download) as RGBA, bounded before the decoder sees them: a picture
// wider or taller than maxSide is refused by its header; a PNG whose pixel data inflates past what
// its header promises is refused after inflating that much and no more (into a small window, not
// kept); a JPEG of more than kMaxJpegScans scans is refused. So a decode costs at most the memory
// and the work of a maxSide x maxSide picture. Safe to call on any thread (SDL_image's codecs are
// used by one thread at a time).
bool DecodeImage(const std::string& bytes, int maxSide, RgbaImage& out, std::string& error);
// Reads a PNG or JPEG file as RGBA.
bool ReadImageFile(const std::filesystem::path& file, RgbaImage& out, std::string& error);
// Rasterises an SVG file at exactly width x height pixels as the sprites are (SDL2_image): for
// build tools such as the desktop icon's renderer.
bool RasteriseSvgFile(const std::filesystem::path& file, int width, int height, RgbaImage& out, std::string& error);

// A screen in memory, drawn by SDL2's software renderer: the same drawing as the window's, with
// no display and no video subsystem.
class OffscreenScreen {
public:
    OffscreenScreen(int width, int height);
    ~OffscreenScreen();
    OffscreenScreen(const OffscreenScreen&) = delete;
    OffscreenScreen& operator=(const OffscreenScreen&) = delete;

    bool Ok() const;
    const std::string& Error() const;
    int Width() const;
    int Height() const;
    Renderer& GetRenderer();
    // Draws one frame of the engine's loaded scenes and reads it back.
    bool Render(const Engine& engine, RgbaImage& out);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Draws the engine's current scenes at its screen size with the software renderer into `out`, as
// the screen shows them (the window draws the same list). Works headless; the offscreen screen is
// shared with CaptureScreenshot.
bool CaptureScreen(Engine& engine, RgbaImage& out, std::string& error);
// Draws the engine's current scenes at its screen size with the software renderer and writes the
// picture (PNG or JPEG by the extension). Works headless. The offscreen screen and its textures
// are kept for the next capture of the same size.
bool CaptureScreenshot(Engine& engine, const std::filesystem::path& file, std::string& error);

}  // namespace cs
