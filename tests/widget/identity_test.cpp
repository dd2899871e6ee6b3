// The program's identity in the toolkit: window icon, version, desktop file
// name.
#include "support.h"

#include "app/identity.h"
#include "assets/assets.h"
#include "cover/picture/picture.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstring>

using namespace testsupport;

namespace {

// What our own decoder makes of the built-in icon file, for one size
// (0: the entry a picture box would show).
QImage decodedIcon(int size)
{
    picture::Options options;
    options.iconSize = size;
    const auto r = picture::decode(assets::applicationIcon(), options);
    if (!r.picture)
        return {};
    const picture::Frame& f = r.picture->frames[0];
    QImage image(f.width, f.height, QImage::Format_ARGB32);
    for (int y = 0; y < f.height; ++y)
        std::memcpy(image.scanLine(y), f.pixels.data() + static_cast<std::size_t>(y) * f.width,
            static_cast<std::size_t>(f.width) * 4);
    return image;
}

// setUpApplication() changes process-wide state; the other tests expect the
// toolkit's defaults back.
struct ApplicationSetUp {
    ApplicationSetUp()
        : font(QApplication::font())
    {
        app::setUpApplication();
    }
    ~ApplicationSetUp()
    {
        QApplication::setFont(font);
        QApplication::setWindowIcon(QIcon());
        QApplication::setApplicationVersion(QString());
        QGuiApplication::setDesktopFileName(QString());
    }
    QFont font;
};

} // namespace

TEST(Identity, WindowIconHoldsTheDecodersLargeAndSmallImages)
{
    const QIcon icon = app::applicationIcon();
    const QList<QSize> sizes = icon.availableSizes();
    EXPECT_TRUE(sizes.contains(QSize(32, 32)));
    EXPECT_TRUE(sizes.contains(QSize(16, 16)));

    const QImage large = decodedIcon(0), small = decodedIcon(16);
    ASSERT_EQ(large.size(), QSize(32, 32));
    ASSERT_EQ(small.size(), QSize(16, 16));
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32), large);
    EXPECT_EQ(icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32), small);
    // The small icon is its own drawing, not the large one scaled down.
    EXPECT_NE(large.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), small);
}

TEST(Identity, TheMainWindowTakesTheApplicationIconVersionAndDesktopName)
{
    ApplicationSetUp setUp;
    EXPECT_EQ(QApplication::applicationVersion(), QStringLiteral("1.0.0.0"));
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("io.github.covermaker.CoverMaker"));
    auto form = buildStoredForm();
    ASSERT_TRUE(form);
    const QIcon icon = form->window()->windowIcon();
    EXPECT_TRUE(icon.availableSizes().contains(QSize(16, 16)));
    EXPECT_EQ(icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32), decodedIcon(0));
}
