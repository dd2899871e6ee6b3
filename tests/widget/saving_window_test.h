// The fixture of the tests that save and copy the cover: the window of
// WindowTest, a scratch folder, and a settings folder of their own, so that
// the toolkit's dialog history and the save dialog's last folder neither
// come from nor go to the user's.
#pragma once

#include "dialog_driver.h"
#include "window_test.h"

#include "app/coveractions.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QTemporaryDir>

namespace testsupport {

class SavingWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        configBefore = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", path("config").toUtf8());
        app::forgetSaveFolder();
        WindowTest::SetUp();
    }
    void TearDown() override
    {
        rejectOpenDialogs();
        WindowTest::TearDown();
        QApplication::clipboard()->clear();
        app::forgetSaveFolder();
        if (configBefore.isEmpty())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", configBefore);
    }

    QString path(const QString& name) const { return QDir(dir.path()).absoluteFilePath(name); }

    QTemporaryDir dir;
    QByteArray configBefore;
};

} // namespace testsupport
