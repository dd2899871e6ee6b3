#include "actions.h"

#include "cover/commondlghost.h"
#include "cover/property_access.h"
#include "platform/files.h"
#include "platform/gbk.h"

#include <string>

namespace cover {

namespace {
constexpr int kDialogFileName = 10, kDialogFilter = 11;
constexpr int kPicture = 10;
} // namespace

void loadIllustration(PropertyAccess& access)
{
    // Every step runs whatever the dialog's outcome: a cancel reads the file
    // named by the setting as it stands (none on a fresh start, so the frame
    // is cleared; else the last file confirmed, as it is on disk now).
    access.set(entry::CommonDlg1, kDialogFilter, std::string("*.jpg|*.jpg"));
    if (auto* dialog = dynamic_cast<CommonDlgHost*>(access.control(entry::CommonDlg1)))
        dialog->open();
    core::Bytes bytes;
    {
        const std::string name = core::asText(access.get(entry::CommonDlg1, kDialogFileName));
        bytes = platform::readWholeFile(platform::fromGbk(name));
    }
    access.set(entry::PicBox2, kPicture, std::move(bytes));
}

} // namespace cover
