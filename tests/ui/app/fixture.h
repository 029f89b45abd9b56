#pragma once

#include "core/app/opencalendar.h"
#include "core/datetime/formatsettings.h"
#include "core/settings/memorysettingsstore.h"
#include "support/scriptedprompt.h"
#include "support/tempenv.h"
#include "support/ui/windowprompt.h"
#include "ui/app/editingwindows.h"
#include "ui/app/helpcommands.h"
#include "ui/app/gridpresenter.h"
#include "ui/app/mainactions.h"
#include "ui/app/mainform.h"
#include "ui/app/mainview.h"
#include "ui/dialogs/noteediting.h"
#include "ui/dialogs/notesdetailsform.h"

#include <gtest/gtest.h>
#include <memory>

// A main window over a temporary home, in-memory settings, a fixed clock and
// German formats (24-hour clock, weeks from Monday).
class MainFormTest : public ::testing::Test
{
protected:
    MainFormTest() : clock(EncodeDateTime(2008, 2, 29, 14, 5, 30)) {}

    TMainFormEnvironment environment(int tray = 1)
    {
        TMainFormEnvironment e;
        e.settings = &settings;
        e.clock = &clock;
        e.prompt = &windowPrompt;
        e.resourceFolder = buildResourcePath(QString());
        e.dataFolder = env.filePath(QStringLiteral("data"));
        e.formats = &formats;
        e.screenSize = QSize(1280, 1024);
        e.trayAvailable = tray;
        return e;
    }

    TMainForm &makeForm(int tray = 1)
    {
        form = std::make_unique<TMainForm>(environment(tray));
        // The note editor answers Cancel at once unless a test drives it.
        if (TEditingWindows *editing = form->editing())
            editing->noteEditing()->setRunner([](TNotesDetailsForm &) { return int(QDialog::Rejected); });
        return *form;
    }

    TempEnv env;
    MemorySettingsStore settings;
    FixedClock clock;
    // Unscripted questions are answered No, so a surprise question changes nothing.
    ScriptedPrompt prompt{ScriptedPrompt::NoWhenUnscripted};
    ScriptedWindowPrompt windowPrompt{prompt};
    TFormatSettings formats = TFormatSettings::german();
    std::unique_ptr<TMainForm> form;
};
