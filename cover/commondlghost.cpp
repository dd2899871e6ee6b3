#include "commondlghost.h"

#include "cover/control_factory.h"

namespace cover {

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
    return false; // the file dialog comes with illustration loading
}

} // namespace cover
