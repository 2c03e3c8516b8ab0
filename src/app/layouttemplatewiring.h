#pragma once

// The layout templates on the main window: Layout > "Load" and "Save" with their "Display
// Template" dialogs, the six template items, the start-up load of the checked template (or of the
// program settings file when none is checked), the live-sections layout, "Auto" (the input loop's
// request) and the shut-down save. The loading and saving is LayoutTemplates (core); this fills
// its window steps from the main window and its window management.
//
// A window a template names whose factory is not installed (a program started with only some of
// its windows, as tests do) is a start-up placeholder of WindowSet: it is shown, hidden and made
// as the template says and reads and writes nothing.

#include "app/core/layouttemplates.h"
#include "shared/platform/registry.h"

#include <QObject>

class TfrmMain;

class LayoutTemplateCommands : public QObject
{
    Q_OBJECT

public:
    explicit LayoutTemplateCommands(TfrmMain& main);

    LayoutTemplates& Templates() { return templates_; }

    // The main window's sender as the loader sees it: the main window, Layout > Load, a template
    // item, or any other.
    std::optional<QString> LoadTemplate(QObject* sender);

private:
    void FillSteps();
    void ConnectItems();

    TfrmMain& main_;
    UserRegistry registry_;
    LayoutTemplates templates_;
};

// Installs the layout templates on the main window (a child of it) and fills its steps
// loadTemplate, saveTemplate and loadLiveSectionLayout. After InstallWindowManagement.
LayoutTemplateCommands& InstallLayoutTemplates(TfrmMain& main);
// The main window's layout templates, or null when none were installed.
LayoutTemplateCommands* FindLayoutTemplates(const TfrmMain& main);
