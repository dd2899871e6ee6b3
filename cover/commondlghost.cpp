#include "commondlghost.h"

#include "cover/control_factory.h"
#include "platform/files.h"
#include "platform/gbk.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QStandardPaths>
#include <QTreeView>
#include <QUrl>

#include <algorithm>

namespace cover {

namespace {

bool isAsciiSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// The toolkit's file dialog with the checks it lacks: "path must exist"
// and "create prompt" for a name that doesn't exist yet, and the overwrite
// question asked for every save (the toolkit asks only when any file may
// be named).
class FileDialog final : public QFileDialog {
public:
    FileDialog(QWidget* parent, const core::CommonDlgSettings& s)
        : QFileDialog(parent)
        , pathMustExist_(s.pathMustExist != 0)
        , createPrompt_(s.createPrompt != 0)
        , overwritePrompt_(s.overwritePrompt != 0)
    {
    }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (!files.isEmpty()) {
            const QFileInfo info(files.first());
            if (!info.isDir() && !confirm(info))
                return;
        }
        QFileDialog::accept();
    }

private:
    bool confirm(const QFileInfo& info)
    {
        if (info.exists()) {
            if (acceptMode() == AcceptSave && overwritePrompt_)
                return ask(tr("%1 already exists.\nDo you want to replace it?").arg(info.fileName()));
            return true;
        }
        if ((pathMustExist_ || createPrompt_) && !QFileInfo(info.absolutePath()).isDir()) {
            QMessageBox::warning(
                this, windowTitle(),
                tr("%1\nPath does not exist.\nPlease verify the correct path was given.").arg(info.absolutePath()));
            return false;
        }
        // A missing file is the toolkit's to refuse when it must exist.
        if (createPrompt_ && fileMode() == AnyFile)
            return ask(tr("%1 does not exist.\nDo you want to create it?").arg(info.fileName()));
        return true;
    }

    bool ask(const QString& question)
    {
        return QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            == QMessageBox::Yes;
    }

    bool pathMustExist_;
    bool createPrompt_;
    bool overwritePrompt_;
};

// The user's Downloads folder as the desktop names it, when it exists.
QString downloadsFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return !downloads.isEmpty() && QDir(downloads).exists() ? downloads : QString();
}

// The widest text the list's size column shows: the toolkit writes sizes in
// the system's language, up to four digits before the point of each unit.
int widestSize(const QFontMetrics& fm)
{
    int widest = 0;
    for (const QLocale& locale : {QLocale(), QLocale::system()})
        for (qint64 unit = 1; unit <= (qint64{1} << 40); unit <<= 10)
            widest = std::max(widest, fm.horizontalAdvance(locale.formattedDataSize(unit * 1024 - 1)));
    return widest;
}

} // namespace

void fitFileDialog(QFileDialog& dialog)
{
    QSize size(820, 520);
    const QWidget* parent = dialog.parentWidget();
    if (QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() * 0.9);
    dialog.resize(size);
    const int em = dialog.fontMetrics().horizontalAdvance(u'0');
    // The side bar wide enough for its places: the computer, home, the
    // Downloads folder (where photos from a phone or a chat land) and the
    // Pictures folder. Set whole each time, as the toolkit keeps the list
    // in the user's settings: a folder added to what is there would pile up
    // there once the desktop names another.
    if (auto* splitter = dialog.findChild<QSplitter*>(QStringLiteral("splitter")))
        splitter->setSizes({16 * em, size.width() - 16 * em});
    QList<QUrl> places{QUrl(QStringLiteral("file:")), QUrl::fromLocalFile(QDir::homePath())};
    for (const QString& folder : {downloadsFolder(), platform::picturesFolder()})
        if (!folder.isEmpty() && QDir(folder) != QDir::home())
            places << QUrl::fromLocalFile(folder);
    dialog.setSidebarUrls(places);
    // The list's details: the name takes what the other columns leave, the
    // size fits the widest size the list can show and the date fits
    // "2024/12/31 23:59", whatever the font and the language.
    if (auto* details = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        QHeaderView* header = details->header();
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::Stretch);
        header->resizeSection(1, std::max(9 * em, widestSize(details->fontMetrics()) + 2 * em));
        header->resizeSection(2, 12 * em);
        header->resizeSection(3, 18 * em);
    }
}

QString FileType::nameFilter() const
{
    return description + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

std::vector<FileType> parseFileFilter(const std::string& gbk)
{
    // On characters, not bytes: the second byte of a GBK character may be
    // the byte of "|".
    QString f = platform::fromGbk(gbk);
    while (!f.isEmpty() && isAsciiSpace(f.back()))
        f.chop(1);
    if (f.isEmpty())
        return {};
    if (!f.endsWith(QStringLiteral("||")))
        f += QStringLiteral("||");
    const QStringList parts = f.split(u'|');
    std::vector<FileType> types;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty() || parts[i + 1].isEmpty())
            break;
        FileType t{parts[i], {}};
        for (const QString& p : parts[i + 1].split(u';', Qt::SkipEmptyParts))
            if (const QString pattern = p.trimmed(); !pattern.isEmpty())
                t.patterns << pattern;
        if (t.patterns.isEmpty())
            break;
        types.push_back(std::move(t));
    }
    return types;
}

std::string_view gbkPrefix(std::string_view gbk, std::size_t maxBytes)
{
    std::size_t end = 0;
    while (end < gbk.size()) {
        const auto lead = static_cast<unsigned char>(gbk[end]);
        std::size_t n = 1;
        if (lead >= 0x81 && lead <= 0xFE && end + 1 < gbk.size()) {
            const auto second = static_cast<unsigned char>(gbk[end + 1]);
            n = second >= 0x30 && second <= 0x39 ? 4 : 2; // four-byte GB18030 sequences
        }
        if (end + n > maxBytes || end + n > gbk.size())
            break;
        end += n;
    }
    return gbk.substr(0, end);
}

CommonDlgHost::CommonDlgHost(QWidget* parent, core::CommonDlgSettings settings, const CreateParams&)
    : QWidget(parent)
    , settings_(std::move(settings))
{
    setFocusPolicy(Qt::NoFocus);
}

Control* CommonDlgHost::create(const CreateParams& params)
{
    return createControl<CommonDlgHost, core::CommonDlgSettings>(params);
}

bool CommonDlgHost::open()
{
    switch (settings_.dialogType) {
    case 0:
    case 1: return openFileDialog();
    default: return false; // font and help: nothing here opens them
    }
}

bool CommonDlgHost::openFileDialog()
{
    FileDialog dialog(window(), settings_);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    // The list shows each type's description only, as typed in the filter.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    // FileDialog asks itself, whatever the file mode.
    dialog.setOption(QFileDialog::DontConfirmOverwrite);
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setAcceptMode(settings_.dialogType == 1 ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(settings_.fileMustExist != 0 ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!settings_.title.empty())
        dialog.setWindowTitle(platform::fromGbk(settings_.title));

    const std::vector<FileType> types = parseFileFilter(settings_.filter);
    if (!types.empty()) {
        QStringList filters;
        for (const FileType& t : types)
            filters << t.nameFilter();
        dialog.setNameFilters(filters);
        const auto index = static_cast<std::size_t>(std::max(0, settings_.filterIndex));
        dialog.selectNameFilter(filters[index < types.size() ? static_cast<qsizetype>(index) : 0]);
    }

    QString extension = platform::fromGbk(settings_.defaultExtension);
    while (extension.startsWith(u'.'))
        extension.remove(0, 1);
    if (!extension.isEmpty())
        dialog.setDefaultSuffix(extension);

    // Starting folder: the one the file name names, else the initial-folder
    // setting, else the user's Pictures folder (the program's own folder,
    // the current one, means nothing to the user).
    const QString name = platform::fromGbk(gbkPrefix(settings_.fileName, kNameBufferBytes - 1));
    if (!name.isEmpty() && QFileInfo(name).isAbsolute())
        dialog.setDirectory(QFileInfo(name).absolutePath());
    else if (!settings_.initialFolder.empty())
        dialog.setDirectory(platform::fromGbk(settings_.initialFolder));
    else
        dialog.setDirectory(platform::picturesFolder());
    if (!name.isEmpty()) {
        dialog.selectFile(name);
        // The name box shows the setting as it is, a full path included.
        if (auto* box = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
            box->setText(name);
    }

    fitFileDialog(dialog);
    const QString currentFolder = QDir::currentPath();
    const bool confirmed = dialog.exec() == QDialog::Accepted;
    if (settings_.keepCurrentFolder != 0 && QDir::currentPath() != currentFolder)
        QDir::setCurrent(currentFolder);
    if (!confirmed)
        return false;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.first().isEmpty())
        return false;
    settings_.fileName = platform::toGbk(QDir::toNativeSeparators(QFileInfo(chosen.first()).absoluteFilePath()));
    return true;
}

} // namespace cover
