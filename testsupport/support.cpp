/*
 * Parses the built-in layout and builds its window for user input, pumping events so it is ready,
 * then finds controls by name. Names are converted from UTF-8 to GBK before they are compared with
 * the layout's entries. ApplicationSetUp applies the program's set-up and, on destruction,
 * restores the saved font and clears the icon, version and desktop name.
 */
#include "support.h"

#include "app/identity.h"
#include "app/startup.h"
#include "assets/assets.h"
#include "platform/gbk.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>

#include <stdexcept>

namespace testsupport {

app::core::StoredLayout storedLayout()
{
    auto parsed = app::core::parseStoredLayout(assets::storedLayout());
    if (!parsed.layout)
        throw std::runtime_error("stored layout does not parse");
    return *parsed.layout;
}

std::unique_ptr<app::Form> buildStoredForm(app::HandlerTable handlers)
{
    auto form = app::Form::build(storedLayout(), std::move(handlers), app::Form::Input::User);
    if (!form)
        throw std::runtime_error("stored layout does not build");
    settle();
    return form;
}

std::uint32_t idOf(const app::core::StoredLayout& layout, const char* utf8Name)
{
    const std::string name = platform::utf8ToGbk(utf8Name);
    // The first entry with that name wins, and a missing name throws rather than returning an id.
    for (const auto& e : layout.entries)
        if (e.name == name)
            return e.id;
    throw std::runtime_error(std::string("no entry named ") + utf8Name);
}

QWidget* widgetNamed(app::Form& form, const char* utf8Name)
{
    return form.widgetOfEntry(form.layout().indexOf(idOf(form.layout(), utf8Name)));
}

void settle()
{
    // Three passes also run events that are posted while earlier ones are handled.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

QImage grab(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

std::string gbk(const char* utf8)
{
    return platform::utf8ToGbk(utf8);
}

ApplicationSetUp::ApplicationSetUp()
    : font(QApplication::font())
{
    app::setUpApplication();
}

ApplicationSetUp::~ApplicationSetUp()
{
    QApplication::setFont(font);
    QApplication::setWindowIcon(QIcon());
    QApplication::setApplicationVersion(QString());
    QGuiApplication::setDesktopFileName(QString());
}

} // namespace testsupport
