/*
 * Runs pdftotext with "-" as its output file, so the text arrives on standard output and needs no
 * temporary file.
 */
#include "support/pdftext.h"

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>

QString PdfText(const QString& path, bool layout)
{
    QStringList arguments;
    if (layout)
        arguments << QStringLiteral("-layout");
    arguments << path << QStringLiteral("-");
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), arguments);
    // Waits at most 60 seconds; a failed start leaves the output empty.
    process.waitForFinished(60000);
    const QString text = QString::fromUtf8(process.readAllStandardOutput());
    return layout ? text.normalized(QString::NormalizationForm_KC) : text;
}
