// The `EditBox` kind: a single- or multi-line text box.
//
// The box itself is a frame that paints its edge and fills its inside with
// the background colour; the text editor (lineeditor.h or
// multilineeditor.h) sits inside it. A single-line box
// has a text area one line high, centred vertically; the strips above and
// below belong to the frame (background colour, and the mouse there doesn't
// reach the text). A line is the font's typographic line box (for the CJK
// faces exactly the em box, as in the faces the panel was laid out for);
// glyph parts that reach beyond it, such as a Latin descender at a large
// size, still show in the strips. A multi-line box's editor fills the whole
// inside, wraps at the width, shows no scroll bars and spaces its lines one
// line box apart, as the labels do.
//
// What the box leaves to the main window's keyboard rules: Tab, Shift+Tab
// and Esc always; Enter unless the box is multi-line and not read-only.
// The box never inserts a tab character, and Enter in a single-line box
// does nothing at all.
//
// Settings kept and shown: content, border style (1 is the sunken edge;
// the others are drawn as simple frames), colours, font, hide selection,
// multi-line, alignment and the read-only and password input modes of a
// single-line box, selection start and length at creation. Maximum length,
// scroll bars, case conversion, spin arrows and data binding are kept in
// the settings only.
#pragma once

#include "cover/control.h"
#include "cover/core/editbox_settings.h"

#include <QFrame>

namespace cover {

class LineEditor;
class MultiLineEditor;

class EditBoxWidget : public QFrame, public Control {
    Q_OBJECT
public:
    // Thickness of the platform's three-dimensional edge, which the
    // minimum height of a single-line box allows for twice.
    static constexpr int kEdgeThickness = 2;

    EditBoxWidget(QWidget* parent, core::EditBoxSettings settings, const CreateParams& params);
    static Control* create(const CreateParams& params);

    QWidget* widget() override { return this; }
    base::Value get(int index) const override;
    void set(int index, const base::Value& value) override;
    KeyTraits keyTraits() const override;

    // The whole current text as GBK, every line break as CR LF.
    std::string content() const;
    // The height of one text line in the box's font.
    int lineHeight() const;
    // The editor that holds the text (the focus goes there).
    QWidget* editor() const;
    // Where the text line of a single-line box lies, in the box's
    // coordinates; the whole inside for a multi-line box.
    QRect textArea() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void makeEditor();
    void applyLook();
    void placeEditor();
    void setContent(const std::string& gbk);
    void selectAtCreation();
    void enforceMinimumHeight();
    std::string selectedText() const;
    void replaceSelection(const std::string& gbk);

    core::EditBoxSettings settings_;
    bool tabStop_ = false;
    QWidget* inside_ = nullptr; // the space inside the border; clips the editor
    QWidget* stripAbove_ = nullptr;
    QWidget* stripBelow_ = nullptr;
    QRect textArea_;
    LineEditor* line_ = nullptr; // one of the two editors
    MultiLineEditor* multi_ = nullptr;
};

} // namespace cover
