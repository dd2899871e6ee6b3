#include "editboxwidget.h"

#include "cover/colours.h"
#include "cover/control_factory.h"
#include "cover/fontmaker.h"
#include "cover/lineeditor.h"
#include "cover/multilineeditor.h"
#include "platform/gbk.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <cmath>
#include <limits>

namespace cover {

namespace {

using Settings = core::EditBoxSettings;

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

// The editor works in whole pixels; the typographic figures already are.
LineBox lineBoxOf(const QFont& font)
{
    const core::LineMetrics line = typoLineMetrics(font);
    return {static_cast<int>(std::lround(line.ascent)), static_cast<int>(std::lround(line.descent))};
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
    EditBoxWidget* box = createControl<EditBoxWidget, core::EditBoxSettings>(params);
    if (box)
        box->enforceMinimumHeight();
    return box;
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
        multi_ = new MultiLineEditor(inside_);
        multi_->setFrameShape(QFrame::NoFrame);
        multi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        multi_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        multi_->setLineWrapMode(QTextEdit::WidgetWidth);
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
    if (line_)
        return line_;
    return multi_;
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
        line_->setHideSelection(hideSelection);
        line_->setReadOnly(readOnly);
        line_->setEchoMode(settings_.inputMode == 2 ? QLineEdit::Password : QLineEdit::Normal);
        // Top-aligned, so that the baseline lies where placeEditor() puts it
        // whatever the text.
        line_->setAlignment(h | Qt::AlignTop);
        line_->invalidate();
    } else {
        multi_->setReadOnly(readOnly);
        QTextOption option = multi_->document()->defaultTextOption();
        option.setAlignment(h);
        multi_->document()->setDefaultTextOption(option);
        // Lines one typographic line box apart, as the labels space them
        // (the box was laid out for faces whose lines are that high).
        const LineBox box = lineBoxOf(font());
        multi_->setLineMeasure(box.ascent, box.height());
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
        line_->placeCaret(0, 0);
    } else {
        multi_->setContent(gbk);
    }
}

void EditBoxWidget::selectAtCreation()
{
    const int start = std::max(0, settings_.selectionStart);
    const int length = std::max(0, settings_.selectionLength);
    if (line_)
        line_->placeCaret(start, length);
    else
        multi_->selectStored(start, length);
}

std::string EditBoxWidget::content() const
{
    if (line_)
        return platform::toGbk(line_->text());
    return multi_->content();
}

std::string EditBoxWidget::selectedText() const
{
    if (line_)
        return platform::toGbk(line_->heldSelectedText());
    return multi_->selectedContent();
}

void EditBoxWidget::replaceSelection(const std::string& gbk)
{
    if (line_)
        line_->replaceHeldSelection(platform::fromGbk(gbk));
    else
        multi_->replaceSelection(gbk);
}

base::Value EditBoxWidget::get(int index) const
{
    if (index == Settings::kContent)
        return content();
    if (index == Settings::kSelectedText)
        return selectedText();
    return settings_.get(index);
}

void EditBoxWidget::set(int index, const base::Value& value)
{
    if (index == Settings::kSelectedText) {
        replaceSelection(base::asText(value));
        return;
    }
    settings_.set(index, value);
    if (index == Settings::kContent) {
        setContent(settings_.content);
    } else if (index == Settings::kMultiLine) {
        if ((settings_.multiLine != 0) != (multi_ != nullptr))
            makeEditor();
    } else {
        applyLook();
        placeEditor();
    }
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
