/*
 * Finds the fixtures folder from $TARNEL_FIXTURES or a built-in default, empty unless it exists,
 * and the build's binary folder.
 */
#include "support/test_environment.h"

#include <QFileInfo>

namespace tarnel::test {

QString FixturesDir() {
    QString dir = qEnvironmentVariable("TARNEL_FIXTURES");
    if (dir.isEmpty())
        dir = QStringLiteral(TARNEL_FIXTURES_DEFAULT);
    return QFileInfo(dir).isDir() ? dir : QString();
}

QString BinDir() {
    return QStringLiteral(TARNEL_BIN_DIR);
}

} // namespace tarnel::test
