// A run against a host that stopped answering, over the session bus: the host is a child process that takes the
// host's bus name and is then stopped (SIGSTOP), as a hung host is. One user action is the run's first call and
// the watch's tick right after it; it should wait for one call timeout, not for one each.
#include "BrokerBus.h"
#include "DBusBroker.h"

#include <QCoreApplication>
#include <QDBusConnection>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

using namespace ticksieve;

namespace {

// The child: owns the host's name on the bus, says so through the pipe, then hangs.
[[noreturn]] void BeHungHost(int ready)
{
    int argc = 1;
    char name[] = "hung-host";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const bool owned = QDBusConnection::sessionBus().registerService(QString::fromLatin1(brokerbus::kService));
    const char answer = owned ? '1' : '0';
    if (write(ready, &answer, 1) != 1)
        std::_Exit(1);
    raise(SIGSTOP);
    pause();
    std::_Exit(0);
}

void BM_UserActionAgainstAHungHost(benchmark::State& state)
{
    for (auto _ : state) {
        DBusBroker broker(QDBusConnection::sessionBus()); // a fresh client: the first call gets the whole timeout
        try {
            benchmark::DoNotOptimize(broker.Version()); // the run
        } catch (const BrokerError&) {
        }
        try {
            benchmark::DoNotOptimize(broker.DatabasePath()); // the watch's tick right after it
        } catch (const BrokerError&) {
        }
    }
    state.counters["call_timeout_ms"] = DBusBroker::kDefaultTimeoutMs;
    state.counters["recheck_ms"] = DBusBroker::kRecheckTimeoutMs;
}
BENCHMARK(BM_UserActionAgainstAHungHost)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        std::fprintf(stderr,
                     "bench_hung_host takes the host's name on the session bus; run it on a bus of its own:\n"
                     "  dbus-run-session -- %s\n",
                     argv[0]);
        return 1;
    }
    // The host is forked before this process starts Qt's threads.
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return 1;
    const pid_t host = fork();
    if (host < 0)
        return 1;
    if (host == 0) {
        close(pipeEnds[0]);
        BeHungHost(pipeEnds[1]);
    }
    close(pipeEnds[1]);
    char answer = '0';
    const bool ready = read(pipeEnds[0], &answer, 1) == 1 && answer == '1';
    close(pipeEnds[0]);

    int status = 0;
    if (ready) {
        QCoreApplication app(argc, argv);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            status = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
    } else {
        std::fprintf(stderr, "bench_hung_host: the stand-in for the host could not take the name %s on the bus\n",
                     brokerbus::kService);
        status = 1;
    }
    kill(host, SIGKILL);
    waitpid(host, nullptr, 0);
    return status;
}
