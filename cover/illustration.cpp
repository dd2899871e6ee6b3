#include "actions.h"

#include "cover/commondlghost.h"
#include "cover/picboxwidget.h"
#include "cover/picture/kind_names.h"
#include "cover/property_access.h"
#include "platform/files.h"
#include "platform/gbk.h"

#include <QFileInfo>
#include <QMessageBox>

#include <string>

namespace cover {

namespace {
using Dialog = core::CommonDlgSettings;
using PicBox = core::PicBoxSettings;

// Decodes only as far as a still picture needs, to learn why bytes fail.
picture::Error decodeError(base::ByteView bytes)
{
    picture::Options options;
    options.allFrames = false;
    return picture::decode(bytes, options).error;
}

QString why(picture::Error error)
{
    switch (error) {
    case picture::Error::Unrecognised: return QStringLiteral("这不是本程序认得的图片格式");
    case picture::Error::Unsupported: return QStringLiteral("这种图片的编码方式不受支持");
    case picture::Error::Truncated: return QStringLiteral("图片数据不完整");
    case picture::Error::TooLarge: return QStringLiteral("图片太大");
    case picture::Error::BadHeader:
    case picture::Error::Corrupt: return QStringLiteral("图片数据已损坏");
    case picture::Error::None: break;
    }
    return QStringLiteral("图片无法显示");
}

// Why a file gave no bytes (the reader says only that it gave none).
QString whyUnread(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("文件不存在");
    if (!info.isFile())
        return QStringLiteral("这不是一个文件");
    if (info.size() == 0)
        return QStringLiteral("文件是空的");
    if (static_cast<std::uint64_t>(info.size()) > platform::kMaxReadBytes)
        return QStringLiteral("文件太大");
    return QStringLiteral("无法读取文件（没有权限，或另一个程序正在写它）");
}

void tell(PropertyAccess& access, const QString& title, const QString& what, const QString& reason)
{
    Control* frame = access.control(base::entry::PicBox2);
    QWidget* parent = frame ? frame->widget()->window() : nullptr;
    QMessageBox::warning(parent, title,
                         what + QStringLiteral("：") + reason + QStringLiteral("。") + supportedKindsText());
}

// Shows the bytes in the illustration frame when they make a picture there;
// otherwise the frame goes back to what it had, and the error says why.
picture::Error tryShow(PropertyAccess& access, base::Bytes bytes)
{
    auto* box = dynamic_cast<PicBoxWidget*>(access.control(base::entry::PicBox2));
    if (!box) {
        const picture::Error error = decodeError(bytes);
        if (error == picture::Error::None)
            access.set(base::entry::PicBox2, PicBox::kPicture, std::move(bytes));
        return error;
    }
    // The box decodes what it is given at once, and nothing is painted
    // before it is put back, so trying it in place costs a failure only.
    base::Value before = box->get(PicBox::kPicture);
    box->set(PicBox::kPicture, std::move(bytes));
    if (box->pictureKind() != picture::Kind::None)
        return picture::Error::None;
    const picture::Error error = decodeError(base::asBytesValue(box->get(PicBox::kPicture)));
    box->set(PicBox::kPicture, before);
    return error == picture::Error::None ? picture::Error::Corrupt : error;
}

std::string fileNameSetting(PropertyAccess& access)
{
    return base::asText(access.get(base::entry::CommonDlg1, Dialog::kFileName));
}

} // namespace

QString supportedKindsText()
{
    return QStringLiteral("支持的格式：") + QString::fromStdString(picture::kindLetters()) + QStringLiteral("。");
}

std::string illustrationFilter()
{
    return platform::utf8ToGbk(picture::dialogFilter());
}

void loadIllustration(PropertyAccess& access)
{
    access.set(base::entry::CommonDlg1, Dialog::kFilter, illustrationFilter());
    access.set(base::entry::CommonDlg1, Dialog::kFilterIndex, std::int32_t{0});
    const std::string confirmedBefore = fileNameSetting(access);
    auto* dialog = dynamic_cast<CommonDlgHost*>(access.control(base::entry::CommonDlg1));
    const bool confirmed = dialog && dialog->open();
    const std::string name = fileNameSetting(access);
    if (confirmed) {
        // The setting keeps naming the file the frame shows: a file that
        // fails gives the name back, so a later cancel reads the last good one.
        if (!showIllustrationFile(access, platform::fromGbk(name)))
            access.set(base::entry::CommonDlg1, Dialog::kFileName, confirmedBefore);
        return;
    }
    // A cancel reads the last confirmed file again, as it is on disk now; with
    // none confirmed yet, or when that file no longer makes a picture, the
    // frame keeps what it shows. The user declined, so nothing is said.
    if (name.empty())
        return;
    base::Bytes bytes = platform::readWholeFile(platform::fromGbk(name));
    if (!bytes.empty())
        tryShow(access, std::move(bytes));
}

bool showIllustrationFile(PropertyAccess& access, const QString& path)
{
    const QString title = QStringLiteral("加载课本图片");
    const QString what = QStringLiteral("无法加载“%1”").arg(QFileInfo(path).fileName());
    base::Bytes bytes = platform::readWholeFile(path);
    if (bytes.empty()) {
        tell(access, title, what, whyUnread(path));
        return false;
    }
    if (const picture::Error error = tryShow(access, std::move(bytes)); error != picture::Error::None) {
        tell(access, title, what, why(error));
        return false;
    }
    return true;
}

bool loadIllustrationFile(PropertyAccess& access, const QString& path)
{
    const QString full = QFileInfo(path).absoluteFilePath();
    if (!showIllustrationFile(access, full))
        return false;
    access.set(base::entry::CommonDlg1, Dialog::kFileName, platform::toGbk(full));
    return true;
}

bool showIllustrationData(PropertyAccess& access, base::Bytes bytes, const QString& title)
{
    if (const picture::Error error = tryShow(access, std::move(bytes)); error != picture::Error::None) {
        tell(access, title, QStringLiteral("无法显示这张图片"), why(error));
        return false;
    }
    // The frame now shows no file: a cancel in the dialog leaves it so.
    access.set(base::entry::CommonDlg1, Dialog::kFileName, std::string());
    return true;
}

} // namespace cover
