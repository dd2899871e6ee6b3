// Runs the widget tests inside one QApplication on the offscreen platform.
#include "platform/desktop.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The toolkit keeps file dialogs' state (folders visited, side bar,
    // columns) in the user's settings: the tests use settings of their own,
    // so they neither change the user's nor depend on them.
    QTemporaryDir config;
    if (config.isValid())
        ::setenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()).constData(), 1);
    testing::InitGoogleTest(&argc, argv);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    QApplication app(qtArgc, qtArgv);
    // As every program of the project does first (app::setUpApplication):
    // the text shaper reads the character locale once, at the first text.
    platform::useNeutralCharacterLocale();
    return RUN_ALL_TESTS();
}
