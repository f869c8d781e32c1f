// t740lmx: the desktop program of the T740 keyboard.
#include "gui/app/CBrisvaneApp.h"

int main(int argc, char** argv) {
    t740::CBrisvaneApp app(argc, argv);
    return app.InitInstance();
}
