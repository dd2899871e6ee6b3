// What the user does with the cover as a whole: save it as a file, copy it,
// paste or drop a picture into its illustration frame, bring the built-in
// illustration back. Keys reach these through KeyboardRules; the context
// menu on the cover and drag and drop onto the window through CoverActions.
#pragma once

#include "base/bytes.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QString>

class QMenu;
class QMimeData;

namespace app {

class Form;

// Asks for a file name in the toolkit's save dialog ("保存封面") and writes
// the cover there; a failure is reported in a message box, a success in a
// note beside the cover. The dialog proposes subject and volume as the
// name, in the folder of the last save of this run, else in the user's
// Pictures folder. Where the boxes hold texts the cover doesn't show yet,
// the user is asked first which cover to save (coverReadyFor).
void saveCover(Form& form);

// The cover onto the clipboard as a picture, asked about first as a save
// is; a note beside the cover says it is done.
void copyCover(Form& form);

// Whether the illustration frame shows the picture the program starts with.
bool showsDefaultIllustration(Form& form);

// Writes the image as PNG, or as JPEG at quality 92 when the name ends in
// .jpg or .jpeg (any case). Atomic: the picture goes to a temporary file
// beside the target, which takes the target's name only once complete, so a
// failure leaves no file and an existing one untouched. On failure `why`
// says what went wrong, in a phrase of plain Chinese.
bool writeCoverFile(const QImage& image, const QString& path, QString* why);

// The file name the save dialog proposes: the cover's subject and volume
// as it shows them ("语文3.png"), without characters a file name can't hold.
QString proposedCoverName(Form& form);

// The folder the save dialog starts in next; forgetSaveFolder() goes back
// to the start of the run, when nothing has been saved yet.
QString saveFolder();
void forgetSaveFolder();

// Shows the clipboard's picture (image data, or a picture file copied in a
// file manager) in the illustration frame; says so when there is none.
void pasteIllustration(Form& form);

// The illustration the program starts with, back in the frame (the menu
// offers it only where another picture shows).
void restoreDefaultIllustration(Form& form);

// A picture carried by a drag or the clipboard: a local picture file (the
// first file named, told by its content), else image data.
struct PictureContent {
    enum Kind { None, File, Data } kind = None;
    QString path; // File
    const QMimeData* data = nullptr; // Data, read only when used
};
PictureContent pictureContent(const QMimeData* data);

// The cover's context menu and the window's drops, as an application-wide
// event filter (a drop over an edit box would otherwise become text there).
// A Form built for the user installs it.
class CoverActions : public QObject {
    Q_OBJECT
public:
    explicit CoverActions(Form& form, QObject* parent = nullptr);

    // The context menu, filled but not shown (the entries, for tests too).
    QMenu* makeMenu(QWidget* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool overCover(QWidget* w) const;
    void drop(const PictureContent& content);

    Form& form_;
};

} // namespace app
