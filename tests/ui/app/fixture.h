#pragma once

#include "core/datetime/formatsettings.h"
#include "core/settings/memorysettingsstore.h"
#include "support/tempenv.h"
#include "ui/app/editingwindows.h"
#include "ui/app/mainactions.h"
#include "ui/app/mainform.h"
#include "ui/app/mainview.h"
#include "ui/app/prompt.h"
#include "ui/dialogs/noteediting.h"
#include "ui/dialogs/notesdetailsform.h"

#include <QStringList>
#include <QVector>
#include <gtest/gtest.h>
#include <memory>

// Answers the window's questions from a script and records every message.
class ScriptedPrompt : public TPrompt
{
public:
    struct Message
    {
        QString kind;   // "information", "warning", "error", "question"
        QString caption;
        QString text;
    };
    QVector<Message> messages;
    QVector<bool> answers;   // Yes/No for the next questions, in order; No when empty

    void Information(const QString &c, const QString &t) override { messages.push_back({"information", c, t}); }
    void Warning(const QString &c, const QString &t) override { messages.push_back({"warning", c, t}); }
    void Error(const QString &c, const QString &t) override { messages.push_back({"error", c, t}); }
    bool Question(const QString &c, const QString &t) override
    {
        messages.push_back({"question", c, t});
        if (answers.isEmpty())
            return false;
        return answers.takeFirst();
    }
    QStringList texts() const
    {
        QStringList result;
        for (const Message &m : messages)
            result << m.text;
        return result;
    }
};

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
        e.prompt = &prompt;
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
    ScriptedPrompt prompt;
    TFormatSettings formats = TFormatSettings::german();
    std::unique_ptr<TMainForm> form;
};
