// Pictures that pass a size check by their headers and still cost a decoder far more than their
// size, built in memory for the tests and the benchmarks (nothing is read from disk):
//   - ZlibBombPng: a PNG whose pixel data is one deflate block of length-258 matches at one bit
//     each, so 2 MB of file inflate to about 2 GB;
//   - ScanBombJpeg: a progressive JPEG of one DC scan and then many tiny AC scans, each of them an
//     end-of-band run over every block, so each costs a pass over the whole picture;
//   - PngOf: a well-formed PNG of any header around given raw rows (stored deflate blocks), for
//     the cases in between (interlaced pictures, a header that promises more than the data holds).
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace cs::testing {

inline uint32_t Crc32(const std::string& bytes, size_t from = 0) {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    uint32_t c = 0xffffffffu;
    for (size_t i = from; i < bytes.size(); ++i) c = table[(c ^ static_cast<uint8_t>(bytes[i])) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

inline void Put32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((v >> shift) & 0xff));
}

inline void PngChunk(std::string& png, const char* type, const std::string& data) {
    Put32(png, static_cast<uint32_t>(data.size()));
    const size_t start = png.size();
    png += type;
    png += data;
    Put32(png, Crc32(png, start));
}

// A PNG of that header around `zlib` (a whole zlib stream) as its pixel data.
inline std::string PngAround(uint32_t width, uint32_t height, uint8_t colorType, uint8_t depth, bool interlaced, const std::string& zlib) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32(ihdr, width);
    Put32(ihdr, height);
    ihdr += static_cast<char>(depth);
    ihdr += static_cast<char>(colorType);
    ihdr += '\0';  // deflate
    ihdr += '\0';  // adaptive filters
    ihdr += static_cast<char>(interlaced ? 1 : 0);
    PngChunk(png, "IHDR", ihdr);
    PngChunk(png, "IDAT", zlib);
    PngChunk(png, "IEND", "");
    return png;
}

inline uint32_t Adler32(const std::string& bytes) {
    uint32_t a = 1, b = 0;
    for (char c : bytes) {
        a = (a + static_cast<uint8_t>(c)) % 65521;
        b = (b + a) % 65521;
    }
    return b << 16 | a;
}

// The raw bytes (filter bytes and samples) as a zlib stream of stored blocks.
inline std::string StoredZlib(const std::string& raw) {
    std::string z = "\x78\x01";
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z += static_cast<char>(at + n == raw.size() ? 1 : 0);  // BFINAL, BTYPE 00, then aligned
        z += static_cast<char>(n & 0xff);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xff);
        z += static_cast<char>((~n >> 8) & 0xff);
        z.append(raw, at, n);
        at += n;
    } while (at < raw.size());
    Put32(z, Adler32(raw));
    return z;
}

inline std::string PngOf(uint32_t width, uint32_t height, uint8_t colorType, uint8_t depth, bool interlaced, const std::string& raw) {
    return PngAround(width, height, colorType, depth, interlaced, StoredZlib(raw));
}

// Writes bits least significant first, as deflate reads them.
class DeflateBits {
public:
    void Bits(uint32_t value, int count) {
        for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    // A Huffman code goes most significant bit first.
    void Code(uint32_t code, int length) {
        for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
    }
    void Bit(uint32_t b) {
        if (used_ == 0) bytes_.push_back('\0');
        if (b) bytes_.back() = static_cast<char>(bytes_.back() | (1 << used_));
        used_ = (used_ + 1) % 8;
    }
    std::string& Bytes() { return bytes_; }

private:
    std::string bytes_;
    int used_ = 0;
};

// A zlib stream that inflates to one zero byte and `matches` copies of 258 more: one dynamic
// block whose only codes are the literal 0, the end of block, the length 258 (one bit) and the
// distance 1 (one bit). About matches / 4 bytes.
inline std::string ZlibBomb(uint64_t matches) {
    DeflateBits w;
    w.Bits(1, 1);   // the last block
    w.Bits(2, 2);   // dynamic Huffman codes
    w.Bits(29, 5);  // HLIT: 286 length codes
    w.Bits(0, 5);   // HDIST: 1 distance code
    w.Bits(14, 4);  // HCLEN: 18 code-length codes
    // Code lengths of the code-length alphabet, in its order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1:
    // the symbols 1, 2, 17 and 18 get two bits each (codes 00, 01, 10, 11).
    const int order[18] = {0, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2};
    for (int len : order) w.Bits(static_cast<uint32_t>(len), 3);
    auto length = [&](int symbol) { w.Code(static_cast<uint32_t>(symbol == 1 ? 0 : 1), 2); };  // symbol 1 or 2
    auto zeros = [&](int n) {  // symbol 18: 11 to 138 zeros
        w.Code(3, 2);
        w.Bits(static_cast<uint32_t>(n - 11), 7);
    };
    length(2);  // literal 0: two bits
    zeros(138);
    zeros(117);  // literals 1 to 255
    length(2);  // end of block: two bits
    zeros(28);  // lengths 257 to 284
    length(1);  // length 258 (symbol 285): one bit
    length(1);  // distance 1: one bit
    // Literal/length codes: 285 -> 0, literal 0 -> 10, end -> 11. Distance 1 -> 0.
    w.Code(2, 2);  // the literal 0
    for (uint64_t i = 0; i < matches; ++i) {
        w.Code(0, 1);
        w.Code(0, 1);
    }
    w.Code(3, 2);  // end of block
    const uint64_t inflated = 1 + 258 * matches;
    std::string z = "\x78\x01" + w.Bytes();
    Put32(z, static_cast<uint32_t>(inflated % 65521) << 16 | 1);  // the Adler-32 of that many zeros
    return z;
}

// A 1024 x 1024 RGBA PNG (as the promotion's limit allows) whose data inflates to about
// `inflatedBytes`.
inline std::string ZlibBombPng(uint64_t inflatedBytes, uint32_t side = 1024) {
    return PngAround(side, side, 6, 8, false, ZlibBomb(inflatedBytes / 258));
}

// A progressive grey JPEG of side x side: one DC scan and then `acScans` AC scans of the whole
// band, each one end-of-band run over all blocks. side is 8 times a power of two, at most 1024.
inline std::string ScanBombJpeg(int acScans, int side = 1024) {
    const int blocks = (side / 8) * (side / 8);
    int runBits = 0;  // EOBn: a run of 2^n blocks
    while ((1 << runBits) < blocks) ++runBits;
    std::string j = "\xff\xd8";
    j += std::string("\xff\xdb\x00\x43\x00", 5) + std::string(64, '\x01');  // one quantisation table of ones
    j += std::string("\xff\xc2\x00\x0b\x08", 5);                           // a progressive frame, 8 bits
    for (int i = 0; i < 2; ++i) {
        j += static_cast<char>(side >> 8);
        j += static_cast<char>(side & 0xff);
    }
    j += std::string("\x01\x01\x11\x00", 4);  // one component, 1 x 1, table 0
    // Huffman tables: DC 0 has the one code "0" for category 0; AC 0 the one code "0" for EOBn.
    std::string counts(16, '\0');
    counts[0] = 1;
    j += std::string("\xff\xc4\x00\x26", 4) + '\x00' + counts + '\x00' + '\x10' + counts + static_cast<char>(runBits << 4);
    j += std::string("\xff\xda\x00\x08\x01\x01\x00\x00\x00\x00", 10);  // the DC scan
    j += std::string(static_cast<size_t>((blocks + 7) / 8), '\0');     // a zero difference per block
    // Each AC scan: the code "0" and n zero extra bits, padded with ones (JPEG bits go most
    // significant first).
    std::string data;
    for (int bit = 0; bit < 1 + runBits; bit += 8) {
        const int zeros = std::min(8, 1 + runBits - bit);
        data += static_cast<char>((1 << (8 - zeros)) - 1);
    }
    for (int s = 0; s < acScans; ++s) j += std::string("\xff\xda\x00\x08\x01\x01\x00\x01\x3f\x00", 10) + data;
    j += "\xff\xd9";
    return j;
}

}  // namespace cs::testing
