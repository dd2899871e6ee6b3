// The program's identity as the desktop sees it: the application icon, the
// version and the desktop entry's name.
#pragma once

#include <QIcon>

namespace app {

// The id shared by the desktop entry, the icon's name in the icon theme and
// the AppStream metainfo.
inline constexpr const char* kDesktopId = "io.github.covermaker.CoverMaker";

// The built-in application icon with its large (32 px) and small (16 px)
// images, decoded by the program's own icon decoder: the large one is the
// entry a picture box would show, the small one the deepest 16 px entry.
QIcon applicationIcon();

// The program's version, "1.0.0.0": the project's version.
const char* version();

// Installs Qt's own Simplified Chinese texts (file dialog, message box
// buttons, edit boxes' context menus) whatever the locale, since every text
// of the program itself is Chinese. False where the translations
// (qt6-translations-l10n) are not installed: the toolkit's texts stay
// English then.
bool installChineseTranslations();

// What every program of the project sets up once its QApplication exists,
// before anything is drawn: the character locale the text shaper and the
// window titles need (platform::useNeutralCharacterLocale); Qt's Chinese
// texts; the stock GUI font as the application font, so dialogs and message
// boxes keep Simplified Chinese shapes whatever the locale; the version; the
// desktop file name; and the window icon, which windows without an icon of
// their own take.
void setUpApplication();

} // namespace app
