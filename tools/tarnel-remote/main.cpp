#include "build_info.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

// Command-line client of the player's remote-control channel. Until the channel exists it only explains
// itself.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.contains(QStringLiteral("--version"))) {
        std::printf("tarnel-remote %s\n", tarnel::build_info::kVersion);
        return 0;
    }
    std::fputs("Usage: tarnel-remote --version\n"
               "The remote-control commands are not available in this version of Tarnel.\n",
               args.contains(QStringLiteral("--help")) ? stdout : stderr);
    return args.contains(QStringLiteral("--help")) ? 0 : 2;
}
