#pragma once

#include <QColor>
#include <QWidget>

// A filled rectangle, such as a colour key of a legend; the form settings keep its fill colour.
class ShapeWidget : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    QColor BrushColor() const { return brushColor_; }
    void SetBrushColor(const QColor& colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor brushColor_ = Qt::white;
};
