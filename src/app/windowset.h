#pragma once

// The program's windows other than the main window: made at start-up in their fixed order
// (app/core/startupwindows.h), registered in the WindowRegistry under their object names, and
// owned here until the program ends.
//
// Each kind of window is made by the factory registered for its class name. The subsystems that
// build a window register theirs (SetFactory) before start-up; a kind without a factory gets an
// empty placeholder with the window's object name and caption (a hidden QMainWindow, or a plain
// object for the web-socket client, which raises no events).
//
// Under the "detach" switch the windows are top-level windows of their own (own taskbar button);
// otherwise they are tool windows of the main window.

#include "app/core/startupwindows.h"
#include "app/core/windowregistry.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>

#include <functional>

class QWidget;

// What a factory makes: the object (a window, or a module) and its registry entry.
struct MadeWindow
{
    QObject* Object = nullptr;
    AnalysisWindow* Entry = nullptr;
};

// `parent` is the main window, or null for a detached top-level window.
using WindowFactory = std::function<MadeWindow(const StartupWindowEntry& entry, QWidget* parent)>;

// An empty stand-in for a window of later work: right name and caption, no content, no settings.
class PlaceholderWindow : public QMainWindow, public AnalysisWindow
{
public:
    PlaceholderWindow(const StartupWindowEntry& entry, QWidget* parent);

    bool IsVisible() const override { return isVisible(); }
    bool SaveSettings(IniFile&, const QString&, QString*) override { return true; }
    void LoadSettings(const IniFile&, const QString&) override {}
};

// The same for a module that is not a window.
class PlaceholderModule : public QObject, public AnalysisWindow
{
public:
    explicit PlaceholderModule(const StartupWindowEntry& entry);

    bool IsVisible() const override { return false; }
    bool SaveSettings(IniFile&, const QString&, QString*) override { return true; }
    void LoadSettings(const IniFile&, const QString&) override {}
};

class WindowSet
{
public:
    WindowSet(WindowRegistry& registry, QWidget* mainWindow, bool detached);
    ~WindowSet();
    WindowSet(const WindowSet&) = delete;
    WindowSet& operator=(const WindowSet&) = delete;

    // Replaces the placeholder of a class ("TF1") with the real window's factory.
    static void SetFactory(const QString& className, WindowFactory factory);
    static void ClearFactories();

    // Makes a window of which any number may exist (a timing window, a graph): by its factory or as
    // a placeholder, neither remembered by name nor registered; it is freed with the set unless
    // freed before.
    MadeWindow Make(const StartupWindowEntry& entry);
    // Makes one window (once: a second call returns the first) and registers it.
    QObject* Create(const StartupWindowEntry& entry);
    void CreateEarly();
    void CreateRemaining();

    // The object of that name, or null.
    QObject* Find(const QString& objectName) const;
    bool Detached() const { return detached_; }

private:
    WindowRegistry& registry_;
    QPointer<QWidget> mainWindow_;
    bool detached_;
    QHash<QString, QPointer<QObject>> made_;
    QList<QPointer<QObject>> order_;
};
