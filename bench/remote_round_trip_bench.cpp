// One COMMAND request and its reply through the real socket server, which runs in this process on a thread
// of its own with the player's command table behind it.
#include "app/remote/remote_client.h"
#include "app/remote/remote_requests.h"
#include "app/remote/remote_server.h"
#include "support/headless_application.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <benchmark/benchmark.h>
#include <future>
#include <sys/stat.h>

namespace tarnel {
namespace {

// Passes each request the server receives straight to the application's remote functions;
// activation tokens are ignored.
class CommandTable final : public RemoteRequestHandler {
public:
    explicit CommandTable(Application& app) : m_app(app) {}
    std::uint32_t handOver(std::uint32_t mode, const QString& text) override {
        return ReceiveHandOver(m_app, mode, text);
    }
    std::uint32_t command(std::int32_t code, std::uint32_t lParam) override {
        return OnRemoteCommand(m_app, code, lParam);
    }
    QString windowText(std::uint32_t size) override { return RemoteWindowText(m_app, size); }
    void activationToken(const QByteArray&) override {}

private:
    Application& m_app;
};

void BM_CommandRoundTrip(benchmark::State& state) {
    int argc = 1;
    char name[] = "bench";
    char* argv[] = {name, nullptr};
    QCoreApplication qapp(argc, argv);
    // The temporary folder holds the server's socket and is made owner-only (0700) before the
    // server opens in it.
    QTemporaryDir runtime;
    ::chmod(QFile::encodeName(runtime.path()).constData(), 0700);
    test::HeadlessApplication headless(1000);

    std::promise<bool> listening;
    std::atomic<QEventLoop*> loop = nullptr;
    // Table, server and event loop are built and destroyed on the server thread; the loop pointer
    // is stored before the open result is set, so once the future yields, the pointer is already
    // there.
    QThread* server = QThread::create([&] {
        CommandTable table(headless.app);
        RemoteServer socket(table, [](const QString&) {});
        QEventLoop events;
        loop = &events;
        listening.set_value(socket.open(runtime.path()));
        events.exec();
    });
    server->start();
    if (!listening.get_future().get()) {
        state.SkipWithError("the server did not listen");
        return;
    }
    remote::RemoteClient client;
    if (client.connectTo(remote::SocketPathIn(runtime.path().toStdString())) !=
        remote::ConnectResult::Connected) {
        state.SkipWithError("no connection");
        return;
    }
    remote::RequestHeader request{std::uint16_t(remote::Op::Command), 0, 1, 0, 0};
    remote::Reply reply;
    for (auto _ : state) {
        // Each iteration is one full request and reply with an empty body and a 5000 timeout; any
        // result but Replied fails the run and ends the loop.
        if (client.call(request, {}, reply, 5000) != remote::CallResult::Replied) {
            state.SkipWithError("no reply");
            break;
        }
        benchmark::DoNotOptimize(reply.header.result);
    }
    while (loop == nullptr)
        QThread::yieldCurrentThread();
    // The quit is queued to the loop object so it runs on the server thread inside exec; exec then
    // returns, server and table unwind there, and wait joins the thread.
    QMetaObject::invokeMethod(
        loop.load(), [&loop] { loop.load()->quit(); }, Qt::QueuedConnection);
    server->wait();
    delete server;
}
// Five repetitions, reporting only their aggregates.
BENCHMARK(BM_CommandRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
} // namespace tarnel
