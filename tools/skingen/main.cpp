// skingen FOLDER [VERSION]: writes the program's skin into FOLDER.
#include "Skin.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: skingen FOLDER [VERSION]\n");
        return 2;
    }
    // Drawing text needs the font database, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::string error;
    if (!skingen::WriteSkin(argv[1], argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString("0"),
                            error)) {
        std::fprintf(stderr, "skingen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
