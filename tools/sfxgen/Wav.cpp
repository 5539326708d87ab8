// Wav: little-endian RIFF writing and reading by hand, so byte order never depends on the host.
#include "Wav.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>

namespace sfxgen {
namespace {

// Builds a whole WAV file in memory before touching the disk, and reads one back by loading it
// whole and checking it before decoding. The writing helpers append at the end of the buffer, so
// the order of calls in WriteWav is the layout of the file. The reading helpers take absolute
// offsets and check no bounds, so ReadWav has to test the size before it uses them.
void PutU32(std::vector<unsigned char>& out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

void PutU16(std::vector<unsigned char>& out, std::uint16_t value) {
    out.push_back(static_cast<unsigned char>(value));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

void PutTag(std::vector<unsigned char>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

std::uint32_t GetU32(const std::vector<unsigned char>& in, std::size_t at) {
    return std::uint32_t(in[at]) | std::uint32_t(in[at + 1]) << 8 | std::uint32_t(in[at + 2]) << 16 |
           std::uint32_t(in[at + 3]) << 24;
}

std::uint16_t GetU16(const std::vector<unsigned char>& in, std::size_t at) {
    return static_cast<std::uint16_t>(in[at] | in[at + 1] << 8);
}

bool TagIs(const std::vector<unsigned char>& in, std::size_t at, const char* tag) {
    return std::equal(tag, tag + 4, in.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::string WriteWav(const std::string& path, const std::vector<float>& samples, int sampleRate) {
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::vector<unsigned char> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out the 8 bytes of the tag and of the size itself: 44 - 8 = 36 plus the
    // data. Five samples give 10 data bytes, a field of 46 and a file of 54 bytes.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, 1);  // mono
    PutU32(out, static_cast<std::uint32_t>(sampleRate));
    PutU32(out, static_cast<std::uint32_t>(sampleRate) * 2);
    PutU16(out, 2);
    PutU16(out, 16);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    for (const float sample : samples) {
        const double clamped = std::clamp(static_cast<double>(sample), -1.0, 1.0);
        // Scaling by 32767 keeps both signs symmetric, so -1.0 becomes -32767 and -32768 is never
        // written. 0.5 gives 16383.5, which rounds to 16384.
        PutU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(clamped * 32767.0))));
    }
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return path + ": cannot create the file";
    file.write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
    if (!file) return path + ": write failed";
    return {};
}

WavData ReadWav(const std::string& path) {
    WavData wav;
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        wav.error = path + ": cannot open the file";
        return wav;
    }
    const std::vector<unsigned char> in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The size test must come first: it short-circuits the tag tests and makes each fixed header
    // offset below readable.
    if (in.size() < 44 || !TagIs(in, 0, "RIFF") || !TagIs(in, 8, "WAVE") || !TagIs(in, 12, "fmt ") ||
        !TagIs(in, 36, "data")) {
        wav.error = path + ": not a canonical RIFF/WAVE file";
        return wav;
    }
    if (GetU16(in, 20) != 1) {
        wav.error = path + ": not PCM";
        return wav;
    }
    wav.channels = GetU16(in, 22);
    wav.sampleRate = static_cast<int>(GetU32(in, 24));
    wav.bitsPerSample = GetU16(in, 34);
    const std::uint32_t dataBytes = GetU32(in, 40);
    // Bytes after the data chunk are accepted; a chunk that claims more than the file holds is
    // not.
    if (wav.bitsPerSample != 16 || wav.channels < 1 || 44 + std::size_t(dataBytes) > in.size()) {
        wav.error = path + ": expected 16-bit samples and a complete data chunk";
        return wav;
    }
    const std::size_t frameBytes = 2 * std::size_t(wav.channels);
    // Only the first channel of each frame is kept, and an incomplete last frame is dropped: with
    // two channels and 10 data bytes, frames are read at 44 and 48 and the last 2 bytes are
    // ignored.
    for (std::size_t at = 44; at + frameBytes <= 44 + std::size_t(dataBytes); at += frameBytes)
        wav.samples.push_back(static_cast<float>(static_cast<std::int16_t>(GetU16(in, at))) / 32767.0f);
    wav.ok = true;
    return wav;
}

}  // namespace sfxgen
