/*
 * Before the cover is saved or copied while the edit boxes hold texts it doesn't show yet, asks
 * which cover is meant, and can compose first by raising the event bound to the compose handler,
 * as a click on that button would.
 */
#include "coverquestion.h"

#include "app/core/layout.h"
#include "app/form.h"
#include "cover/actions.h"

#include <QMessageBox>
#include <QPushButton>

namespace app {

namespace {

// Does what a click on the button bound to compose does, through the same
// binding, so the cover is the one that button would make.
void composeAsTheButtonDoes(Form& form)
{
    // Only the first compose binding in layout order is raised; with none, nothing is composed and
    // the caller still goes on.
    for (const core::LayoutEntry& e : form.layout().entries)
        for (const core::EventBinding& b : e.bindings)
            if (b.handler == core::handler::Compose) {
                form.raiseEvent(e.id, b.event);
                return;
            }
}

} // namespace

bool coverReadyFor(Form& form, CoverUse use)
{
    // With no window there is nowhere to ask, so the cover is taken as it stands.
    if (!form.window() || !cover::textsAwaitCompose(form))
        return true;
    const bool save = use == CoverUse::Save;
    QMessageBox box(form.window());
    box.setIcon(QMessageBox::Question);
    box.setWindowTitle(save ? QStringLiteral("保存封面") : QStringLiteral("复制封面"));
    box.setText(QString::fromUtf8(kWaitingTextsQuestion));
    box.setInformativeText(save ? QStringLiteral("要保存的是哪一个封面？") : QStringLiteral("要复制的是哪一个封面？"));
    QPushButton* composed = box.addButton(save ? QStringLiteral("生成效果后保存") : QStringLiteral("生成效果后复制"),
                                          QMessageBox::AcceptRole);
    QPushButton* shown = box.addButton(save ? QStringLiteral("保存现在的封面") : QStringLiteral("复制现在的封面"),
                                       QMessageBox::ActionRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(composed);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == composed) {
        composeAsTheButtonDoes(form);
        // A compose handler may drop the window, and then there is no cover to take.
        return form.window() != nullptr;
    }
    // 取消, Escape and closing the box all give false here.
    return box.clickedButton() == shown;
}

} // namespace app
