/*
 * Keeps one program-wide table of window factories by class name and makes the start-up windows
 * through it. Create looks the object name up first, lets Make build the object, then remembers
 * and registers it. Make falls back to a placeholder and puts what it built at the end of order_,
 * which the destructor walks backwards. Both containers hold QPointers, so an object that Qt has
 * already deleted reads as null and is not deleted twice.
 */
#include "app/windowset.h"

namespace {

QHash<QString, WindowFactory>& Factories()
{
    // Built on the first call, so a factory can be set before any WindowSet exists.
    static QHash<QString, WindowFactory> factories;
    return factories;
}

} // namespace

PlaceholderWindow::PlaceholderWindow(const StartupWindowEntry& entry, QWidget* parent)
    : QMainWindow(parent, parent ? Qt::Tool : Qt::Window)
{
    setObjectName(entry.ObjectName);
    setWindowTitle(entry.Caption);
    resize(400, 300);
}

PlaceholderModule::PlaceholderModule(const StartupWindowEntry& entry)
{
    setObjectName(entry.ObjectName);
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

MadeWindow WindowSet::Make(const StartupWindowEntry& entry)
{
    QWidget* parent = detached_ || entry.Module ? nullptr : mainWindow_.data();
    MadeWindow window;
    // value() gives an empty function for an unknown class, which tests false; a factory that
    // returns no object ends in the placeholder too.
    if (const WindowFactory factory = Factories().value(entry.ClassName))
        window = factory(entry, parent);
    if (!window.Object) {
        if (entry.Module) {
            auto* module = new PlaceholderModule(entry);
            window = {module, module};
        } else {
            auto* placeholder = new PlaceholderWindow(entry, parent);
            window = {placeholder, placeholder};
        }
    }
    if (window.Object->objectName().isEmpty())
        window.Object->setObjectName(entry.ObjectName);
    // Windows freed early leave null entries; dropping them here keeps the list from growing with
    // each Make.
    order_.removeIf([](const QPointer<QObject>& made) { return made.isNull(); });
    order_.append(window.Object);
    return window;
}

QObject* WindowSet::Create(const StartupWindowEntry& entry)
{
    if (QObject* made = Find(entry.ObjectName))
        return made;
    const MadeWindow window = Make(entry);
    made_.insert(entry.ObjectName, window.Object);
    if (window.Entry)
        registry_.Register(entry.ObjectName, window.Entry);
    return window.Object;
}

void WindowSet::CreateEarly()
{
    for (const StartupWindowEntry& entry : EarlyStartupWindows())
        Create(entry);
}

void WindowSet::CreateRemaining()
{
    for (const StartupWindowEntry& entry : RemainingStartupWindows())
        Create(entry);
}

QObject* WindowSet::Find(const QString& objectName) const
{
    return made_.value(objectName).data();
}
