#include "app/windowset.h"

namespace {

QHash<QString, WindowFactory>& Factories()
{
    static QHash<QString, WindowFactory> factories;
    return factories;
}

} // namespace

PlaceholderWindow::PlaceholderWindow(const StartupWindowSpec& spec, QWidget* parent)
    : QMainWindow(parent, parent ? Qt::Tool : Qt::Window)
{
    setObjectName(spec.ObjectName);
    setWindowTitle(spec.Caption);
    resize(400, 300);
}

PlaceholderModule::PlaceholderModule(const StartupWindowSpec& spec)
{
    setObjectName(spec.ObjectName);
}

WindowSet::WindowSet(WindowRegistry& registry, QWidget* mainWindow, bool detached)
    : registry_(registry), mainWindow_(mainWindow), detached_(detached)
{
}

WindowSet::~WindowSet()
{
    // Last made, first gone; windows the main window owned may be gone already.
    for (qsizetype i = order_.size() - 1; i >= 0; --i)
        delete order_[i].data();
}

void WindowSet::SetFactory(const QString& className, WindowFactory factory)
{
    Factories().insert(className, std::move(factory));
}

void WindowSet::ClearFactories()
{
    Factories().clear();
}

QObject* WindowSet::Create(const StartupWindowSpec& spec)
{
    if (QObject* made = Find(spec.ObjectName))
        return made;
    QWidget* parent = detached_ || spec.Module ? nullptr : mainWindow_.data();
    MadeWindow window;
    if (const WindowFactory factory = Factories().value(spec.ClassName))
        window = factory(spec, parent);
    if (!window.Object) {
        if (spec.Module) {
            auto* module = new PlaceholderModule(spec);
            window = {module, module};
        } else {
            auto* placeholder = new PlaceholderWindow(spec, parent);
            window = {placeholder, placeholder};
        }
    }
    if (window.Object->objectName().isEmpty())
        window.Object->setObjectName(spec.ObjectName);
    made_.insert(spec.ObjectName, window.Object);
    order_.append(window.Object);
    if (window.Entry)
        registry_.Register(spec.ObjectName, window.Entry);
    return window.Object;
}

void WindowSet::CreateEarly()
{
    for (const StartupWindowSpec& spec : EarlyStartupWindows())
        Create(spec);
}

void WindowSet::CreateRemaining()
{
    for (const StartupWindowSpec& spec : RemainingStartupWindows())
        Create(spec);
}

QObject* WindowSet::Find(const QString& objectName) const
{
    return made_.value(objectName).data();
}
