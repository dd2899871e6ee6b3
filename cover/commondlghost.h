// The `CommonDlg` kind: an invisible control holding the settings of one
// system dialog, which it opens on request.
//
// The open- and save-file types open the toolkit's own file dialog (never a
// native one: the skin reaches it and it behaves the same everywhere),
// modal to the main window. The font and help types only keep their
// settings; nothing in this program opens them.
//
// The current directory: the file dialog never changes the process's
// current directory, so "keep current folder" holds whatever it says; with
// it set, the directory is still put back after the dialog, in case
// anything on the way changed it.
#pragma once

#include "cover/control.h"
#include "cover/core/commondlg_settings.h"

#include <QString>
#include <QWidget>

class QFileDialog;

#include <string>
#include <string_view>
#include <vector>

namespace cover {

// One entry of a file dialog's list of file types.
struct FileType {
    QString description;
    QStringList patterns; // "*.jpg", ...

    // The entry as the toolkit's dialog takes it: "description (patterns)".
    QString nameFilter() const;
    bool operator==(const FileType&) const = default;
};

// The filter setting as a list of file types: trailing white space goes,
// "||" ends the list, every "|" separates; the parts are pairs of
// description and pattern (patterns separated by ";"). The list ends at the
// first pair with an empty part.
std::vector<FileType> parseFileFilter(const std::string& gbk);

// The longest prefix of a GBK (GB18030) text that ends on a character
// boundary and is at most `maxBytes` long.
std::string_view gbkPrefix(std::string_view gbk, std::size_t maxBytes);

// Gives a file dialog room to read its list: a comfortable size within the
// screen, and columns wide enough for names and dates.
void fitFileDialog(QFileDialog& dialog);

class CommonDlgHost : public QWidget, public Control {
    Q_OBJECT
public:
    // The dialog's name buffer holds this many bytes with its terminating
    // zero; a longer file-name setting is cut when the dialog opens.
    static constexpr std::size_t kNameBufferBytes = 260;

    CommonDlgHost(QWidget* parent, core::CommonDlgSettings settings, const CreateParams& params);
    static Control* create(const CreateParams& params);

    QWidget* widget() override { return this; }
    base::Value get(int index) const override { return settings_.get(index); }
    void set(int index, const base::Value& value) override { settings_.set(index, value); }
    KeyTraits keyTraits() const override { return {}; }

    // Shows the dialog the settings describe, modal to the main window;
    // true when the user confirmed a choice, whose full path is then the
    // file-name setting. A cancel leaves the setting as it was.
    bool open();

private:
    bool openFileDialog();

    core::CommonDlgSettings settings_;
};

} // namespace cover
