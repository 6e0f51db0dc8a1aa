// Tests of base64 and image header reading.
#include "content/media.h"

#include <gtest/gtest.h>

namespace {

// Checks base64 text and the type and pixel size read from hand-built PNG, GIF and JPEG headers,
// then that cut-off headers give no result.
TEST(Base64, EncodesEveryPaddingCase) {
  EXPECT_EQ(dev::content::base64(""), "");
  EXPECT_EQ(dev::content::base64("f"), "Zg==");
  EXPECT_EQ(dev::content::base64("fo"), "Zm8=");
  EXPECT_EQ(dev::content::base64("foo"), "Zm9v");
  EXPECT_EQ(dev::content::base64(std::string("\xff\x00\x80", 3)), "/wCA");
}

TEST(ImageInfo, ReadsPixelSizeFromHeaders) {
  // The length is passed because the bytes hold NULs. Width is 00 00 03 20, big-endian, so 3 * 256
  // + 32 = 800.
  const std::string png = std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x03\x20\0\0\x02\x58", 24);
  // GIF sizes are little-endian: 40 01 is 0x0140, or 320.
  const std::string gif = std::string("GIF89a\x40\x01\xf0\x00", 10);
  // SOI, an APP0 segment of 16 bytes, then SOF0 with height 0x01e0 and width 0x0280.
  const std::string jpeg = std::string("\xff\xd8\xff\xe0\x00\x10", 6) + std::string(14, '\0') +
                           std::string("\xff\xc0\x00\x11\x08\x01\xe0\x02\x80", 9);
  struct Case {
    const char* name;
    std::string bytes;
    const char* type;
    int w, h;
  };
  const Case cases[] = {
      {"Png", png, "image/png", 800, 600},
      {"Gif", gif, "image/gif", 320, 240},
      {"Jpeg", jpeg, "image/jpeg", 640, 480},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto info = dev::content::imageInfo(c.bytes);
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->mediaType, c.type);
    EXPECT_EQ(info->width, c.w);
    EXPECT_EQ(info->height, c.h);
  }
  EXPECT_FALSE(dev::content::imageInfo("not an image").has_value());
  // Twenty bytes of the PNG keep the width but lose the height.
  EXPECT_FALSE(dev::content::imageInfo(png.substr(0, 20)).has_value());
  // The cut falls right after the SOF0 marker at offset 20, before its size fields.
  EXPECT_FALSE(dev::content::imageInfo(jpeg.substr(0, 22)).has_value());
}

}  // namespace
