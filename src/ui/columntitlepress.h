#pragma once

// Whether a mouse button is down on a grid's column titles: a column width that changes meanwhile
// is one the user set by hand (a drag or a double-click on a title's edge).

#include <QEvent>
#include <QHeaderView>
#include <QObject>

class ColumnTitlePress : public QObject
{
public:
    // Watches the header's viewport; lives as long as the header.
    explicit ColumnTitlePress(QHeaderView& header) : QObject(&header) { header.viewport()->installEventFilter(this); }

    bool Pressed() const { return pressed_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick)
            pressed_ = true;
        else if (event->type() == QEvent::MouseButtonRelease)
            pressed_ = false;
        return QObject::eventFilter(watched, event);
    }

private:
    bool pressed_ = false;
};
