#include "actions.h"

#include "cover/commondlghost.h"
#include "cover/picboxwidget.h"
#include "cover/picture/kind_names.h"
#include "cover/picture_file.h"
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

// Decodes only as far as a still picture needs, to learn why bytes fail
// where there is no box that already knows.
picture::Refusal decodeRefusal(base::ByteView bytes)
{
    picture::Options options;
    options.allFrames = false;
    return picture::refusalOf(picture::decode(bytes, options));
}

QString why(const picture::Refusal& refusal)
{
    return QString::fromStdString(picture::describeChinese(refusal));
}

void tell(PropertyAccess& access, const QString& title, const QString& what, const QString& reason)
{
    Control* frame = access.control(base::entry::PicBox2);
    QWidget* parent = frame ? frame->widget()->window() : nullptr;
    QMessageBox::warning(parent, title,
                         what + QStringLiteral("：") + reason + QStringLiteral("。") + supportedKindsText());
}

// Shows the bytes in the illustration frame when they make a picture there;
// otherwise the frame goes back to what it had, and the refusal says why.
picture::Refusal tryShow(PropertyAccess& access, base::Bytes bytes)
{
    auto* box = dynamic_cast<PicBoxWidget*>(access.control(base::entry::PicBox2));
    if (!box) {
        picture::Refusal refusal = decodeRefusal(bytes);
        if (!refusal)
            access.set(base::entry::PicBox2, PicBox::kPicture, std::move(bytes));
        return refusal;
    }
    // The box decodes what it is given at once, and nothing is painted
    // before it is put back, so trying it in place costs a failure only;
    // the box keeps why its decode failed.
    base::Value before = box->get(PicBox::kPicture);
    box->set(PicBox::kPicture, std::move(bytes));
    if (box->pictureKind() != picture::Kind::None)
        return {};
    picture::Refusal refusal = box->refusal();
    box->set(PicBox::kPicture, before);
    if (!refusal)
        refusal.code = picture::Error::Corrupt;
    return refusal;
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
    PictureFile file = readPictureFile(path);
    if (file.refusal) {
        tell(access, title, what, why(file.refusal));
        return false;
    }
    if (const picture::Refusal refusal = tryShow(access, std::move(file.bytes))) {
        tell(access, title, what, why(refusal));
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
    if (const picture::Refusal refusal = tryShow(access, std::move(bytes))) {
        tell(access, title, QStringLiteral("无法显示这张图片"), why(refusal));
        return false;
    }
    // The frame now shows no file: a cancel in the dialog leaves it so.
    access.set(base::entry::CommonDlg1, Dialog::kFileName, std::string());
    return true;
}

} // namespace cover
