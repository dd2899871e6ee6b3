// The engine as the program carries it: the built-in image is written out,
// loaded like the program loads it, and attached to offscreen windows.
#include "skin/catalogue.h"
#include "skin/core/engine_deploy.h"
#include "skin/deploy.h"
#include "skin/load_skin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Runs several rounds of event processing, since handling one event (a show, a frame being added,
// a move) can post further events the checks depend on.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// The main window's shape: a fixed 819x868 top-level whose controls live in a
// client widget kept at contentsRect().
class MainLike : public QWidget {
public:
    MainLike()
        : client(new QWidget(this))
    {
        // No minimise or maximise hint, so the framed window shows a close button only, which the
        // caption-button counts below rely on.
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowCloseButtonHint);
        setFixedSize(819, 868);
        setWindowTitle(QString::fromUtf8("闲谈客 封面工坊"));
        // corner spans from the client's origin to the layout's farthest edges, so if corner fits
        // inside contentsRect, every control does.
        corner = new QWidget(client);
        // The right-most and lowest control edges of the stored layout.
        corner->setGeometry(0, 0, 816, 832);
        client->setGeometry(contentsRect());
    }
    QWidget* client;
    QWidget* corner;

protected:
    // When a frame changes the window's contents margins, the client moves to the new
    // contentsRect. Without this, the client would keep the old geometry and the checks comparing
    // it with contentsRect would fail.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ContentsRectChange)
            client->setGeometry(contentsRect());
        return QWidget::event(e);
    }
};

// The frame is a direct child with this object name. Returns nullptr for a window that has none.
QWidget* frameOf(QWidget* w)
{
    return w->findChild<QWidget*>(QStringLiteral("SkinH_WindowFrame"), Qt::FindDirectChildrenOnly);
}

// isHidden reflects an explicit hide rather than on-screen visibility, so the count matches the
// buttons the frame keeps for the window's flags. The window must have a frame, because frameOf's
// result is dereferenced.
QList<QAbstractButton*> visibleCaptionButtons(QWidget* w)
{
    QList<QAbstractButton*> out;
    for (QAbstractButton* b : frameOf(w)->findChildren<QAbstractButton*>())
        if (!b->isHidden())
            out << b;
    return out;
}

class SkinEngine : public ::testing::Test {
protected:
    // Runs once for the whole suite. The engine is written into a per-process temporary folder and
    // loaded there. Every test then shares this binding and whatever skin was attached last.
    static void SetUpTestSuite()
    {
        dir = new std::string(std::filesystem::temp_directory_path() / ("skin_engine_" + std::to_string(::getpid())));
        std::filesystem::create_directories(*dir);
        binding = new skin::EngineBinding(skin::core::EnginePlaces{*dir, std::nullopt, true}, skin::engineImage());
        binding->prepare();
    }
    // Calls the loaded entry point with the skin's bytes and size. The tests treat 0 as accepted
    // and any other value as refused.
    static int attach(std::span<const unsigned char> skin)
    {
        return binding->entryPoint()(skin.data(), static_cast<int>(skin.size()), "", 0, 0, 0);
    }
    static inline std::string* dir = nullptr;
    static inline skin::EngineBinding* binding = nullptr;
};

} // namespace

TEST_F(SkinEngine, TheWrittenOutFileIsTheBuiltInImage)
{
    std::ifstream in(*dir + "/SkinH_EL.dll", std::ios::binary);
    const std::vector<unsigned char> file{std::istreambuf_iterator<char>(in), {}};
    const auto image = skin::engineImage();
    ASSERT_EQ(file.size(), image.size());
    EXPECT_TRUE(std::equal(file.begin(), file.end(), image.begin()));
    // The written file is an ELF shared object, checked by its four-byte magic.
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4),
              "\x7F"
              "ELF");
    // The folder was new and empty before prepare(), so the engine had to be written out.
    EXPECT_EQ(binding->source(), skin::core::EngineSource::Written);
}

TEST_F(SkinEngine, RefusedSkinsChangeNothing)
{
    QStyle* style = QApplication::style();
    const QString styleName = style->metaObject()->className();
    const QPalette palette = QApplication::palette();
    MainLike w;
    const auto good = skin::catalogueEntry(25);
    std::vector<unsigned char> corrupt(good.begin(), good.end());
    // XOR with 0x55 always changes the byte, so the middle of the skin is damaged while its size
    // stays the same.
    corrupt[corrupt.size() / 2] ^= 0x55;
    std::vector<unsigned char> badMagic(good.begin(), good.end());
    badMagic[0] = 'X';
    const std::vector<unsigned char> cut(good.begin(), good.begin() + 100);

    // Null data and a zero size must be refused as well as damaged skins.
    EXPECT_NE(binding->entryPoint()(nullptr, 100, "", 0, 0, 0), 0);
    EXPECT_NE(binding->entryPoint()(good.data(), 0, "", 0, 0, 0), 0);
    EXPECT_NE(attach(corrupt), 0);
    EXPECT_NE(attach(badMagic), 0);
    EXPECT_NE(attach(cut), 0);
    // A refused skin must leave the application style, its class and the palette as they were, and
    // must add no frame to an existing window.
    EXPECT_EQ(QApplication::style(), style);
    EXPECT_EQ(QString(QApplication::style()->metaObject()->className()), styleName);
    EXPECT_EQ(QApplication::palette(), palette);
    EXPECT_EQ(w.contentsRect(), w.rect()) << "no frame on a refused skin";
}

TEST_F(SkinEngine, MainWindowKeepsItsOuterSizeAndHoldsItsControls)
{
    // Checks that attaching frames both a window that already exists and one created afterwards.
    MainLike before; // exists at attach time
    ASSERT_EQ(attach(skin::catalogueEntry(25)), 0);
    MainLike after; // made after the attach
    for (MainLike* w : {&before, &after}) {
        w->show();
        settle();
        EXPECT_EQ(w->size(), QSize(819, 868));
        // With the native frame gone, the outer size equals the widget size, and the skin's frame
        // must fit inside the fixed 819x868.
        EXPECT_EQ(w->frameGeometry().size(), QSize(819, 868));
        EXPECT_TRUE(w->windowFlags() & Qt::FramelessWindowHint);
        const QRect client = w->contentsRect();
        EXPECT_GE(client.width(), 816);
        EXPECT_GE(client.height(), 832);
        EXPECT_EQ(w->client->geometry(), client);
        // corner's rectangle is mapped into the window's coordinates so it can be tested against
        // contentsRect.
        const QRect corner(w->corner->mapTo(w, QPoint(0, 0)), w->corner->size());
        EXPECT_TRUE(client.contains(corner)) << "controls out to 816x832 lie inside the client area";
        ASSERT_NE(frameOf(w), nullptr);
        // Close only: no minimise or maximise button on this window.
        EXPECT_EQ(visibleCaptionButtons(w).size(), 1);
    }
}

TEST_F(SkinEngine, EverySkinKeepsTheClientAreaLargeEnough)
{
    MainLike w;
    w.show();
    // Catalogue entries are numbered 1 to kCatalogueSize. Every one must leave at least 816x832 of
    // client area inside the fixed 819x868 window.
    for (int n = 1; n <= skin::kCatalogueSize; ++n) {
        ASSERT_EQ(attach(skin::catalogueEntry(n)), 0) << n;
        settle();
        EXPECT_EQ(w.size(), QSize(819, 868)) << n;
        EXPECT_GE(w.contentsRect().width(), 816) << n;
        EXPECT_GE(w.contentsRect().height(), 832) << n;
        EXPECT_EQ(w.client->geometry(), w.contentsRect()) << n;
    }
    // Leaves the shared engine on skin 25 rather than on the last catalogue entry.
    ASSERT_EQ(attach(skin::catalogueEntry(25)), 0);
}

TEST_F(SkinEngine, TheCloseButtonClosesTheWindow)
{
    ASSERT_EQ(attach(skin::catalogueEntry(25)), 0);
    MainLike w;
    w.show();
    settle();
    const auto buttons = visibleCaptionButtons(&w);
    ASSERT_EQ(buttons.size(), 1);
    EXPECT_EQ(buttons[0]->focusPolicy(), Qt::NoFocus) << "caption buttons stay out of the Tab sequence";
    buttons[0]->click();
    settle();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(SkinEngine, DraggingTheCaptionMovesTheWindow)
{
    // In the program's order: the window exists, hidden, when the skin is
    // attached. (A window the offscreen platform made before it was framed
    // keeps a frame margin there, which would skew the positions.)
    MainLike w;
    w.move(100, 100);
    ASSERT_EQ(attach(skin::catalogueEntry(25)), 0);
    w.show();
    settle();
    const QPoint start = w.pos();
    QWidget* frame = frameOf(&w);
    const QPoint grip(200, 12); // on the caption, clear of the title's buttons
    // Sends straight to the frame widget with matching local and global positions. The left button
    // is held on press and move and released on release.
    const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, frame->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(frame, &e);
    };
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    // Global positions move with the window, so each step is from the grip.
    send(QEvent::MouseMove, grip + QPoint(30, 20), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, grip + QPoint(30, 20), Qt::NoButton);
    settle();
    // A drag of (30, 20) from the grip moves the window by exactly that offset.
    EXPECT_EQ(w.pos(), start + QPoint(30, 20));
}

TEST_F(SkinEngine, ResizableWindowsStillMoveFromTheWholeCaption)
{
    // A resizable window resizes from its border ring; the caption next to
    // the corner, where the icon sits, still moves it.
    QWidget w;
    w.resize(500, 300);
    w.move(100, 100);
    ASSERT_EQ(attach(skin::catalogueEntry(25)), 0);
    w.show();
    settle();
    QWidget* frame = frameOf(&w);
    ASSERT_NE(frame, nullptr);
    const QPoint start = w.pos();
    // Six pixels in from the left edge, on the caption beside the corner where a resize could
    // begin.
    const QPoint grip(6, 14);
    const auto send = [&](QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, frame->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(frame, &e);
    };
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton);
    send(QEvent::MouseMove, grip + QPoint(-10, 25), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, grip + QPoint(-10, 25), Qt::NoButton);
    settle();
    EXPECT_EQ(w.pos(), start + QPoint(-10, 25));
    // The size is unchanged, so the press was taken as a move and not a resize.
    EXPECT_EQ(w.size(), QSize(500, 300));
}

TEST_F(SkinEngine, AFramedWindowStaysFramelessWhenItsFlagsChange)
{
    ASSERT_EQ(attach(skin::catalogueEntry(25)), 0);
    MainLike w;
    w.show();
    settle();
    // As a program does it: new flags (without the frameless one), then show.
    w.setWindowFlags((w.windowFlags() & ~Qt::FramelessWindowHint) | Qt::WindowMinimizeButtonHint);
    w.show();
    settle();
    // The engine puts the frameless hint back when the window is shown again with its new flags.
    EXPECT_TRUE(w.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(visibleCaptionButtons(&w).size(), 2) << "close and now minimise";
}

TEST_F(SkinEngine, DialogsGetTheFrameAndTheStyle)
{
    ASSERT_EQ(attach(skin::catalogueEntry(25)), 0);
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* edit = new QLineEdit(&dialog);
    auto* ok = new QPushButton(QStringLiteral("OK"), &dialog);
    layout->addWidget(edit);
    layout->addWidget(ok);
    dialog.show();
    settle();
    ASSERT_NE(frameOf(&dialog), nullptr);
    EXPECT_TRUE(dialog.contentsRect().contains(ok->geometry()));
    EXPECT_TRUE(dialog.contentsRect().contains(edit->geometry()));
    // The caption sits above the contents, so the content area starts more than 16 pixels down.
    EXPECT_GT(dialog.contentsRect().top(), 16) << "room for the caption";
    EXPECT_EQ(QString(QApplication::style()->metaObject()->className()), "skin::engine::SkinStyle");
    // The palette is the skin's: skin 25 is a warm parchment.
    const QColor window = QApplication::palette().color(QPalette::Window);
    EXPECT_GT(window.red(), window.blue());
    dialog.close();
}

TEST_F(SkinEngine, ReattachingUpdatesFramedWindows)
{
    ASSERT_EQ(attach(skin::catalogueEntry(25)), 0);
    MainLike w;
    w.show();
    settle();
    const QRect under25 = w.contentsRect();
    ASSERT_EQ(attach(skin::catalogueEntry(5)), 0); // a thinner caption and thicker bottom
    settle();
    // Skin 5's different caption and bottom change the contents margins, and the
    // ContentsRectChange handler moves the client with them.
    EXPECT_NE(w.contentsRect(), under25);
    EXPECT_EQ(w.client->geometry(), w.contentsRect());
    // Re-attaching updates the existing frame rather than adding a second one.
    EXPECT_EQ(w.findChildren<QWidget*>(QStringLiteral("SkinH_WindowFrame"), Qt::FindDirectChildrenOnly).size(), 1);
    // Leaves the shared engine on skin 25 for later tests.
    ASSERT_EQ(attach(skin::catalogueEntry(25)), 0);
}
