// The main window as the program builds it from the stored layout, for the
// benchmarks that measure its controls.
#pragma once

#include "app/form.h"
#include "app/startup.h"
#include "assets/assets.h"

#include <QApplication>

#include <memory>
#include <stdexcept>

namespace bench_support {

inline std::unique_ptr<app::Form> buildStoredWindow()
{
    auto parsed = core::parseStoredLayout(assets::storedLayout());
    if (!parsed.layout)
        throw std::runtime_error("stored layout does not parse");
    auto form = app::Form::build(*parsed.layout, app::systemHandlers({}));
    if (!form)
        throw std::runtime_error("stored layout does not build");
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    return form;
}

} // namespace bench_support
