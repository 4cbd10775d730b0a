#include "pdf/Helper/PVImage.h"

#include "support/TestAppHome.h"

#include <gtest/gtest.h>

namespace {

// A GIF of a logical screen of size × size whose frames each paint one pixel: tiny as a file,
// a full screen per frame once decoded.
QByteArray gifCapFrames(int size, int frames)
{
    QByteArray gif("GIF89a");
    auto little = [&](int value) {
        gif.append(char(value & 0xFF));
        gif.append(char((value >> 8) & 0xFF));
    };
    little(size);
    little(size);
    gif.append("\x80\x00\x00", 3);                      // a global table of two colours
    gif.append("\x00\x00\x00\xFF\xFF\xFF", 6);          // black, white
    gif.append("\x21\xFF\x0BNETSCAPE2.0\x03\x01\x00\x00\x00", 19);
    for (int i = 0; i < frames; ++i) {
        gif.append("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8); // 0.1 s
        gif.append("\x2C\x00\x00\x00\x00\x01\x00\x01\x00\x00", 10);
        gif.append("\x02\x02\x44\x01\x00", 5);
    }
    gif.append('\x3B');
    return gif;
}

class AnimatedImageCapTest : public TestAppHomeFixture
{
};

} // namespace

TEST_F(AnimatedImageCapTest, AGifThatWouldDecodeToGigabytesShowsItsFirstFrameStill)
{
    // A few frames of a small screen animate as written.
    const auto small = PVImage::animatedGIFWithData(gifCapFrames(10, 5));
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->frames.size(), 5);
    EXPECT_NEAR(small->duration, 0.5, 0.01);

    // 200 frames of a 1000 × 1000 screen (a file of a few kilobytes; 800 MB decoded) and 100,000
    // frames of a small one: the first frame, still.
    for (const auto &[size, frames] : {std::pair{1000, 200}, std::pair{10, 100000}}) {
        SCOPED_TRACE(frames);
        const QByteArray gif = gifCapFrames(size, frames);
        EXPECT_LT(gif.size(), 3'000'000);
        const auto capped = PVImage::animatedGIFWithData(gif);
        ASSERT_TRUE(capped.has_value());
        EXPECT_EQ(capped->frames.size(), 1);
        EXPECT_EQ(capped->frames.first().size(), QSize(size, size));
        EXPECT_EQ(capped->duration, 0);
    }
}
