// skingen FOLDER [VERSION]: writes the program's skin into FOLDER.
// skingen --icons THEME NAME: writes the desktop's icon NAME into the icon
// theme folder THEME.
#include "Icons.h"
#include "Skin.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv) {
    const bool icons = argc == 4 && std::string(argv[1]) == "--icons";
    if (!icons && (argc < 2 || argc > 3)) {
        std::fprintf(stderr, "usage: skingen FOLDER [VERSION] | skingen --icons THEME NAME\n");
        return 2;
    }
    // Drawing text needs the font database, not a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    std::string error;
    if (icons && !skingen::WriteThemeIcons(argv[2], argv[3], error)) {
        std::fprintf(stderr, "skingen: %s\n", error.c_str());
        return 1;
    }
    if (!icons && !skingen::WriteSkin(
                      argv[1], argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString("0"), error)) {
        std::fprintf(stderr, "skingen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
