#pragma once

// A label for a line that names a list of items separated by commas without blanks (the
// cars-in-pit line "IN PIT: 12,7,33 [40 cars on track]"): it wraps onto more lines when the line is
// wider than the label, breaking after a comma as well as at a blank, and takes the height its
// lines need. Line() gives back the line as it was set.

#include <QLabel>
#include <QSizePolicy>
#include <QString>

class WrappingListLabel : public QLabel
{
public:
    explicit WrappingListLabel(QWidget* parent = nullptr) : QLabel(parent)
    {
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        QSizePolicy policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    const QString& Line() const { return line_; }

    void SetLine(const QString& line)
    {
        if (line == line_)
            return;
        line_ = line;
        // A zero-width space after each comma lets the text break there and shows nothing.
        QString shown = line;
        shown.replace(QLatin1Char(','), QStringLiteral(",\u200B"));
        setText(shown);
    }

private:
    QString line_;
};
