// MAINICON as the program and the two builds carry it: the Qt resource the window
// loads, and the ICO a Windows build links in, must show the picture of MAINICON.png.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QSet>
#include <QString>

#include <ostream>
#include <string>

namespace {

const QString kIconDir = QStringLiteral(SERIPORT_ICON_DIR);

// Transparent pixels compare equal whatever colour they hide: the PNG keeps its
// palette's first colour there, the ICO black.
QImage normalized(const QImage& image) {
    QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x)
            if (qAlpha(argb.pixel(x, y)) == 0) argb.setPixel(x, y, 0);
    return argb;
}

TEST(MainIcon, IsA32By32SixteenColourPictureWithTransparentCorners) {
    const QImage icon(kIconDir + "/MAINICON.png");
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.width(), 32);
    EXPECT_EQ(icon.height(), 32);
    EXPECT_EQ(icon.format(), QImage::Format_Indexed8) << "read from a palette PNG";
    EXPECT_LE(icon.colorCount(), 16);

    const QImage argb = normalized(icon);
    QSet<QRgb> used;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) used.insert(argb.pixel(x, y));
    EXPECT_LE(used.size(), 16);
    EXPECT_GT(used.size(), 2) << "a picture, not a blank";
    for (const auto& [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}})
        EXPECT_EQ(qAlpha(argb.pixel(x, y)), 0) << "corner " << x << "," << y;
    EXPECT_EQ(qAlpha(argb.pixel(16, 16)), 255) << "the middle is drawn";
}

struct Copy {
    const char* name;
    QString path;
};
void PrintTo(const Copy& copy, std::ostream* os) {
    *os << copy.name;
}

class MainIconCopy : public testing::TestWithParam<Copy> {};

TEST_P(MainIconCopy, ShowsThePictureOfMainIconPng) {
    const QImage reference = normalized(QImage(kIconDir + "/MAINICON.png"));
    ASSERT_FALSE(reference.isNull());
    const QImage copy(GetParam().path);
    ASSERT_FALSE(copy.isNull()) << GetParam().path.toStdString() << " does not load";
    ASSERT_EQ(copy.size(), reference.size());
    const QImage argb = normalized(copy);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(argb.pixel(x, y), reference.pixel(x, y)) << "pixel " << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(
    Builds, MainIconCopy,
    testing::Values(Copy{"CompiledInResource", QStringLiteral(":/MAINICON.png")},
                    Copy{"WindowsIco", kIconDir + "/MAINICON.ico"}),
    [](const testing::TestParamInfo<Copy>& info) { return std::string(info.param.name); });

}  // namespace
