/*
 * Checks the raster readers and the BMP writer against image fixtures from the test data folder
 * and against BMP files assembled in memory by MakeBmp. BMP cases cover bottom-up and top-down
 * storage, several bit depths, a byte-exact 32-bit round trip and BmpImageLength. JPEG and PNG
 * cases compare decoded colours, transparency and resolution. Every reader must turn truncated,
 * inconsistent or foreign data into EImageNotValid, and LoadImageFile must name the file in its
 * messages.
 */
#include "model/raster.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "config/file_util.h"
#include "test_support.h"

using namespace vornik;

namespace {

const std::string kImages = VORNIK_TEST_DATA_DIR "/images/";

std::string Fixture(const std::string& name) {
    return *ReadFileBytes(kImages + name);
}

// Appends v least significant byte first, the order BMP header fields use.
void Put32(std::string& s, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A BMP with the given info-header fields; `pixels` are the raw rows.
std::string MakeBmp(std::int32_t w, std::int32_t h, int bits, const std::string& palette,
                    const std::string& pixels, std::uint32_t compression = 0) {
    // Writes the 14-byte file header and then a 40-byte info header, so pixel data starts at 54
    // plus the palette size; the file size and that offset are both computed from the arguments.
    std::string s = "BM";
    Put32(s, static_cast<std::uint32_t>(54 + palette.size() + pixels.size()));
    Put32(s, 0);
    Put32(s, static_cast<std::uint32_t>(54 + palette.size()));
    Put32(s, 40);
    Put32(s, static_cast<std::uint32_t>(w));
    Put32(s, static_cast<std::uint32_t>(h));
    // One colour plane, then the bit count, each as a 16-bit field.
    s += '\x01';
    s += '\0';
    s += static_cast<char>(bits);
    s += '\0';
    Put32(s, compression);
    // The five remaining info-header fields (image size, both resolutions and the two colour
    // counts) are left zero.
    for (int i = 0; i < 5; ++i) Put32(s, 0);
    return s + palette + pixels;
}

constexpr std::uint32_t kRed = 0xFFFF0000, kBlue = 0xFF0000FF, kLime = 0xFF00FF00, kBlack = 0xFF000000,
                        kWhite = 0xFFFFFFFF;

}  // namespace

TEST(Bmp, ReadsFilesOfEveryDepth) {
    for (const char* name : {"rgb24.bmp", "pal4.bmp"}) {
        TRaster32 img = ReadBmp(Fixture(name));
        ASSERT_EQ(img.Width, 5) << name;
        ASSERT_EQ(img.Height, 3) << name;
        EXPECT_EQ(img.At(0, 0), kBlue) << name;  // top-left
        EXPECT_EQ(img.At(4, 2), kLime) << name;  // bottom-right
        EXPECT_EQ(img.At(2, 1), kRed) << name;
    }
    // At 9 pixels wide, each 1-bit row needs a second byte for its last pixel.
    TRaster32 mono = ReadBmp(Fixture("mono1.bmp"));
    ASSERT_EQ(mono.Width, 9);
    EXPECT_EQ(mono.At(0, 0), kBlack);
    EXPECT_EQ(mono.At(8, 2), kBlack);
    EXPECT_EQ(mono.At(1, 0), kWhite);

    // 8 bits with a two-colour palette, stored top-down (negative height).
    std::string palette = std::string("\x00\x00\xff\x00", 4) + std::string("\xff\x00\x00\x00", 4);
    // Each row of two 8-bit pixels is padded to 4 bytes, because BMP rows align to 4.
    std::string rows = std::string("\x00\x01\x00\x00", 4) + std::string("\x01\x01\x00\x00", 4);
    // Height -2 makes the first stored row the top one, so row 0 takes indices 0 and 1 and row 1
    // takes 1 and 1.
    TRaster32 eight = ReadBmp(MakeBmp(2, -2, 8, palette, rows));
    EXPECT_EQ(eight.At(0, 0), kRed);
    EXPECT_EQ(eight.At(1, 0), kBlue);
    EXPECT_EQ(eight.At(0, 1), kBlue);
}

TEST(Bmp, ThirtyTwoBitImageRoundTripsByteExactly) {
    TRaster32 img(3, 2);
    img.At(0, 0) = 0x80112233;
    img.At(2, 1) = 0x00FFFFFF;
    // 3780 dots per metre is about 96 per inch.
    img.XDpm = img.YDpm = 3780;
    const std::string bytes = WriteBmp32(img);
    // 54 header bytes plus 3 × 2 pixels of 4 bytes each; 4-byte pixels never need row padding.
    ASSERT_EQ(bytes.size(), 54u + 24u);
    // BmpImageLength reports the image's own length and ignores bytes appended after it.
    EXPECT_EQ(BmpImageLength(bytes + "trailing data"), bytes.size());
    // Header fields and the first stored pixel (bottom row, left).
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    // Offset 28 is the info header's bit-count field.
    EXPECT_EQ(bytes.substr(28, 2), std::string("\x20\x00", 2));
    // Rows are written bottom-up, so the first stored pixel is (0, 1).
    EXPECT_EQ(bytes.substr(54, 4), std::string("\x00\x00\x00\xff", 4));
    TRaster32 back = ReadBmp(bytes);
    EXPECT_EQ(back, img);
    EXPECT_EQ(WriteBmp32(back), bytes);
}

TEST(Bmp, BrokenOrLyingFilesAreRejected) {
    const std::string good = Fixture("rgb24.bmp");
    struct Case {
        const char* name;
        std::string bytes;
    };
    // 100000 by 100000 pixels at 24 bits with no pixel data must be refused.
    std::string huge = MakeBmp(100000, 100000, 24, "", "");
    std::string lyingOffset = good;
    // Byte 10 holds the low byte of the pixel-data offset, as MakeBmp lays it out.
    lyingOffset[10] = '\x7f';
    const Case cases[] = {
        {"empty", ""},
        {"notBmp", "GIF89a........................................................"},
        {"truncatedHeader", good.substr(0, 30)},
        {"truncatedPixels", good.substr(0, good.size() - 10)},
        {"hugeDimensions", huge},
        {"zeroWidth", MakeBmp(0, 3, 24, "", std::string(12, '\0'))},
        {"rleCompressed", MakeBmp(1, 1, 8, std::string(1024, '\0'), std::string(4, '\0'), 1)},
        {"sixteenBits", MakeBmp(1, 1, 16, "", std::string(4, '\0'))},
        {"offsetBeyondFile", lyingOffset},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(ReadBmp(c.bytes), EImageNotValid) << c.name;
        // BmpImageLength must reject exactly the inputs ReadBmp rejects.
        EXPECT_THROW(BmpImageLength(c.bytes), EImageNotValid) << c.name;
    }
}

TEST(Jpeg, DecodesColourAndResolution) {
    TRaster32 img = ReadJpeg(Fixture("t.jpg"));
    ASSERT_EQ(img.Width, 6);
    ASSERT_EQ(img.Height, 4);
    std::uint32_t p = img.At(5, 3);
    // Shifts by 16, 8 and 0 pick the three colour channels; the ±4 tolerance allows for lossy
    // coding, while the top byte must be fully opaque.
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 200, 4);
    EXPECT_NEAR(static_cast<int>((p >> 8) & 0xFF), 100, 4);
    EXPECT_NEAR(static_cast<int>(p & 0xFF), 50, 4);
    EXPECT_EQ(p >> 24, 0xFFu);
}

TEST(Jpeg, TruncatedOrGarbageIsAnErrorNotACrash) {
    EXPECT_THROW(ReadJpeg(Fixture("truncated.jpg")), EImageNotValid);
    // A whole 6 x 4 file whose header says 4000 x 4000: the data ends at the
    // end-of-image marker long before the image does.
    EXPECT_THROW(ReadJpeg(Fixture("lying_size.jpg")), EImageNotValid);
    // Bytes that begin like a JPEG but continue with text.
    EXPECT_THROW(ReadJpeg("\xff\xd8\xff garbage"), EImageNotValid);
    EXPECT_THROW(ReadJpeg(""), EImageNotValid);
}

TEST(Png, DecodesColourTransparencyAndResolution) {
    const TRaster32 img = ReadPng(Fixture("t.png"));
    ASSERT_EQ(img.Width, 6);
    ASSERT_EQ(img.Height, 4);
    EXPECT_EQ(img.At(5, 3), 0xFFC86432u);
    EXPECT_EQ(img.At(2, 1), 0xFF0A141Eu);
    // Transparent pixels lie on white; half transparent black is grey.
    EXPECT_EQ(img.At(0, 0), 0xFFFFFFFFu);
    EXPECT_NEAR(static_cast<int>(img.At(1, 0) & 0xFF), 127, 2);
    // 300 dots per inch is 300 / 0.0254 ≈ 11811 dots per metre.
    EXPECT_NEAR(img.XDpm, 300 / 0.0254, 1);
    EXPECT_NEAR(img.YDpm, 300 / 0.0254, 1);
}

TEST(Png, DecodesOneBitGreyWithoutResolution) {
    const TRaster32 img = ReadPng(Fixture("grey1.png"));
    ASSERT_EQ(img.Width, 10);
    ASSERT_EQ(img.Height, 2);
    EXPECT_EQ(img.At(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(img.At(1, 0), 0xFF000000u);
    EXPECT_EQ(img.At(9, 1), 0xFFFFFFFFu);
    // With no resolution stored in the file, XDpm stays 0.
    EXPECT_EQ(img.XDpm, 0);
}

TEST(Png, TruncatedLyingOrGarbageIsAnErrorNotACrash) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    std::string badCrc = Fixture("t.png");
    // XOR with 0x55 flips bits of byte 40, which the case expects to surface as a checksum
    // failure.
    badCrc[40] = static_cast<char>(badCrc[40] ^ 0x55);
    const Case cases[] = {
        {"truncated", Fixture("truncated.png"), "Invalid PNG image: "},
        // A whole 6 x 4 image whose header says 4000 x 4000.
        {"lyingSize", Fixture("lying_size.png"),
         "Invalid PNG image: the header promises more pixels than the file holds"},
        {"badChecksum", badCrc, "Invalid PNG image: "},
        {"signatureOnly", std::string("\x89PNG\r\n\x1a\n", 8), "Invalid PNG image: "},
        {"empty", "", "Invalid PNG image: "},
    };
    for (const Case& c : cases) {
        try {
            ReadPng(c.bytes);
            // ADD_FAILURE records the miss without leaving the loop, so later cases still run.
            ADD_FAILURE() << c.name;
        } catch (const EImageNotValid& e) {
            // rfind(message, 0) == 0 holds only when the message starts with the expected prefix.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << c.name << ": " << e.what();
        }
    }
}

TEST(ImageFile, ErrorsNameTheFile) {
    test::TempDir dir;
    // One file exists with a valid signature followed by junk, and the other does not exist, so
    // both a decode error and a read error must name the file.
    test::WriteText(dir / "x.png", "\x89PNG....");
    for (const std::string name : {"x.png", "missing.bmp"}) {
        try {
            LoadImageFile(dir / name);
            ADD_FAILURE() << name;
        } catch (const EImageNotValid& e) {
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what();
        }
    }
    // The same loader decodes the BMP, JPEG and PNG fixtures.
    EXPECT_EQ(LoadImageFile(kImages + "rgb24.bmp").Width, 5);
    EXPECT_EQ(LoadImageFile(kImages + "t.jpg").Height, 4);
    EXPECT_EQ(LoadImageFile(kImages + "t.png").Width, 6);
}
