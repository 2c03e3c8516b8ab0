#include "ui/windowshortcuts.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QShortcut>
#include <QWidget>

namespace {

// The key of a key event as a one-key sequence.
QKeySequence SequenceOf(const QKeyEvent& key)
{
    const int code = key.key();
    if (code == 0 || code == Qt::Key_unknown || code == Qt::Key_Control || code == Qt::Key_Shift ||
        code == Qt::Key_Alt || code == Qt::Key_Meta)
        return {};
    return QKeySequence(QKeyCombination(key.modifiers() & ~Qt::KeypadModifier, Qt::Key(code)));
}

bool CarriesKey(const QList<QKeySequence>& keys, const QKeySequence& key)
{
    for (const QKeySequence& own : keys)
        if (own.matches(key) == QKeySequence::ExactMatch)
            return true;
    return false;
}

// Whether an item of `owner` with `context` acts for the focus `focus`.
bool ContextHolds(Qt::ShortcutContext context, const QWidget* owner, const QWidget* focus)
{
    return context != Qt::WidgetShortcut || owner == focus;
}

// What takes a key: an item or a QShortcut.
struct KeyOwner
{
    QPointer<QAction> action;
    QPointer<QShortcut> shortcut;
    explicit operator bool() const { return action || shortcut; }
    void Run() const
    {
        if (action)
            action->trigger();
        else if (shortcut)
            emit shortcut->activated();
    }
};

// The nearest item from the focus up to its window that carries `key`.
KeyOwner OwnerOf(QWidget* focus, const QKeySequence& key)
{
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        for (QAction* action : w->actions())
            if (action->isEnabled() && action->isVisible() && ContextHolds(action->shortcutContext(), w, focus) &&
                CarriesKey(action->shortcuts(), key))
                return {action, nullptr};
        for (QShortcut* shortcut : w->findChildren<QShortcut*>(Qt::FindDirectChildrenOnly))
            if (shortcut->isEnabled() && ContextHolds(shortcut->context(), w, focus) &&
                CarriesKey(shortcut->keys(), key))
                return {nullptr, shortcut};
        if (w->isWindow())
            break;
    }
    return {};
}

class WindowShortcutRule : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (type == QEvent::KeyPress) {
            // The key press that follows a claimed override runs the claiming item.
            if (!pending_ || widget != pendingWidget_ || SequenceOf(*key) != pendingKey_)
                return false;
            const KeyOwner owner = pending_;
            pending_ = {};
            owner.Run();
            return true;
        }
        pending_ = {};
        // Asked once, at the focus (the override then climbs to the parents).
        if (!widget || widget != QApplication::focusWidget() || QApplication::activePopupWidget())
            return false;
        const QKeySequence sequence = SequenceOf(*key);
        if (sequence.isEmpty())
            return false;
        // A widget that takes the key for itself keeps it.
        key->ignore();
        if (static_cast<QObject*>(widget)->event(event) && key->isAccepted())
            return true;
        key->ignore();
        const KeyOwner owner = OwnerOf(widget, sequence);
        if (!owner)
            return false;
        pending_ = owner;
        pendingWidget_ = widget;
        pendingKey_ = sequence;
        key->accept();
        return true;
    }

private:
    KeyOwner pending_;
    QPointer<QWidget> pendingWidget_;
    QKeySequence pendingKey_;
};

} // namespace

void InstallWindowShortcutRule()
{
    static const QString name = QStringLiteral("windowShortcutRule");
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || app->findChild<QObject*>(name, Qt::FindDirectChildrenOnly))
        return;
    auto* rule = new WindowShortcutRule(app);
    rule->setObjectName(name);
    app->installEventFilter(rule);
}
