#include "coveractions.h"

#include "app/canvas.h"
#include "app/covernote.h"
#include "app/coverquestion.h"
#include "app/form.h"
#include "app/mainwindow.h"
#include "assets/cover_styles.h"
#include "cover/actions.h"
#include "cover/colours.h"
#include "cover/commondlghost.h"
#include "cover/core/commondlg_settings.h"
#include "cover/core/picbox_settings.h"
#include "cover/core/translabel_settings.h"
#include "cover/picture/picture.h"
#include "platform/files.h"
#include "platform/gbk.h"

#include <QActionGroup>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIcon>
#include <QImageWriter>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPen>
#include <QPixmap>
#include <QPointer>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <cstddef>

namespace app {

namespace {

// The folder of the last save this run; empty until the first.
QString& lastSaveFolder()
{
    static QString folder;
    return folder;
}

bool isJpegName(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"jpg" || suffix == u"jpeg";
}

QString captionOf(Form& form, std::uint32_t label)
{
    return platform::fromGbk(base::asText(form.get(label, cover::core::TransLabelSettings::kCaption)));
}

// Image data as bytes the illustration frame takes: as they come when the
// picture library knows them (it puts transparency over the frame's
// background itself), else whatever the toolkit makes of them, laid over
// the frame's background and written as a plain bitmap.
base::Bytes pictureBytes(const QMimeData* data, QColor background)
{
    QImage image = qvariant_cast<QImage>(data->imageData());
    for (const QString& format : data->formats()) {
        if (!format.startsWith(u"image/"))
            continue;
        const QByteArray raw = data->data(format);
        const base::ByteView view(reinterpret_cast<const std::uint8_t*>(raw.constData()),
                                  static_cast<std::size_t>(raw.size()));
        if (cover::picture::recognise(view) != cover::picture::Kind::None)
            return base::Bytes(view.begin(), view.end());
        if (image.isNull())
            image = QImage::fromData(raw);
    }
    if (image.isNull())
        return {};
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(background);
    {
        QPainter painter(&flat);
        painter.drawImage(0, 0, image);
    }
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    if (!flat.save(&buffer, "BMP"))
        return {};
    return base::Bytes(bmp.begin(), bmp.end());
}

QColor frameBackground(Form& form)
{
    const base::Value v = form.get(base::entry::PicBox2, cover::core::PicBoxSettings::kBackground);
    const auto* colour = std::get_if<base::Colour>(&v);
    return cover::backgroundColour(colour ? *colour : base::kButtonFace);
}

// A picture file by its first bytes, as the picture library tells kinds.
bool isPictureFile(const QString& path)
{
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(64);
    return cover::picture::recognise(base::ByteView(reinterpret_cast<const std::uint8_t*>(head.constData()),
                                                    static_cast<std::size_t>(head.size())))
        != cover::picture::Kind::None;
}

// A style's entry in the menu: a square of its colour, with a tick on it
// for the style in use (a menu entry with an icon shows no tick of its own).
QIcon styleIcon(std::uint32_t rgb, bool current)
{
    QPixmap icon(16, 16);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.setBrush(QColor::fromRgb(static_cast<QRgb>(rgb)));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 2, 2);
    if (current) {
        const QPointF tick[] = {{4, 8.5}, {7, 11.5}, {12.5, 4.5}};
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(QColor(0, 0, 0, 140), 3.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(tick, 3);
        p.setPen(QPen(Qt::white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(tick, 3);
    }
    return QIcon(icon);
}

} // namespace

QString saveFolder()
{
    return lastSaveFolder().isEmpty() ? platform::picturesFolder() : lastSaveFolder();
}

void forgetSaveFolder()
{
    lastSaveFolder().clear();
}

QString proposedCoverName(Form& form)
{
    QString name;
    for (const QChar c : captionOf(form, base::entry::Label1) + captionOf(form, base::entry::Label2))
        if (!c.isSpace() && c.category() != QChar::Other_Control && !QStringLiteral("/\\:*?\"<>|").contains(c))
            name += c;
    if (name.isEmpty())
        name = QStringLiteral("封面");
    return name + QStringLiteral(".png");
}

bool writeCoverFile(const QImage& image, const QString& path, QString* why)
{
    const bool jpeg = isJpegName(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (why)
            *why = QStringLiteral("无法在这里创建文件（%1）").arg(file.errorString());
        return false;
    }
    QImageWriter writer(&file, jpeg ? "jpeg" : "png");
    if (jpeg)
        writer.setQuality(92);
    if (!writer.write(image)) {
        file.cancelWriting();
        if (why)
            *why = QStringLiteral("无法写入图片（%1）").arg(writer.errorString());
        return false;
    }
    if (!file.commit()) {
        if (why)
            *why = QStringLiteral("无法写完文件（%1）").arg(file.errorString());
        return false;
    }
    return true;
}

void saveCover(Form& form)
{
    MainWindow* window = form.window();
    if (!window || canvasImage(form).isNull() || !coverReadyFor(form, CoverUse::Save))
        return;
    const QString title = QStringLiteral("保存封面");
    QFileDialog dialog(window, title);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QString pngFilter = QStringLiteral("PNG 图片 (*.png)");
    // The same cover at twice the pixels across, sharp on a phone's screen.
    const QString sharpFilter = QStringLiteral("PNG 图片（高清） (*.png)");
    const QString jpegFilter = QStringLiteral("JPEG 图片 (*.jpg *.jpeg)");
    dialog.setNameFilters({pngFilter, sharpFilter, jpegFilter});
    dialog.setDefaultSuffix(QStringLiteral("png"));
    // A name typed without an extension gets the one of the kind chosen.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog, jpegFilter](const QString& filter) {
        dialog.setDefaultSuffix(filter == jpegFilter ? QStringLiteral("jpg") : QStringLiteral("png"));
    });
    dialog.setDirectory(saveFolder());
    dialog.selectFile(proposedCoverName(form));
    cover::fitFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().first();
    lastSaveFolder() = QFileInfo(path).absolutePath();
    // The sharp kind names a PNG; a .jpg typed under it is still a JPEG, at 2x.
    const int scale = dialog.selectedNameFilter() == sharpFilter ? 2 : 1;
    QString why;
    if (!writeCoverFile(canvasImage(form, scale), path, &why))
        QMessageBox::warning(window, title, QStringLiteral("无法保存“%1”：%2。").arg(QFileInfo(path).fileName(), why));
    else
        CoverNote::show(form, QStringLiteral("已保存：") + QFileInfo(path).fileName());
}

void copyCover(Form& form)
{
    if (canvasImage(form).isNull() || !coverReadyFor(form, CoverUse::Copy))
        return;
    copyCanvasToClipboard(form);
    CoverNote::show(form, QStringLiteral("封面已复制"));
}

PictureContent pictureContent(const QMimeData* data)
{
    if (!data)
        return {};
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return isPictureFile(url.toLocalFile()) ? PictureContent{PictureContent::File, url.toLocalFile(), nullptr}
                                                    : PictureContent{};
    if (data->hasImage())
        return {PictureContent::Data, {}, data};
    for (const QString& format : data->formats())
        if (format.startsWith(u"image/"))
            return {PictureContent::Data, {}, data};
    return {};
}

void pasteIllustration(Form& form)
{
    const QString title = QStringLiteral("粘贴图片");
    const PictureContent content = pictureContent(QApplication::clipboard()->mimeData());
    switch (content.kind) {
    case PictureContent::File: cover::loadIllustrationFile(form, content.path); return;
    case PictureContent::Data:
        cover::showIllustrationData(form, pictureBytes(content.data, frameBackground(form)), title);
        return;
    case PictureContent::None:
        QMessageBox::information(form.window(), title, QStringLiteral("剪贴板里没有图片。"));
        return;
    }
}

namespace {
// The frame's picture as the stored layout gives it; false when the layout
// has no readable frame.
bool defaultIllustration(Form& form, base::Bytes& picture)
{
    const core::LayoutEntry* e = form.layout().find(base::entry::PicBox2);
    cover::core::PicBoxSettings stored;
    if (!e || cover::core::PicBoxSettings::read(e->settings, stored) != base::RecordError::None)
        return false;
    picture = std::move(stored.picture);
    return true;
}
} // namespace

bool showsDefaultIllustration(Form& form)
{
    base::Bytes picture;
    return defaultIllustration(form, picture)
        && form.get(base::entry::PicBox2, cover::core::PicBoxSettings::kPicture) == base::Value(std::move(picture));
}

void restoreDefaultIllustration(Form& form)
{
    base::Bytes picture;
    if (!defaultIllustration(form, picture))
        return;
    form.set(base::entry::PicBox2, cover::core::PicBoxSettings::kPicture, std::move(picture));
    // The frame shows no file now: a cancel in the dialog leaves it so.
    form.set(base::entry::CommonDlg1, cover::core::CommonDlgSettings::kFileName, std::string());
}

CoverActions::CoverActions(Form& form, QObject* parent)
    : QObject(parent)
    , form_(form)
{
    // The window takes drops where no control under the mouse does; what
    // it is offered decides (eventFilter) whether the cursor says yes.
    if (MainWindow* window = form_.window())
        window->setAcceptDrops(true);
}

QMenu* CoverActions::makeMenu(QWidget* parent)
{
    auto* menu = new QMenu(parent);
    // The keys are shown, not bound here: KeyboardRules takes them wherever
    // the focus is.
    menu->addAction(QStringLiteral("保存封面…\tCtrl+S"), this, [this] { saveCover(form_); });
    menu->addAction(QStringLiteral("复制封面\tCtrl+Shift+C"), this, [this] { copyCover(form_); });
    QAction* paste =
        menu->addAction(QStringLiteral("粘贴图片\tCtrl+Shift+V"), this, [this] { pasteIllustration(form_); });
    paste->setEnabled(pictureContent(QApplication::clipboard()->mimeData()).kind != PictureContent::None);
    menu->addSeparator();
    QAction* restore =
        menu->addAction(QStringLiteral("恢复默认插图"), this, [this] { restoreDefaultIllustration(form_); });
    restore->setEnabled(!showsDefaultIllustration(form_));
    // For this window only: the cover keeps its look unless asked.
    QAction* fit =
        menu->addAction(QStringLiteral("长文字自动缩小"), this, [this](bool on) { setTextsShrinkToFit(form_, on); });
    fit->setCheckable(true);
    fit->setChecked(textsShrinkToFit(form_));
    // The cover's look, for this window only as the fitting is; the texts
    // stay as composed, whatever the boxes hold meanwhile.
    QMenu* styles = menu->addMenu(QStringLiteral("封面样式"));
    auto* group = new QActionGroup(styles);
    group->setExclusive(true);
    const std::size_t current = coverStyle(form_);
    const auto list = assets::coverStyles();
    for (std::size_t i = 0; i < list.size(); ++i) {
        QAction* style = styles->addAction(styleIcon(list[i].swatch, i == current), QString::fromUtf8(list[i].name),
                                           this, [this, i] { setCoverStyle(form_, i); });
        style->setCheckable(true);
        style->setChecked(i == current);
        group->addAction(style);
    }
    return menu;
}

bool CoverActions::overCover(QWidget* w) const
{
    QWidget* canvas = canvasWidget(form_);
    return canvas && w && (w == canvas || canvas->isAncestorOf(w));
}

void CoverActions::drop(const PictureContent& content)
{
    // The drop ends first (the source waits for it); the picture is loaded,
    // and any message shown, from the event loop right after.
    if (content.kind == PictureContent::File) {
        QTimer::singleShot(0, this, [this, path = content.path] { cover::loadIllustrationFile(form_, path); });
    } else if (content.kind == PictureContent::Data) {
        QTimer::singleShot(0, this, [this, bytes = pictureBytes(content.data, frameBackground(form_))]() mutable {
            cover::showIllustrationData(form_, std::move(bytes), QStringLiteral("拖放图片"));
        });
    }
}

bool CoverActions::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ContextMenu && type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    MainWindow* window = form_.window();
    if (!widget || !window || widget->window() != window)
        return false;

    if (type == QEvent::ContextMenu) {
        if (!overCover(widget))
            return false;
        const QPoint at = static_cast<QContextMenuEvent*>(event)->globalPos();
        QPointer<QMenu> menu = makeMenu(window);
        menu->exec(at);
        delete menu.data();
        return true;
    }

    // A picture is taken wherever it is dropped, an edit box included;
    // anything else is left to the control under the mouse, and the window
    // itself refuses it.
    auto* e = static_cast<QDropEvent*>(event);
    const PictureContent content = pictureContent(e->mimeData());
    if (content.kind == PictureContent::None)
        return false;
    e->setDropAction(Qt::CopyAction);
    e->accept();
    if (type == QEvent::Drop)
        drop(content);
    return true;
}

} // namespace app
