#include "editboxwidget.h"

#include "cover/colours.h"
#include "cover/control_factory.h"
#include "cover/fontmaker.h"
#include "platform/gbk.h"

#include <QFocusEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRawFont>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace cover {

namespace {

constexpr int kContent = 8, kMultiLine = 15, kSelectedText = 26;

bool isEnter(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

bool isTab(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Tab || e->key() == Qt::Key_Backtab;
}

// The multi-line editor keeps one paragraph per line. Going in, CR LF is
// the line break; coming out, every paragraph or line separator (Enter,
// Shift+Enter) is CR LF again. Nothing else is touched, so a non-breaking
// space stays one and wrapping adds nothing.
QString toEditorText(const std::string& gbk)
{
    QString t = platform::fromGbk(gbk);
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t;
}

std::string fromEditorText(const QString& t)
{
    QString out;
    out.reserve(t.size() + t.size() / 16);
    for (const QChar c : t) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            out += QStringLiteral("\r\n");
        else
            out += c;
    }
    return platform::toGbk(out);
}

// A position counted in the stored text (CR LF as two characters) as a
// position in the multi-line editor (one separator per line break).
int toEditorPosition(const QString& stored, int pos)
{
    pos = std::clamp(pos, 0, static_cast<int>(stored.size()));
    int breaks = 0;
    for (int i = 0; i + 1 < pos; ++i)
        if (stored[i] == u'\r' && stored[i + 1] == u'\n')
            ++breaks, ++i;
    return pos - breaks;
}

// The single-line editor. Enter does nothing here. With hide selection on,
// a box without the focus shows no selection but keeps it: it comes back
// when the focus does, also when the focus arrives by Tab (where the line
// editor would otherwise select everything).
class LineEditor final : public QLineEdit {
public:
    explicit LineEditor(QWidget* parent)
        : QLineEdit(parent)
    {
    }

    void setHideSelection(bool hide) { hideSelection_ = hide; }

    // Caret at `start` with `length` characters selected after it.
    void placeCaret(int start, int length)
    {
        const int size = static_cast<int>(text().size());
        kept_.start = std::clamp(start, 0, size);
        kept_.length = std::clamp(length, 0, size - kept_.start);
        kept_.cursor = kept_.start + kept_.length;
        hidden_ = false;
        restore();
        if (!hasFocus() && hideSelection_ && kept_.length > 0) {
            deselect();
            hidden_ = true;
        }
    }

    QString heldSelectedText() const
    {
        if (hidden_)
            return text().mid(kept_.start, kept_.length);
        return selectedText();
    }

    void replaceHeldSelection(const QString& with)
    {
        const bool wasHidden = hidden_;
        if (wasHidden)
            restore();
        insert(with);
        if (wasHidden) {
            keep();
            deselect();
        }
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (isEnter(e)) {
            e->accept();
            return;
        }
        QLineEdit::keyPressEvent(e);
    }

    void focusOutEvent(QFocusEvent* e) override
    {
        // A context menu of the box acts on the selection: leave it alone.
        if (e->reason() == Qt::PopupFocusReason) {
            QLineEdit::focusOutEvent(e);
            return;
        }
        keep();
        QLineEdit::focusOutEvent(e); // deselects for most reasons
        if (hideSelection_) {
            deselect();
            hidden_ = true;
        } else {
            restore();
        }
    }

    void focusInEvent(QFocusEvent* e) override
    {
        QLineEdit::focusInEvent(e); // selects everything when Tab brought us
        if (hidden_ || e->reason() == Qt::TabFocusReason || e->reason() == Qt::BacktabFocusReason) {
            restore();
            hidden_ = false;
        }
    }

private:
    struct Held {
        int cursor = 0;
        int start = 0;
        int length = 0;
    };

    void keep()
    {
        kept_.cursor = cursorPosition();
        kept_.start = hasSelectedText() ? selectionStart() : kept_.cursor;
        kept_.length = hasSelectedText() ? static_cast<int>(selectedText().size()) : 0;
    }

    void restore()
    {
        const int size = static_cast<int>(text().size());
        const int start = std::clamp(kept_.start, 0, size);
        const int length = std::clamp(kept_.length, 0, size - start);
        if (length == 0)
            setCursorPosition(std::clamp(kept_.cursor, 0, size));
        else if (kept_.cursor == start)
            setSelection(start + length, -length); // caret at the front
        else
            setSelection(start, length);
    }

    bool hideSelection_ = true;
    bool hidden_ = false;
    Held kept_;
};

// The multi-line editor: Tab, with any modifier, is never text here; the
// main window's rules have already moved the focus for a plain Tab.
class TextEditor final : public QPlainTextEdit {
public:
    explicit TextEditor(QWidget* parent)
        : QPlainTextEdit(parent)
    {
        setTabChangesFocus(true);
    }

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        if (isTab(e)) {
            e->ignore();
            return;
        }
        QPlainTextEdit::keyPressEvent(e);
    }
};

// Lies over a strip of a single-line box: lets the editor's ink show
// through but keeps the mouse from it.
class StripShield final : public QWidget {
public:
    explicit StripShield(QWidget* parent)
        : QWidget(parent)
    {
        setFocusPolicy(Qt::NoFocus);
    }

protected:
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override { e->accept(); }
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void mouseMoveEvent(QMouseEvent* e) override { e->accept(); }
};

struct LineBox {
    int ascent = 0;
    int descent = 0;
    int height() const { return ascent + descent; }
};

std::uint16_t bigEndian16(const QByteArray& table, int offset)
{
    return static_cast<std::uint16_t>((static_cast<std::uint8_t>(table[offset]) << 8)
                                      | static_cast<std::uint8_t>(table[offset + 1]));
}

// A text line of the font: the face's typographic ascender and descender
// (OS/2 table), which for the CJK faces is exactly the em box; their
// ordinary ascent and descent add almost half an em of room for clipping
// that a line of the faces the panel was laid out for doesn't have. Faces
// without those figures keep their ordinary metrics.
LineBox lineBoxOf(const QFont& font)
{
    const QRawFont raw = QRawFont::fromFont(font);
    if (raw.isValid()) {
        const QByteArray os2 = raw.fontTable("OS/2");
        const QByteArray head = raw.fontTable("head");
        if (os2.size() >= 72 && head.size() >= 20) {
            const int unitsPerEm = bigEndian16(head, 18);
            const int ascender = static_cast<std::int16_t>(bigEndian16(os2, 68));
            const int descender = static_cast<std::int16_t>(bigEndian16(os2, 70));
            if (unitsPerEm > 0 && ascender > 0 && descender <= 0) {
                const double scale = raw.pixelSize() / unitsPerEm;
                return {static_cast<int>(std::lround(ascender * scale)),
                        static_cast<int>(std::lround(-descender * scale))};
            }
        }
    }
    const QFontMetrics fm(font);
    return {fm.ascent(), fm.descent()};
}

// The line editor draws its text one pixel below its top edge.
constexpr int kLineEditorTopMargin = 1;

} // namespace

EditBoxWidget::EditBoxWidget(QWidget* parent, core::EditBoxSettings settings, const CreateParams& params)
    : QFrame(parent)
    , settings_(std::move(settings))
    , tabStop_(params.tabStop)
{
    // The focus lives in the editor; a click on the frame or on the strips
    // of a single-line box doesn't take it.
    setFocusPolicy(Qt::NoFocus);
    inside_ = new QWidget(this);
    inside_->setFocusPolicy(Qt::NoFocus);
    makeEditor();
}

Control* EditBoxWidget::create(const CreateParams& params)
{
    Control* c = createControl<EditBoxWidget, core::EditBoxSettings>(params);
    if (c)
        static_cast<EditBoxWidget*>(c)->enforceMinimumHeight();
    return c;
}

void EditBoxWidget::makeEditor()
{
    const std::string text = editor() ? content() : settings_.content;
    delete line_;
    delete multi_;
    delete stripAbove_;
    delete stripBelow_;
    line_ = nullptr;
    multi_ = nullptr;
    stripAbove_ = nullptr;
    stripBelow_ = nullptr;

    QWidget* ed;
    if (settings_.multiLine != 0) {
        multi_ = new TextEditor(inside_);
        multi_->setFrameShape(QFrame::NoFrame);
        multi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        multi_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        multi_->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        multi_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        multi_->document()->setDocumentMargin(1);
        ed = multi_;
    } else {
        line_ = new LineEditor(inside_);
        line_->setFrame(false);
        stripAbove_ = new StripShield(inside_);
        stripBelow_ = new StripShield(inside_);
        // The box sets no limit of its own; the editor's default would cut a
        // long text at 32767 characters.
        line_->setMaxLength(std::numeric_limits<int>::max());
        ed = line_;
    }
    ed->setFocusPolicy(tabStop_ ? Qt::StrongFocus : Qt::ClickFocus);
    setFocusProxy(ed);
    applyLook();
    setContent(text);
    selectAtCreation();
    placeEditor();
    ed->show();
    if (line_) {
        stripAbove_->show();
        stripBelow_->show();
        stripAbove_->raise();
        stripBelow_->raise();
    }
}

QWidget* EditBoxWidget::editor() const
{
    return line_ ? static_cast<QWidget*>(line_) : static_cast<QWidget*>(multi_);
}

void EditBoxWidget::applyLook()
{
    switch (settings_.borderStyle) {
    case 0: setFrameStyle(QFrame::NoFrame); break;
    case 2: setFrameStyle(QFrame::WinPanel | QFrame::Raised); break;
    case 3:
        setFrameStyle(QFrame::Panel | QFrame::Sunken);
        setLineWidth(1);
        break;
    case 4:
        setFrameStyle(QFrame::Box | QFrame::Raised);
        setLineWidth(1);
        setMidLineWidth(1);
        break;
    case 5:
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
        break;
    default: setFrameStyle(QFrame::WinPanel | QFrame::Sunken); break; // the sunken 3-D edge
    }

    const QColor background = backgroundColour(settings_.background);
    const QColor text = fromColourRef(settings_.textColour);
    const bool hideSelection = settings_.hideSelection != 0;
    QPalette pal = editor()->palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive}) {
        pal.setColor(group, QPalette::Base, background);
        pal.setColor(group, QPalette::Window, background);
        pal.setColor(group, QPalette::Text, text);
    }
    if (hideSelection) {
        // Without the focus (or with the window inactive) a selection is
        // drawn in the inactive colours: make it invisible there.
        pal.setColor(QPalette::Inactive, QPalette::Highlight, background);
        pal.setColor(QPalette::Inactive, QPalette::HighlightedText, text);
    }
    editor()->setPalette(pal);
    editor()->setAutoFillBackground(true);

    setFont(makeControlFont(settings_.font));
    const bool readOnly = settings_.readOnly();
    const Qt::Alignment h = settings_.alignment == 1 ? Qt::AlignHCenter
        : settings_.alignment == 2                   ? Qt::AlignRight
                                                     : Qt::AlignLeft;
    if (line_) {
        static_cast<LineEditor*>(line_)->setHideSelection(hideSelection);
        line_->setReadOnly(readOnly);
        line_->setEchoMode(settings_.inputMode == 2 ? QLineEdit::Password : QLineEdit::Normal);
        // Top-aligned, so that the baseline lies where placeEditor() puts it
        // whatever the text.
        line_->setAlignment(h | Qt::AlignTop);
    } else {
        multi_->setReadOnly(readOnly);
        QTextOption option = multi_->document()->defaultTextOption();
        option.setAlignment(h);
        multi_->document()->setDefaultTextOption(option);
    }
    update();
}

int EditBoxWidget::lineHeight() const
{
    return lineBoxOf(font()).height();
}

QRect EditBoxWidget::textArea() const
{
    return textArea_;
}

void EditBoxWidget::placeEditor()
{
    const QRect inside = contentsRect();
    inside_->setGeometry(inside);
    const QRect local(QPoint(0, 0), inside.size());
    if (multi_) {
        textArea_ = inside;
        multi_->setGeometry(local);
        multi_->ensureCursorVisible();
        return;
    }
    // One line high, centred: the space left over, halved and truncated
    // toward zero, goes above the line, the rest below it.
    const LineBox box = lineBoxOf(font());
    const int above = std::max(0, (local.height() - box.height()) / 2);
    const QRect area(0, above, local.width(), std::clamp(box.height(), 0, local.height() - above));
    textArea_ = area.translated(inside.topLeft());
    // The editor is as high as the face's full ascent and descent, placed so
    // that its baseline falls on the text line's; the inside clips it.
    const QFontMetrics fm(font());
    line_->setGeometry(0, area.top() + box.ascent - fm.ascent() - kLineEditorTopMargin, local.width(),
                       fm.height() + 2 * kLineEditorTopMargin);
    stripAbove_->setGeometry(0, 0, local.width(), area.top());
    stripBelow_->setGeometry(0, area.bottom() + 1, local.width(), local.height() - area.bottom() - 1);
}

void EditBoxWidget::enforceMinimumHeight()
{
    if (multi_)
        return;
    const int minimum = lineHeight() + 2 * kEdgeThickness;
    if (height() < minimum)
        resize(width(), minimum); // top edge and width stay
}

void EditBoxWidget::setContent(const std::string& gbk)
{
    // A new text puts the caret before its first character, nothing selected.
    if (line_) {
        line_->setText(platform::fromGbk(gbk));
        static_cast<LineEditor*>(line_)->placeCaret(0, 0);
    } else {
        multi_->setPlainText(toEditorText(gbk));
        multi_->moveCursor(QTextCursor::Start);
        multi_->ensureCursorVisible();
    }
}

void EditBoxWidget::selectAtCreation()
{
    const int start = std::max(0, settings_.selectionStart);
    const int length = std::max(0, settings_.selectionLength);
    if (line_) {
        static_cast<LineEditor*>(line_)->placeCaret(start, length);
        return;
    }
    const QString stored = platform::fromGbk(content());
    const int from = toEditorPosition(stored, start);
    const int to = toEditorPosition(stored, start + std::min(length, std::numeric_limits<int>::max() - start));
    QTextCursor c(multi_->document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    multi_->setTextCursor(c);
    multi_->ensureCursorVisible();
}

std::string EditBoxWidget::content() const
{
    if (line_)
        return platform::toGbk(line_->text());
    return fromEditorText(multi_->document()->toRawText());
}

std::string EditBoxWidget::selectedText() const
{
    if (line_)
        return platform::toGbk(static_cast<const LineEditor*>(line_)->heldSelectedText());
    return fromEditorText(multi_->textCursor().selectedText());
}

void EditBoxWidget::replaceSelection(const std::string& gbk)
{
    if (line_) {
        static_cast<LineEditor*>(line_)->replaceHeldSelection(platform::fromGbk(gbk));
        return;
    }
    QTextCursor c = multi_->textCursor();
    c.insertText(toEditorText(gbk));
    multi_->setTextCursor(c);
}

core::Value EditBoxWidget::get(int index) const
{
    if (index == kContent)
        return content();
    if (index == kSelectedText)
        return selectedText();
    return settings_.get(index);
}

void EditBoxWidget::set(int index, const core::Value& value)
{
    if (index == kSelectedText) {
        replaceSelection(core::asText(value));
        return;
    }
    settings_.set(index, value);
    if (index == kContent) {
        setContent(settings_.content);
    } else if (index == kMultiLine) {
        if ((settings_.multiLine != 0) != (multi_ != nullptr))
            makeEditor();
    } else {
        applyLook();
        placeEditor();
    }
}

core::Bytes EditBoxWidget::writeSettings() const
{
    core::EditBoxSettings s = settings_;
    s.content = content();
    return s.write();
}

KeyTraits EditBoxWidget::keyTraits() const
{
    return {.canHoldFocus = true, .claimsEnter = multi_ != nullptr && !settings_.readOnly()};
}

void EditBoxWidget::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(contentsRect(), backgroundColour(settings_.background));
    drawFrame(&p);
}

void EditBoxWidget::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    placeEditor();
}

void EditBoxWidget::mousePressEvent(QMouseEvent* event)
{
    event->accept(); // the frame and the strips are not the text
}

void EditBoxWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace cover
