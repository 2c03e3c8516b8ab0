#pragma once

// A started program for window tests: temporary user folders and program file, scripted dialogs,
// the main window, its windows and a race model of the test's own.

#include "app/core/windowregistry.h"
#include "app/mainwindow.h"
#include "app/windowset.h"
#include "feed/feedinput.h"
#include "feed/inputloop.h"
#include "model/racemodel.h"
#include "sessiondb/sessiondatabase.h"
#include "shared/apppaths.h"
#include "shared/inifile.h"
#include "shared/optionset.h"
#include "support/userfolders.h"
#include "ui/dialogs.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QUuid>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

// What the program asked and showed, and the answers it gets (in order; when they run out a
// question takes its default button).
struct ScriptedDialogs
{
    QStringList messages;
    QStringList questions;
    std::deque<DialogButton> answers;
    // Texts typed into inputs, in order (a null text: the prefilled text confirmed); none left: the
    // input is cancelled.
    std::deque<QString> inputs;

    DialogHandlers Handlers()
    {
        DialogHandlers handlers;
        handlers.message = [this](const QString& text, MessageIcon) { messages.append(text); };
        handlers.question = [this](const QString&, const QString& text) {
            questions.append(text);
            return Next(DialogButton::No) == DialogButton::Yes;
        };
        handlers.choice = [this](const QString&, const QString& text, const QList<DialogButton>&,
                                 DialogButton defaultButton) {
            questions.append(text);
            return Next(defaultButton);
        };
        handlers.input = [](const QString&, const QString&, const QString& value) { return value; };
        handlers.inputQuery = [this](const QString&, const QString& prompt,
                                     const QString& value) -> std::optional<QString> {
            questions.append(prompt);
            if (inputs.empty())
                return std::nullopt;
            const QString text = inputs.front();
            inputs.pop_front();
            return text.isNull() ? value : text;
        };
        return handlers;
    }

private:
    DialogButton Next(DialogButton fallback)
    {
        if (answers.empty())
            return fallback;
        const DialogButton answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class ProgramKit
{
public:
    // Puts the program file at "bin/corvalo" of a temporary folder, so its folder is the data
    // folder. `arguments` follow the program path on the command line.
    // `programFile`: the program file of an earlier kit to start again (its folders must outlive
    // this kit); empty: a program file of the kit's own.
    explicit ProgramKit(const QStringList& arguments = {}, const QString& programFile = QString())
        : scripted_(std::make_unique<ScopedDialogHandlers>(dialogs.Handlers()))
    {
        ApplicationTitle = QStringLiteral("Corvalo Test ") + QUuid::createUuid().toString(QUuid::Id128);
        program = programFile.isEmpty() ? folders.Path(QStringLiteral("bin/corvalo")) : programFile;
        QDir().mkpath(QFileInfo(program).absolutePath());
        QFile file(program);
        if (file.open(QIODevice::WriteOnly))
            file.write("program");
        SetProgramFilePath(program);
        this->arguments = QStringList{program} + arguments;
    }

    ~ProgramKit()
    {
        windows.reset();
        if (main)
            main->Windows_ = nullptr;
        main.reset();
        SessionDatabase& db = TheSessionDatabase();
        db.Session.close();
        db.Weather.close();
    }

    // The data folder the program picks: the program's own folder.
    QString DataFolderPath() const { return QFileInfo(program).absolutePath() + QLatin1Char('/'); }
    // The program settings file.
    QString SettingsFile() const { return DataFolderPath() + QStringLiteral("corvalo.ini"); }
    void WriteSettings(const QString& section, const QString& key, const QString& value) const
    {
        IniFile ini(SettingsFile());
        ini.WriteString(section, key, value);
        ini.UpdateFile();
    }

    // Builds the main window and its windows as the program entry does, up to the message loop;
    // `fill` fills the main window's steps before its creation handler runs. False when the data
    // folder was refused.
    bool Create(const std::function<void(TfrmMain&)>& fill = {})
    {
        TfrmMain::Context context;
        context.Model = &model;
        context.Input = &input;
        context.Options = &options;
        context.Windows = &registry;
        context.Arguments = arguments;
        context.InstanceGuard = guard;
        main = std::make_unique<TfrmMain>(context);
        windows = std::make_unique<WindowSet>(
            registry, main.get(), main->Arguments().size() > 1 && main->Arguments().at(1).contains("detach"));
        main->Windows_ = windows.get();
        if (fill)
            fill(*main);
        main->registerVersion();
        windows->CreateEarly();
        if (!main->DataFolderOk)
            return false;
        windows->CreateRemaining();
        return true;
    }

    // Create(), then the first show.
    bool Start(const std::function<void(TfrmMain&)>& fill = {})
    {
        if (!Create(fill))
            return false;
        main->show();
        QCoreApplication::processEvents();
        return true;
    }

    // Feeds the text through the input loop as it arrives live, `linesPerChunk` lines at a time
    // (cut at line ends only), with a display tick and `afterTick` after each chunk.
    void FeedInChunks(const std::string& feed, int linesPerChunk, const std::function<void()>& afterTick = {})
    {
        size_t at = 0;
        while (at < feed.size()) {
            size_t end = at;
            for (int n = 0; n < linesPerChunk && end < feed.size(); ++n) {
                const size_t next = feed.find("\r\n", end);
                end = next == std::string::npos ? feed.size() : next + 2;
            }
            main->Input().Append(std::string_view(feed).substr(at, end - at));
            at = end;
            // The whole chunk is decoded before the tick, however long its slices take on a busy
            // machine: what the test looks at after a chunk must not depend on the machine's speed.
            do
                main->Loop().ProcessFeedInput();
            while (main->Loop().DrainStoppedAtSlice());
            QCoreApplication::processEvents();
            main->triggerUpdateDisplays();
            if (afterTick)
                afterTick();
        }
    }

    // Closes the main window as the user does; true when it closed. A session saved at the close
    // is waited for (the window closes when the save ends).
    bool Close()
    {
        bool closed = main->close();
        QCoreApplication::processEvents();
        if (!closed && main->SavingAtClose()) {
            const QDeadlineTimer deadline(std::chrono::minutes(2));
            while (main->SavingAtClose() && !deadline.hasExpired())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            closed = !main->SavingAtClose() && !main->isVisible();
        }
        return closed;
    }

    // The end of the program after its main window closed: quitting, the application closes every
    // window still open, then the windows go. The folders stay for a program started again in them.
    void End()
    {
        QApplication::closeAllWindows();
        QCoreApplication::processEvents();
        windows.reset();
        if (main)
            main->Windows_ = nullptr;
        main.reset();
    }

    ScriptedDialogs dialogs;
    ScopedUserFolders folders;
    QString program;
    QStringList arguments;
    InstanceGuardOptions guard;
    RaceModel model;
    FeedInput input;
    OptionSet options;
    WindowRegistry registry;
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<WindowSet> windows;

private:
    std::unique_ptr<ScopedDialogHandlers> scripted_;
};
