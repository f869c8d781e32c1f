// The resident memory of a bare Qt Widgets program beside which the desktop
// program's hidden figure is read: the same Qt libraries loaded (Widgets,
// D-Bus, Network), a tray icon, and a plain window shown, painted and closed
// to the tray; VmRSS after SECONDS hidden. What it holds is mostly the pages
// of the shared libraries every such program maps.
//   xvfb-run -a -s "-screen 0 1400x900x24" dbus-run-session --
//       /usr/bin/python3 bench/gui/with_tray.py build/bin/bench_gui_qt_floor [SECONDS]
#include <QApplication>
#include <QDBusConnection>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

std::string ResidentLine() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return line;
    return "VmRSS: unknown";
}

} // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 40;
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    (void)QDBusConnection::sessionBus().isConnected();
    QTcpServer unused; // the library loaded, as the program's SDK server has it

    QPixmap picture(64, 64);
    picture.fill(QColor(255, 130, 0));
    QSystemTrayIcon tray{QIcon(picture)};
    tray.show();

    QWidget window;
    window.resize(1060, 600);
    auto* layout = new QVBoxLayout(&window);
    for (int i = 0; i < 12; ++i) layout->addWidget(new QPushButton(QStringLiteral("Button %1").arg(i)));
    layout->addWidget(new QLabel(QStringLiteral("A label in the window's font")));
    window.show();
    QTimer::singleShot(3000, &window, [&] { window.hide(); });
    QTimer::singleShot(3000 + seconds * 1000, &app, [&] {
        std::printf("== bare Qt Widgets program, %d s hidden in the tray: %s\n", seconds,
                    ResidentLine().c_str());
        app.quit();
    });
    return app.exec();
}
