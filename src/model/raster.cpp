/*
 * Decodes BMP, JPEG and PNG bytes into a TRaster32 whose pixels are 32-bit values with alpha, red,
 * green and blue from the high byte down, and encodes a raster back as an uncompressed 32-bit BMP.
 * BMP is parsed by hand: ParseBmpHeaders checks the headers and computes the layout, which both
 * BmpImageLength and ReadBmp reuse. JPEG goes through libjpeg with an error manager that turns its
 * fatal errors into exceptions by longjmp, and PNG through libpng's simplified API. Each reader
 * refuses images above kMaxRasterPixels before making room for the pixels and throws
 * EImageNotValid with a prefix naming the format. LoadImageFile picks the reader from the leading
 * bytes and adds the path to any such message.
 */
#include "model/raster.h"

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "config/file_util.h"

namespace vornik {

namespace {

// Little-endian read of the four bytes from `at` with no bounds check, so the caller must know at
// + 3 is inside `b`; for example, bytes 36 00 00 00 give 54.
std::uint32_t U32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])) << 24;
}
std::uint16_t U16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) |
                                      static_cast<unsigned char>(b[at + 1]) << 8);
}
// Appends low byte first, the byte order that U32 reads back.
void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void Put16(std::string& s, std::uint16_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>(v >> 8);
}

// Every BMP failure goes through here, so all its messages share one prefix.
[[noreturn]] void Bad(const std::string& what) { throw EImageNotValid("Invalid BMP image: " + what); }

// The BMP layout found by ParseBmpHeaders. rowBytes is a row including its padding to four bytes,
// and end is the offset just past the last row. The default masks place red, green and blue in
// 8-bit fields; an alpha mask of 0 makes pixels opaque.
struct BmpLayout {
    std::int64_t width = 0, height = 0;
    bool topDown = false;
    int bits = 0;
    std::uint32_t compression = 0;
    std::size_t paletteAt = 0, paletteCount = 0;
    std::size_t pixelsAt = 0, rowBytes = 0, end = 0;
    std::uint32_t masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0};
};

BmpLayout ParseBmpHeaders(std::string_view b) {
    BmpLayout L;
    // A 14-byte file header plus the smallest (12-byte) info header, so the reads at offsets 10
    // and 14 stay inside the data.
    if (b.size() < 14 + 12) Bad("the file is too short");
    if (b[0] != 'B' || b[1] != 'M') Bad("not a BMP file");
    std::uint32_t offBits = U32(b, 10);
    std::uint32_t infoSize = U32(b, 14);
    // Fields of the info header are read only after this check puts the whole header inside the
    // data; the upper limit keeps offsets computed from infoSize small.
    if (infoSize < 12 || infoSize > 1024 || 14 + static_cast<std::size_t>(infoSize) > b.size())
        Bad("the info header is broken");
    if (infoSize == 12) {  // the old OS/2 core header
        L.width = U16(b, 18);
        // The core header has 16-bit sizes; the height is read as signed so that a negative value
        // can mark top-down rows as below.
        L.height = static_cast<std::int16_t>(U16(b, 20));
        L.bits = U16(b, 24);
    } else {
        if (infoSize < 40) Bad("the info header is broken");
        L.width = static_cast<std::int32_t>(U32(b, 18));
        L.height = static_cast<std::int32_t>(U32(b, 22));
        L.bits = U16(b, 28);
        L.compression = U32(b, 30);
    }
    if (L.height < 0) {
        L.topDown = true;
        L.height = -L.height;
    }
    if (L.width <= 0 || L.height <= 0) Bad("the image has no pixels");
    // Width and height are 64-bit, so their product cannot overflow even at the 32-bit extremes.
    if (L.width * L.height > kMaxRasterPixels) Bad("the image is too large");
    if (L.bits != 1 && L.bits != 4 && L.bits != 8 && L.bits != 24 && L.bits != 32)
        Bad(std::to_string(L.bits) + " bits per pixel are not supported");
    // Bit fields are honoured only at 32 bits. With a header of 52 bytes or more the masks lie
    // inside it at offset 54; otherwise they follow the header. An alpha mask is read only when
    // the header reaches 56 bytes.
    if (L.compression == 3 && L.bits == 32) {  // bit fields
        std::size_t at = infoSize >= 52 ? 14 + 40 : 14 + infoSize;
        if (at + 12 > b.size()) Bad("the colour masks are missing");
        L.masks[0] = U32(b, at);
        L.masks[1] = U32(b, at + 4);
        L.masks[2] = U32(b, at + 8);
        L.masks[3] = infoSize >= 56 ? U32(b, 14 + 52) : 0;
    } else if (L.compression != 0) {
        Bad("compressed images are not supported");
    }
    L.pixelsAt = offBits;
    // The pixels must start after the headers and inside the data, which also keeps the palette
    // room computed below from going negative.
    if (L.pixelsAt < 14 + static_cast<std::size_t>(infoSize) || L.pixelsAt > b.size()) Bad("the pixel offset is wrong");
    if (L.bits <= 8) {
        // Without a colour count the palette fills the room before the pixels,
        // up to the full size for the depth; indices beyond it read as black.
        std::uint32_t used = infoSize >= 40 ? U32(b, 46) : 0;
        // Core-header palettes hold 3-byte entries (blue, green, red); the others hold 4-byte
        // entries.
        std::size_t entry = infoSize == 12 ? 3 : 4;
        L.paletteAt = 14 + infoSize;
        std::size_t room = (L.pixelsAt - L.paletteAt) / entry;
        std::size_t full = std::size_t{1} << L.bits;
        // For example, 8 bits with no count and room for 20 entries gives 20; a count of 300 is
        // cut to 256.
        L.paletteCount = used == 0 ? std::min(full, room) : std::min<std::size_t>(used, full);
        if (L.paletteCount == 0 || L.paletteAt + L.paletteCount * entry > b.size()) Bad("the palette is missing");
    }
    // Each row is padded to a multiple of four bytes: width 3 at 24 bits is 72 bits, (72 + 31) /
    // 32 * 4 = 12 bytes.
    L.rowBytes = static_cast<std::size_t>((L.width * L.bits + 31) / 32 * 4);
    L.end = L.pixelsAt + L.rowBytes * static_cast<std::size_t>(L.height);
    if (L.end > b.size()) Bad("the pixel data is truncated");
    return L;
}

// Extracts the field under `mask` and scales it to 0..255; a mask of 0 gives 255, so an absent
// alpha field reads as opaque. A 5-bit mask 0x1F with value 16 gives 16 * 255 / 31 = 131.
std::uint8_t MaskedChannel(std::uint32_t v, std::uint32_t mask) {
    if (mask == 0) return 0xFF;
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    std::uint32_t m = mask >> shift, c = (v & mask) >> shift;
    return static_cast<std::uint8_t>(m == 0xFF ? c : c * 255 / m);
}

}  // namespace

TRaster32::TRaster32(int width, int height, std::uint32_t fill)
    : Width(width), Height(height), Pixels(static_cast<std::size_t>(width) * height, fill) {}

// Writes a 14-byte file header and a 40-byte info header, then 32-bit pixels, which need no row
// padding. The alpha byte is stored as it is.
std::string WriteBmp32(const TRaster32& image) {
    const std::uint32_t pixelBytes = static_cast<std::uint32_t>(image.Pixels.size() * 4);
    std::string s;
    s.reserve(54 + pixelBytes);
    s += "BM";
    Put32(s, 54 + pixelBytes);
    Put32(s, 0);
    Put32(s, 54);
    Put32(s, 40);
    Put32(s, static_cast<std::uint32_t>(image.Width));
    Put32(s, static_cast<std::uint32_t>(image.Height));
    Put16(s, 1);
    Put16(s, 32);
    // No compression; the fields after the resolution (palette colours used and important) are 0.
    Put32(s, 0);
    Put32(s, pixelBytes);
    Put32(s, static_cast<std::uint32_t>(image.XDpm + 0.5));
    Put32(s, static_cast<std::uint32_t>(image.YDpm + 0.5));
    Put32(s, 0);
    Put32(s, 0);
    // A positive height in the header means rows are stored bottom-up, so the last image row is
    // written first.
    for (int y = image.Height - 1; y >= 0; --y)
        for (int x = 0; x < image.Width; ++x) Put32(s, image.At(x, y));
    return s;
}

// The byte length from the start of the BMP through its last pixel row, as the headers give it; it
// throws on bad headers just as ReadBmp does.
std::size_t BmpImageLength(std::string_view bytes) { return ParseBmpHeaders(bytes).end; }

TRaster32 ReadBmp(std::string_view b) {
    const BmpLayout L = ParseBmpHeaders(b);
    TRaster32 img(static_cast<int>(L.width), static_cast<int>(L.height));
    // Only headers of 40 bytes or more carry a resolution. The values are signed, and negative
    // ones are clamped to 0.
    if (U32(b, 14) >= 40) {
        img.XDpm = static_cast<std::int32_t>(U32(b, 38));
        img.YDpm = static_cast<std::int32_t>(U32(b, 42));
        if (img.XDpm < 0) img.XDpm = 0;
        if (img.YDpm < 0) img.YDpm = 0;
    }
    std::vector<std::uint32_t> palette(L.paletteCount);
    const std::size_t entry = U32(b, 14) == 12 ? 3 : 4;
    for (std::size_t i = 0; i < L.paletteCount; ++i) {
        std::size_t at = L.paletteAt + i * entry;
        // Palette entries are stored blue, green, red and are made opaque.
        palette[i] = 0xFF000000u | static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 16 |
                     static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8 |
                     static_cast<unsigned char>(b[at]);
    }
    for (int row = 0; row < img.Height; ++row) {
        // Bottom-up files hold the image's last row first.
        const int y = L.topDown ? row : img.Height - 1 - row;
        const std::size_t at = L.pixelsAt + static_cast<std::size_t>(row) * L.rowBytes;
        for (int x = 0; x < img.Width; ++x) {
            std::uint32_t px = 0;
            switch (L.bits) {
                case 1:
                case 4:
                case 8: {
                    // Indices are packed with the leftmost pixel in the high bits: at 4 bits, x =
                    // 3 is bit 12, the low nibble of the row's second byte (shift 8 - 4 - 4 = 0).
                    std::size_t bit = static_cast<std::size_t>(x) * L.bits;
                    auto byte = static_cast<unsigned char>(b[at + bit / 8]);
                    unsigned index = (byte >> (8 - L.bits - bit % 8)) & ((1u << L.bits) - 1);
                    // An index past the palette reads as opaque black.
                    px = index < palette.size() ? palette[index] : 0xFF000000u;
                    break;
                }
                case 24: {
                    std::size_t p = at + static_cast<std::size_t>(x) * 3;
                    px = 0xFF000000u | static_cast<std::uint32_t>(static_cast<unsigned char>(b[p + 2])) << 16 |
                         static_cast<std::uint32_t>(static_cast<unsigned char>(b[p + 1])) << 8 |
                         static_cast<unsigned char>(b[p]);
                    break;
                }
                default: {
                    std::uint32_t v = U32(b, at + static_cast<std::size_t>(x) * 4);
                    // Compression 3 (bit fields) maps each channel through its mask; plain 32-bit
                    // pixels are taken as stored, top byte included as alpha.
                    if (L.compression == 3)
                        px = static_cast<std::uint32_t>(MaskedChannel(v, L.masks[3])) << 24 |
                             static_cast<std::uint32_t>(MaskedChannel(v, L.masks[0])) << 16 |
                             static_cast<std::uint32_t>(MaskedChannel(v, L.masks[1])) << 8 |
                             MaskedChannel(v, L.masks[2]);
                    else
                        px = v;
                }
            }
            img.At(x, y) = px;
        }
    }
    return img;
}

namespace {

// mgr must stay the first member: libjpeg holds only a pointer to it, and JpegErrorExit casts that
// pointer back to the whole struct.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg's own handler ends the process; this one jumps back instead.
void JpegErrorExit(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    // The message is formatted first, then control returns to the setjmp in ReadJpeg, which throws
    // with it.
    std::longjmp(err->jump, 1);
}

// Warnings are quiet, but a file whose image data ends early is an error:
// libjpeg would otherwise fill the rest of the image with grey. The data ends
// either with the file or at a marker (a header that promises more pixels
// than the data holds).
void JpegMessage(j_common_ptr cinfo, int level) {
    if (level < 0 && (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER))
        JpegErrorExit(cinfo);
}

}  // namespace

TRaster32 ReadJpeg(std::string_view bytes) {
    jpeg_decompress_struct cinfo;
    JpegError err{};
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegErrorExit;
    err.mgr.emit_message = JpegMessage;
    // Everything that must survive a longjmp lives outside this frame's
    // automatic variables that change after setjmp.
    TRaster32 img;
    std::vector<unsigned char> row;
    // Non-zero only when JpegErrorExit jumps back here; the decompressor is destroyed before the
    // exception leaves.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        throw EImageNotValid(std::string("Invalid JPEG image: ") + err.message);
    }
    jpeg_create_decompress(&cinfo);
    // The source reads straight from `bytes`, which must stay alive until decompression ends.
    jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&cinfo, TRUE);
    // Checked once the header gives the size and before any pixel storage is reserved.
    if (static_cast<std::int64_t>(cinfo.image_width) * cinfo.image_height > kMaxRasterPixels) {
        jpeg_destroy_decompress(&cinfo);
        throw EImageNotValid("Invalid JPEG image: the image is too large");
    }
    // libjpeg delivers one component for grey images and three (RGB) otherwise, so `comps` below
    // is 1 or 3.
    cinfo.out_color_space = cinfo.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&cinfo);
    // Pixels are added row by row as they are decoded, so a small file whose
    // header lies about the size costs only the rows it really holds.
    img.Width = static_cast<int>(cinfo.output_width);
    img.Height = static_cast<int>(cinfo.output_height);
    img.Pixels.reserve(static_cast<std::size_t>(img.Width) * static_cast<std::size_t>(img.Height));
    if (cinfo.density_unit == 1) {  // dots per inch
        // For example, 300 dots per inch gives 300 / 0.0254, about 11811 dots per metre. Unit 0
        // (only an aspect ratio) leaves the defaults.
        img.XDpm = cinfo.X_density / 0.0254;
        img.YDpm = cinfo.Y_density / 0.0254;
    } else if (cinfo.density_unit == 2) {  // dots per centimetre
        img.XDpm = cinfo.X_density * 100.0;
        img.YDpm = cinfo.Y_density * 100.0;
    }
    const int comps = cinfo.output_components;
    row.resize(static_cast<std::size_t>(cinfo.output_width) * comps);
    while (cinfo.output_scanline < cinfo.output_height) {
        unsigned char* rows[1] = {row.data()};
        // A call that returns no row is treated as data ending early.
        if (jpeg_read_scanlines(&cinfo, rows, 1) != 1) {
            jpeg_destroy_decompress(&cinfo);
            throw EImageNotValid("Invalid JPEG image: the image data ends early");
        }
        for (int x = 0; x < img.Width; ++x) {
            const unsigned char* p = row.data() + static_cast<std::size_t>(x) * comps;
            // A grey value is copied to all three channels.
            std::uint32_t r = p[0], g = comps == 1 ? p[0] : p[1], bl = comps == 1 ? p[0] : p[2];
            img.Pixels.push_back(0xFF000000u | r << 16 | g << 8 | bl);
        }
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return img;
}

namespace {

std::uint32_t BigU32(std::string_view b, std::size_t at) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

// The resolution of a pHYs chunk before the image data, in dots per metre;
// nothing when the file gives none (or only an aspect ratio).
void ReadPngResolution(std::string_view b, TRaster32& img) {
    // Chunks start after the 8-byte signature; each holds a 4-byte length, a 4-byte type, the data
    // and a 4-byte CRC, 12 bytes beyond its data.
    std::size_t at = 8;
    while (at + 8 <= b.size()) {
        const std::uint32_t length = BigU32(b, at);
        const std::string_view type = b.substr(at + 4, 4);
        // The search stops at the image data, or at a length that runs past the data; the loop
        // condition keeps the subtraction from wrapping.
        if (type == "IDAT" || length > b.size() - at - 8) return;
        // A pHYs chunk holds two 4-byte values and a unit byte (offset 16 from the chunk start);
        // unit 1 means the values are per metre.
        if (type == "pHYs" && length == 9 && static_cast<unsigned char>(b[at + 16]) == 1) {
            img.XDpm = BigU32(b, at + 8);
            img.YDpm = BigU32(b, at + 12);
            return;
        }
        at += 12 + static_cast<std::size_t>(length);
    }
}

// Frees the png_image on every way out of ReadPng, throws included.
struct PngImageFree {
    png_image* image;
    ~PngImageFree() { png_image_free(image); }
};

}  // namespace

bool IsPng(std::string_view bytes) {
    // Input shorter than 8 bytes gives a shorter substring, which never matches.
    return bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
}

TRaster32 ReadPng(std::string_view bytes) {
    png_image image;
    // The simplified API expects a zeroed struct with its version set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    const PngImageFree release{&image};
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        throw EImageNotValid(std::string("Invalid PNG image: ") + image.message);
    const std::int64_t pixels = static_cast<std::int64_t>(image.width) * image.height;
    if (pixels > kMaxRasterPixels) throw EImageNotValid("Invalid PNG image: the image is too large");
    // The image data is deflate-compressed, which shrinks data at most about
    // a thousand times, and a pixel takes at least one bit: a header that
    // promises more than that is a lie, refused before anything is made for it.
    const std::int64_t leastData = static_cast<std::int64_t>(image.height) * ((image.width + 7) / 8 + 1);
    if (leastData > 1032 * static_cast<std::int64_t>(bytes.size()))
        throw EImageNotValid("Invalid PNG image: the header promises more pixels than the file holds");
    // Asks libpng for 8-bit RGBA, so the buffer holds four bytes per pixel in that order.
    image.format = PNG_FORMAT_RGBA;
    std::vector<unsigned char> buffer(PNG_IMAGE_SIZE(image));
    // A stride of 0 means tightly packed rows; no colour map is requested.
    if (!png_image_finish_read(&image, nullptr, buffer.data(), 0, nullptr))
        throw EImageNotValid(std::string("Invalid PNG image: ") + image.message);
    TRaster32 img;
    img.Width = static_cast<int>(image.width);
    img.Height = static_cast<int>(image.height);
    img.Pixels.reserve(static_cast<std::size_t>(pixels));
    // Transparent parts are laid on white, the colour of what is not
    // engraved, blended as image viewers show them.
    const auto over = [](unsigned c, unsigned a) { return (c * a + 255 * (255 - a) + 127) / 255; };
    for (std::size_t i = 0; i + 3 < buffer.size(); i += 4) {
        const unsigned a = buffer[i + 3];
        img.Pixels.push_back(0xFF000000u | over(buffer[i], a) << 16 | over(buffer[i + 1], a) << 8 |
                             over(buffer[i + 2], a));
    }
    // The resolution comes from a separate scan of the raw chunks, since the decoder does not
    // report it here.
    ReadPngResolution(bytes, img);
    return img;
}

TRaster32 LoadImageFile(const std::filesystem::path& path) {
    auto bytes = ReadFileBytes(path);
    if (!bytes) throw EImageNotValid(path.string() + ": cannot read the file");
    try {
        // The reader is chosen by leading bytes: "BM" for BMP, FF D8 for JPEG, the PNG signature
        // for PNG.
        if (bytes->size() >= 2 && (*bytes)[0] == 'B' && (*bytes)[1] == 'M') return ReadBmp(*bytes);
        if (bytes->size() >= 3 && static_cast<unsigned char>((*bytes)[0]) == 0xFF &&
            static_cast<unsigned char>((*bytes)[1]) == 0xD8)
            return ReadJpeg(*bytes);
        if (IsPng(*bytes)) return ReadPng(*bytes);
    } catch (const EImageNotValid& e) {
        throw EImageNotValid(path.string() + ": " + e.what());
    }
    // Reached when no reader's signature matched.
    throw EImageNotValid(path.string() + ": not a BMP, JPEG or PNG image");
}

}  // namespace vornik
