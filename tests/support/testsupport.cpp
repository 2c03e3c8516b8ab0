#include "support/testsupport.h"

#include <QDir>

QString TestDataPath(const QString& name)
{
    return QDir(QStringLiteral(CORVALO_TEST_DATA_DIR)).filePath(name);
}
