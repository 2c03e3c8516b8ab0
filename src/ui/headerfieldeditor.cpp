#include "ui/headerfieldeditor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>

HeaderFieldEditor::HeaderFieldEditor(QWidget* host, QObject* parent) : QObject(parent)
{
    combo_ = new QComboBox(host);
    combo_->setObjectName(QStringLiteral("cbxFieldList"));
    combo_->setEditable(true);
    combo_->setInsertPolicy(QComboBox::NoInsert);
    combo_->hide();
    combo_->installEventFilter(this);
    // A code picked from the list. A hidden editor commits nothing (its line edit may still lose
    // the focus when the window goes).
    connect(combo_, &QComboBox::activated, this, [this] {
        if (combo_->isVisible())
            Commit();
    });
}

bool HeaderFieldEditor::Editing() const
{
    return combo_->isVisible();
}

void HeaderFieldEditor::Start(const QStringList& codes, const QString& title, int left, int width)
{
    combo_->clear();
    combo_->addItems(codes);
    startTitle_ = title;
    combo_->setEditText(title);
    const QWidget* host = combo_->parentWidget();
    // As wide as the longest code, where the column is narrower, and inside the title row.
    combo_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    width = std::max(width, combo_->sizeHint().width());
    if (host && host->width() > 0) {
        width = std::min(width, host->width());
        left = std::clamp(left, 0, host->width() - width);
    }
    combo_->view()->setMinimumWidth(combo_->view()->sizeHintForColumn(0) +
                                    combo_->view()->verticalScrollBar()->sizeHint().width());
    combo_->setGeometry(left, 0, width, std::max(host ? host->height() : 0, combo_->sizeHint().height()));
    combo_->show();
    combo_->raise();
    combo_->setFocus(Qt::OtherFocusReason);
}

void HeaderFieldEditor::Commit()
{
    if (committing_ || !combo_->isVisible())
        return;
    committing_ = true;
    const QString typed = combo_->currentText().trimmed();
    combo_->hide();
    if (QWidget* host = combo_->parentWidget())
        host->setFocus(Qt::OtherFocusReason);
    if (committed)
        committed(typed);
    committing_ = false;
}

bool HeaderFieldEditor::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != combo_)
        return false;
    if (event->type() == QEvent::FocusOut) {
        // The editor ends when the focus has gone elsewhere for good: not while its list is open
        // (the list takes the focus) or once the focus came back from it.
        QTimer::singleShot(0, this, [this] {
            if (!combo_->isVisible() || combo_->view()->isVisible())
                return;
            const QWidget* focus = QApplication::focusWidget();
            if (focus &&
                (focus == combo_ || combo_->isAncestorOf(focus) || focus->window() == combo_->view()->window()))
                return;
            Commit();
        });
    } else if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape)
            combo_->setEditText(startTitle_);
        if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
            Commit();
            return true;
        }
    }
    return false;
}
