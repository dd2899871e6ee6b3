#include "form.h"

#include "app/coveractions.h"
#include "app/coverdrag.h"
#include "app/keyboard.h"
#include "app/mainwindow.h"
#include "cover/control.h"
#include "cover/kinds.h"
#include "platform/fatal.h"
#include "platform/gbk.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

namespace app {

namespace {
// The properties every entry has, the main window included; the kinds'
// own start after them.
constexpr int kPropLeft = 0, kPropTop = 1, kPropWidth = 2, kPropHeight = 3, kPropTag = 4, kPropVisible = 5,
              kPropDisabled = 6, kPropPointer = 7;
} // namespace

Form::Form(const core::StoredLayout& layout, HandlerTable handlers)
    : layout_(layout)
    , handlers_(std::move(handlers))
    , controls_(layout.entries.size(), nullptr)
    , widgets_(layout.entries.size())
    , tags_(layout.entries.size())
    , pointers_(layout.entries.size(), 0)
{
    for (std::size_t i = 0; i < layout_.entries.size(); ++i) {
        tags_[i] = layout_.entries[i].tag;
        pointers_[i] = layout_.entries[i].pointerChoice();
    }
}

Form::~Form()
{
    for (QObject* filter : {static_cast<QObject*>(coverDrag_.get()), static_cast<QObject*>(coverActions_.get()),
                            static_cast<QObject*>(keyboardRules_.get())})
        if (filter)
            qApp->removeEventFilter(filter);
    if (window_)
        window_->detachEvents();
    delete window_.data();
}

std::unique_ptr<Form> Form::build(const core::StoredLayout& layout, HandlerTable handlers, Input input)
{
    std::unique_ptr<Form> form(new Form(layout, std::move(handlers)));
    Form& f = *form;
    const core::LayoutEntry& top = layout.entries.at(0);

    // The window stays hidden until everything in it is built and placed, so
    // the user never sees it assemble.
    core::WindowSettings ws;
    if (core::WindowSettings::read(top.settings, ws) != base::RecordError::None)
        return nullptr;
    const std::uint32_t windowId = top.id;
    f.window_ = new MainWindow(std::move(ws), [fp = &f, windowId](int e) { fp->raiseEvent(windowId, e); });
    f.widgets_[0] = f.window_.data();
    f.window_->setEnabled(!top.disabled());
    if (f.window_->settings().startPosition == 0)
        f.window_->move(top.left, top.top);

    // Every control is made on the client area first and only then moved
    // into its container: a container may sit anywhere in the layout, so all
    // must exist before the first child moves in.
    if (!f.createAll())
        return nullptr; // ~Form destroys the partly built window
    for (std::size_t i = 1; i < layout.entries.size(); ++i) {
        const auto& e = layout.entries[i];
        if (e.parent != 0 && e.parent != windowId) {
            QWidget* host = f.hostOf(e.parent);
            if (!host)
                return nullptr;
            QWidget* w = f.widgets_[i];
            const QPoint keep = w->pos();
            w->setParent(host);
            w->move(keep);
        }
    }
    // Stacking before showing, so no control is painted in a wrong order.
    f.stackSiblings();
    for (std::size_t i = 1; i < layout.entries.size(); ++i)
        if (layout.entries[i].visible() && layout.entries[i].kind != base::kind::CommonDlg)
            f.widgets_[i]->show();

    // The focus the window passes on when first activated.
    f.window_->setFocusFallback([fp = &f] {
        const auto sequence = fp->tabSequence();
        if (!sequence.empty())
            fp->widgets_[static_cast<std::size_t>(sequence.front())]->setFocus(Qt::OtherFocusReason);
    });
    const auto sequence = f.tabSequence();
    if (!sequence.empty())
        f.widgets_[static_cast<std::size_t>(sequence.front())]->setFocus(Qt::OtherFocusReason);

    // Created, then moved and resized, each only while the window lives: a
    // handler that closes or destroys it ends the build there, and the start
    // with it. That is no failure: the form comes back without a window,
    // which is never shown.
    for (const int event : {MainWindow::Created, MainWindow::Moved, MainWindow::Resized}) {
        f.raiseEvent(windowId, event);
        if (!f.window_ || f.window_->closed()) {
            f.dropWindow();
            return form;
        }
    }

    if (top.visible())
        f.window_->showAsStarted();
    if (input == Input::User)
        f.takeUserInput();
    return form;
}

void Form::dropWindow()
{
    if (window_)
        window_->detachEvents();
    delete window_.data();
    // The controls went with it.
    std::fill(controls_.begin(), controls_.end(), nullptr);
}

void Form::takeUserInput()
{
    // Filters run newest first: the cover's menu and drops see an event
    // before the keyboard rules do.
    keyboardRules_ = std::make_unique<KeyboardRules>(*this);
    qApp->installEventFilter(keyboardRules_.get());
    coverActions_ = std::make_unique<CoverActions>(*this);
    qApp->installEventFilter(coverActions_.get());
    // Newest of all: it holds back the cover's own drag from the drop
    // handling above when it comes back over the window.
    coverDrag_ = std::make_unique<CoverDrag>(*this);
    qApp->installEventFilter(coverDrag_.get());
}

bool Form::createAll()
{
    // Creation order: the last entry first, down to entry 1.
    for (std::size_t i = layout_.entries.size() - 1; i >= 1; --i) {
        const auto& e = layout_.entries[i];
        const cover::KindInfo* kind = cover::findKind(e.kind);
        if (!kind)
            return false;
        cover::CreateParams p;
        p.record = e.settings;
        p.parent = window_->client();
        p.geometry = QRect(e.left, e.top, e.width, e.height);
        p.disabled = e.disabled();
        p.tabStop = e.tabStop();
        p.entryId = e.id;
        p.raise = [this, id = e.id](int event) { raiseEvent(id, event); };
        cover::Control* c = kind->create(p);
        if (!c)
            return false;
        c->widget()->setObjectName(platform::fromGbk(e.name));
        controls_[i] = c;
        widgets_[i] = c->widget();
    }
    return true;
}

QWidget* Form::hostOf(std::uint32_t parentId) const
{
    const int i = layout_.indexOf(parentId);
    if (i <= 0)
        return i == 0 ? window_->client() : nullptr;
    auto* container = dynamic_cast<cover::Container*>(controls_[static_cast<std::size_t>(i)]);
    return container ? container->childHost() : nullptr;
}

void Form::stackSiblings()
{
    // Each control goes directly below the nearest earlier entry with the
    // same parent; the first of a parent goes to the top. So within one
    // parent an earlier entry lies above a later one.
    for (std::size_t i = 1; i < layout_.entries.size(); ++i) {
        QWidget* w = widgets_[i];
        QWidget* above = nullptr;
        for (std::size_t j = i - 1; j >= 1 && !above; --j)
            if (widgets_[j]->parentWidget() == w->parentWidget())
                above = widgets_[j];
        if (above)
            w->stackUnder(above);
        else
            w->raise();
    }
}

void Form::raiseEvent(std::uint32_t entryId, int event)
{
    if (platform::fatalErrorRaised())
        return;
    if (!window_)
        platform::fatalError(platform::utf8ToGbk("未找到引发事件的窗口"));
    const core::LayoutEntry* e = layout_.find(entryId);
    if (!e)
        platform::fatalError(platform::utf8ToGbk("未找到引发事件的窗口组件"));
    // Follow the event source while it names another entry of the same kind.
    for (std::size_t hops = 0; e->eventSource != 0 && hops < layout_.entries.size(); ++hops) {
        const core::LayoutEntry* src = layout_.find(e->eventSource);
        if (!src || src->kind != e->kind || src == e)
            break;
        e = src;
    }
    for (const auto& b : e->bindings) {
        if (b.event != event)
            continue;
        const auto h = handlers_.find(b.handler);
        if (h != handlers_.end() && h->second)
            h->second(*this);
        return;
    }
}

base::Value Form::get(std::uint32_t entryId, int index)
{
    const int i = layout_.indexOf(entryId);
    if (i < 0 || !widgets_[static_cast<std::size_t>(i)])
        return {};
    const auto idx = static_cast<std::size_t>(i);
    QWidget* w = widgets_[idx];
    // The main window's left and top are screen coordinates of its frame.
    const QRect r = i == 0 ? w->frameGeometry() : w->geometry();
    switch (index) {
    case kPropLeft: return std::int32_t{r.x()};
    case kPropTop: return std::int32_t{r.y()};
    case kPropWidth: return std::int32_t{r.width()};
    case kPropHeight: return std::int32_t{r.height()};
    case kPropTag: return tags_[idx];
    case kPropVisible: return std::int32_t{w->isHidden() ? 0 : 1};
    case kPropDisabled: return std::int32_t{w->isEnabled() ? 0 : 1};
    case kPropPointer: return pointers_[idx];
    default: break;
    }
    if (i == 0)
        return window_->get(index);
    return controls_[idx]->get(index);
}

void Form::set(std::uint32_t entryId, int index, const base::Value& value)
{
    const int i = layout_.indexOf(entryId);
    if (i < 0 || !widgets_[static_cast<std::size_t>(i)])
        return;
    const auto idx = static_cast<std::size_t>(i);
    QWidget* w = widgets_[idx];
    const std::int32_t n = base::asInt(value);
    switch (index) {
    case kPropLeft: w->move(n, w->y()); return;
    case kPropTop: w->move(w->x(), n); return;
    case kPropWidth: w->resize(n, w->height()); return;
    case kPropHeight: w->resize(w->width(), n); return;
    case kPropTag: tags_[idx] = base::asText(value); return;
    case kPropVisible: w->setVisible(n != 0); return;
    case kPropDisabled: w->setEnabled(n == 0); return;
    case kPropPointer: pointers_[idx] = n; return;
    default: break;
    }
    if (i == 0)
        window_->set(index, value);
    else
        controls_[idx]->set(index, value);
}

cover::Control* Form::control(std::uint32_t entryId)
{
    const int i = layout_.indexOf(entryId);
    return i <= 0 ? nullptr : controlOfEntry(i);
}

cover::Control* Form::controlOfEntry(int entryIndex) const
{
    if (entryIndex <= 0 || static_cast<std::size_t>(entryIndex) >= controls_.size())
        return nullptr;
    return widgets_[static_cast<std::size_t>(entryIndex)] ? controls_[static_cast<std::size_t>(entryIndex)] : nullptr;
}

QWidget* Form::widgetOfEntry(int entryIndex) const
{
    if (entryIndex < 0 || static_cast<std::size_t>(entryIndex) >= widgets_.size())
        return nullptr;
    return widgets_[static_cast<std::size_t>(entryIndex)];
}

int Form::entryOfWidget(const QWidget* w) const
{
    for (; w; w = w->parentWidget())
        for (std::size_t i = 1; i < widgets_.size(); ++i)
            if (widgets_[i] == w)
                return static_cast<int>(i);
    return -1;
}

std::vector<int> Form::tabSequence() const
{
    std::vector<core::TabCandidate> candidates;
    for (std::size_t i = 1; i < layout_.entries.size(); ++i) {
        const cover::Control* c = controlOfEntry(static_cast<int>(i));
        const QWidget* w = widgets_[i];
        const bool eligible = c && layout_.entries[i].tabStop() && c->keyTraits().canHoldFocus
            && w->isVisibleTo(window_) && w->isEnabled();
        candidates.push_back({static_cast<int>(i), layout_.entries[i].tabOrder, eligible});
    }
    return core::tabSequence(candidates);
}

void Form::moveFocus(bool backwards)
{
    const int current = entryOfWidget(focusIn(window_));
    const int next = core::nextInSequence(tabSequence(), current, backwards);
    if (QWidget* w = widgetOfEntry(next))
        w->setFocus(backwards ? Qt::BacktabFocusReason : Qt::TabFocusReason);
}

} // namespace app
