// skinsheet <skins-dir> <overview.png> [<detail.png> [<dialogs.png> <skin>]]
// Attaches each skin in turn (Skin1.she .. Skin33.she from the directory) and
// grabs a representative main window: caption, push buttons in each state,
// edit boxes, a label. The overview shows whole windows, the detail sheet the
// upper part at half size; the dialogs sheet a message box and the file
// dialog under one skin. Runs on any platform, offscreen included.
#include "skin/engine/skinh_api.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdio>

// Declared here with C linkage and the SKINH_CALL convention; attach() treats a return of 0 as the
// skin being accepted.
extern "C" int SKINH_CALL SkinH_AttachRes(const unsigned char*, int, const char*, int, int, int);

namespace {

// Paints a 32x32 transparent image with antialiasing and wraps it as an icon, so every skinned
// caption has an icon to draw.
QIcon bookIcon()
{
    QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor("#6b4a2a"), 1.2));
    p.setBrush(QColor("#fbf3df"));
    p.drawRoundedRect(QRectF(2.5, 6.5, 13, 20), 1.5, 1.5);
    p.drawRoundedRect(QRectF(16.5, 6.5, 13, 20), 1.5, 1.5);
    p.fillRect(QRectF(15, 4, 2, 26), QColor("#c0392b"));
    p.fillRect(QRectF(5, 10, 8, 6), QColor("#7fb0d8"));
    p.fillRect(QRectF(19, 10, 8, 4), QColor("#8a6a4a"));
    return QIcon(QPixmap::fromImage(img));
}

// Fixed-size sample window whose child client_ always fills contentsRect(), so the controls sit
// inside whatever margins the attached skin reserves for caption and frame.
class SampleWindow : public QWidget {
public:
    SampleWindow()
        : client_(new QWidget(this))
    {
        // CustomizeWindowHint plus only the title, system-menu and close hints asks for a caption
        // whose sole button is close.
        setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowCloseButtonHint);
        // Every grab has the same size, which main() relies on when it crops 816x256 and scales
        // into fixed sheet cells.
        setFixedSize(819, 868);
        setWindowTitle(QString::fromUtf8("闲谈客 封面工坊"));
        setWindowIcon(bookIcon());
        client_->setAutoFillBackground(true);
        // The client is painted with the palette's Button colour, so the skin's palette shows
        // behind the controls.
        client_->setBackgroundRole(QPalette::Button);

        auto* label = new QLabel(QString::fromUtf8("按钮：普通 / 悬停 / 按下 / 焦点 / 禁用"), client_);
        label->setGeometry(16, 10, 400, 20);
        const char* captions[] = {"加载课本图片", "生成效果", "按下", "焦点", "禁用"};
        // Five 116px buttons at a 124px pitch: button i starts at x = 16 + 124*i, so the last
        // spans 512 to 628.
        for (int i = 0; i < 5; ++i) {
            auto* b = new QPushButton(QString::fromUtf8(captions[i]), client_);
            b->setGeometry(16 + i * 124, 34, 116, 36);
            buttons_[i] = b;
        }
        // Forces the sheet's states without a mouse: index 1 is marked as under the mouse, index 2
        // is held down and index 4 is disabled; index 3 gets focus later through focusSample().
        buttons_[1]->setAttribute(Qt::WA_UnderMouse, true);
        buttons_[2]->setDown(true);
        buttons_[4]->setEnabled(false);

        auto* edit = new QLineEdit(QString::fromUtf8("人 民 教 育 出 版 社"), client_);
        edit->setGeometry(16, 84, 232, 32);
        auto* edit2 = new QLineEdit(QString::fromUtf8("禁用的编辑框"), client_);
        edit2->setGeometry(264, 84, 160, 32);
        edit2->setEnabled(false);
        auto* memo = new QPlainTextEdit(QString::fromUtf8("义务教育课程标准实验教科书\n语文 七年级 上册"), client_);
        memo->setGeometry(440, 84, 344, 64);
        auto* hint = new QLabel(QString::fromUtf8("建议图片上面以白色为主，比如 白云天空"), client_);
        hint->setGeometry(16, 124, 400, 24);

        auto* cover = new QLabel(client_);
        cover->setGeometry(16, 164, 540, 640);
        cover->setStyleSheet("background: #e9dfc6; border: 1px solid #b8a47a;");
        auto* title = new QLabel(QString::fromUtf8("语文"), cover);
        title->setStyleSheet(
            "font-size: 64px; font-weight: bold; color: #b0302a; background: transparent; border: none;");
        title->setGeometry(190, 120, 200, 90);
        placeClient();
    }
    void focusSample() { buttons_[3]->setFocus(); }

protected:
    // Contents margins can change once a skin takes over the window, so the client is re-placed on
    // a contents-rect change as well as on a resize.
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::ContentsRectChange || e->type() == QEvent::Resize)
            placeClient();
        return QWidget::event(e);
    }

private:
    void placeClient() { client_->setGeometry(contentsRect()); }
    QWidget* client_;
    QPushButton* buttons_[5] = {};
};

// A missing or unreadable file yields an empty array, which is still handed to attach().
QByteArray readSkin(const QDir& dir, int n)
{
    QFile f(dir.filePath(QString("Skin%1.she").arg(n)));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool attach(const QByteArray& skin)
{
    return SkinH_AttachRes(reinterpret_cast<const unsigned char*>(skin.constData()), int(skin.size()), "", 0, 0, 0)
        == 0;
}

// Several passes of processEvents let showing, activation and posted repaints finish before the
// grab.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// Activating first makes the caption draw in its active state before grab() renders the widget.
QImage grabWindow(QWidget* w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    settle();
    return w->grab().toImage();
}

} // namespace

int main(int argc, char** argv)
{
    // Usage errors return 2, apart from the 1 that means a skin was refused.
    if (argc < 3) {
        std::fprintf(stderr, "usage: skinsheet <skins-dir> <overview.png> [<detail.png> [<dialogs.png> <skin>]]\n");
        return 2;
    }
    QApplication app(argc, argv);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(12);
    QApplication::setFont(font);
    const QDir dir(QString::fromLocal8Bit(argv[1]));

    // Six columns by six rows of 246x280 cells give 36 slots for 33 skins; each cell is a 14px
    // number strip above a 246x260 image.
    constexpr int cols = 6, cellW = 246, cellH = 280;
    QImage overview(cols * cellW, 6 * cellH, QImage::Format_RGB32);
    overview.fill(QColor("#808080"));
    constexpr int dcols = 4, dW = 410, dH = 130;
    QImage detail(dcols * dW, 9 * dH, QImage::Format_RGB32);
    detail.fill(QColor("#808080"));
    QPainter po(&overview), pd(&detail);
    po.setRenderHint(QPainter::SmoothPixmapTransform);
    pd.setRenderHint(QPainter::SmoothPixmapTransform);
    po.setPen(Qt::white);

    int failures = 0;
    // A refused skin is counted and skipped, so its cells stay grey.
    for (int n = 1; n <= 33; ++n) {
        if (!attach(readSkin(dir, n))) {
            std::fprintf(stderr, "skinsheet: skin %d refused\n", n);
            ++failures;
            continue;
        }
        // A new window is built for each skin and destroyed at the end of the iteration.
        SampleWindow w;
        w.focusSample();
        const QImage shot = grabWindow(&w);
        // SKINSHEET_DUMP=<dir> also keeps every window at full size.
        if (const QByteArray dump = qgetenv("SKINSHEET_DUMP"); !dump.isEmpty())
            shot.save(QDir(QString::fromLocal8Bit(dump)).filePath(QString("window%1.png").arg(n)));
        const int i = n - 1;
        // Skin n fills slot n-1 in row-major order; for example, skin 8 gives i = 7, which is
        // column 1, row 1, at (246, 280).
        const QRect cell((i % cols) * cellW, (i / cols) * cellH, cellW, cellH);
        po.drawImage(QRect(cell.x() + 0, cell.y() + 14, 246, 260), shot);
        po.drawText(QRect(cell.x(), cell.y(), cellW, 14), Qt::AlignCenter, QString::number(n));
        const QRect dcell((i % dcols) * dW, (i / dcols) * dH, dW, dH);
        // The upper-left 816x256 of the 819x868 grab holds the caption and controls; halving it to
        // 408x128 leaves a 2px grey gap in the 410x130 cell.
        pd.drawImage(dcell.adjusted(0, 0, -2, -2),
                     shot.copy(0, 0, 816, 256).scaled(408, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        pd.setPen(Qt::red);
        pd.drawText(dcell.adjusted(4, 100, 0, 0), Qt::AlignLeft | Qt::AlignTop, QString::number(n));
    }
    po.end();
    pd.end();
    overview.save(QString::fromLocal8Bit(argv[2]));
    if (argc > 3)
        detail.save(QString::fromLocal8Bit(argv[3]));

    if (argc > 5) {
        // toInt() gives 0 for a non-numeric argument, so readSkin then looks for Skin0.she.
        attach(readSkin(dir, QString(argv[5]).toInt()));
        QMessageBox box(QMessageBox::Critical, QString::fromUtf8("错误"),
                        QString::fromUtf8("运行时出错!\n\n错误信息：无法找到指定DLL库文件"), QMessageBox::Ok);
        const QImage boxShot = grabWindow(&box);
        QFileDialog dlg(nullptr, QString::fromUtf8("打开"), QDir::homePath(), "JPEG (*.jpg)");
        // A non-native dialog is a Qt widget, so grab() can render it like the message box.
        dlg.setOption(QFileDialog::DontUseNativeDialog);
        dlg.resize(640, 420);
        const QImage dlgShot = grabWindow(&dlg);
        // The two grabs sit side by side with 10px margins and a 10px gap; the height is the
        // taller grab plus 20.
        QImage sheet(boxShot.width() + dlgShot.width() + 30, std::max(boxShot.height(), dlgShot.height()) + 20,
                     QImage::Format_RGB32);
        sheet.fill(QColor("#808080"));
        QPainter p(&sheet);
        p.drawImage(10, 10, boxShot);
        p.drawImage(boxShot.width() + 20, 10, dlgShot);
        p.end();
        sheet.save(QString::fromLocal8Bit(argv[4]));
    }
    // Returns 1 if any skin was refused, even though the sheets were still written.
    return failures ? 1 : 0;
}
