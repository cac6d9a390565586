#include "base/qt_message_pump.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace tarnel {
namespace {

// Deferred work waits for the main loop: a pump inside a long operation lets timers through but not work
// items.
TEST(QtMessagePump, WorkRunsOnlyFromTheMainLoopOnePerTurn) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication qapp(argc, argv);
    QtMessagePump pump;
    std::vector<std::string> order;

    QTimer::singleShot(0, [&] {
        pump.postWork([&] { order.push_back("work 1"); });
        pump.postWork([&] {
            order.push_back("work 2");
            QCoreApplication::exit(0);
        });
        QTimer::singleShot(0, [&] { order.push_back("timer"); });
        pump.pumpMessages(); // the timer runs here, the work items do not
        order.push_back("pumped");
        EXPECT_EQ(pump.pendingWork(), 2);
        pump.pumpMessagesFor(30);
        order.push_back("waited");
    });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_EQ(order, (std::vector<std::string>{"timer", "pumped", "waited", "work 1", "work 2"}));
}

} // namespace
} // namespace tarnel
