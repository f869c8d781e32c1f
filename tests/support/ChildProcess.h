// Runs the program t740lmx as a child process beside the test, with the
// environment of the test's own folders, while the test's event loop turns.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <filesystem>
#include <memory>
#include <string>

// ThreadSanitizer's runtime crashes in a child that Qt forks, so a test that
// starts the program skips itself in that suite; the other suites run it.
#if defined(__SANITIZE_THREAD__)
#define T740_UNDER_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define T740_UNDER_TSAN 1
#endif
#endif
#ifdef T740_UNDER_TSAN
#define T740_SKIP_CHILDREN_UNDER_TSAN()                                                            \
    GTEST_SKIP() << "starts child processes through Qt: runs outside ThreadSanitizer"
#else
#define T740_SKIP_CHILDREN_UNDER_TSAN() static_cast<void>(0)
#endif

namespace t740::test {

inline std::filesystem::path ProgramFile() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "t740lmx";
}

struct ChildResult {
    bool finished = false;
    int exitCode = -1;
    std::string errors; // what it wrote on stderr
};

// Starts the program with `args`; the environment is the test's, with
// `extra` ("NAME=value") added.
inline std::unique_ptr<QProcess> StartChild(const QStringList& args,
                                            const QStringList& extra = {}) {
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    for (const QString& e : extra) env.insert(e.section('=', 0, 0), e.section('=', 1));
    p->setProcessEnvironment(env);
    p->start(QString::fromStdString(ProgramFile().string()), args);
    return p;
}

// Waits for the child's end while this process's events are handled, as a
// running instance answering the child must.
inline ChildResult Finish(QProcess& p, int limitMs = 15000) {
    QElapsedTimer t;
    t.start();
    while (p.state() != QProcess::NotRunning && t.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        p.waitForFinished(5);
    }
    ChildResult r;
    r.finished = p.state() == QProcess::NotRunning;
    if (!r.finished) {
        p.kill();
        p.waitForFinished(2000);
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.errors = p.readAllStandardError().toStdString();
    return r;
}

} // namespace t740::test
