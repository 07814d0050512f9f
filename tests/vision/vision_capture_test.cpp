// The part of the camera picture a photo keeps.
#include "vision/vision_capture.h"

#include <gtest/gtest.h>

namespace wordsky::vision {
namespace {

TEST(CaptureRect, ColumnsFrom60AndRowsFrom45ToTheirShareOfThePicture) {
    struct Case {
        int w, h;
        int left, right, bottom, top;
    } cases[] = {
        {1080, 1920, 60, 720, 45, 1743},  // ceil(1920 / 1.102) = ceil(1742.29)
        {1920, 1080, 60, 1280, 45, 981},  // ceil(980.03)
        {640, 480, 60, 427, 45, 436},     // ceil(426.67), ceil(435.57)
        {91, 50, 60, 61, 45, 46},        {60, 45, 60, 60, 45, 45},  // nothing left
        {30, 20, 30, 30, 20, 20},        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        const CaptureRect r = captureRect(c.w, c.h);
        EXPECT_EQ(r.left, c.left) << c.w << "x" << c.h;
        EXPECT_EQ(r.right, c.right) << c.w << "x" << c.h;
        EXPECT_EQ(r.bottom, c.bottom) << c.w << "x" << c.h;
        EXPECT_EQ(r.top, c.top) << c.w << "x" << c.h;
    }
}

TEST(CapturePhoto, RowsCountFromTheBottomOfTheCameraPicture) {
    Picture camera(300, 200, 0x000000FF);
    camera.setPixel(60, 199 - 45, 0xFF0000FF);    // first kept column, lowest kept row
    camera.setPixel(199, 200 - 182, 0x00FF00FF);  // last kept column, highest kept row
    camera.setPixel(60, 199 - 44, 0x0000FFFF);    // just below the photo
    const Picture photo = capturePhoto(camera);
    ASSERT_EQ(photo.width, 200 - 60);   // ceil(300 / 1.5) = 200
    ASSERT_EQ(photo.height, 182 - 45);  // ceil(200 / 1.102) = 182
    EXPECT_EQ(photo.pixel(0, photo.height - 1), 0xFF0000FFu);
    EXPECT_EQ(photo.pixel(photo.width - 1, 0), 0x00FF00FFu);
    for (int x = 0; x < photo.width; ++x) EXPECT_NE(photo.pixel(x, photo.height - 1), 0x0000FFFFu);
    EXPECT_TRUE(capturePhoto(Picture(50, 40)).empty());
}

}  // namespace
}  // namespace wordsky::vision
