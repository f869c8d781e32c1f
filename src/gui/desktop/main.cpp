// t740lmx: the desktop program of the T740 keyboard.
#include "gui/desktop/Application.h"

int main(int argc, char** argv) {
    return t740::RunDesktopProgram(argc, argv);
}
