// The assignment editor as its user sees it: each widget found by the skin
// key that places it, and the page whose button is lit.
#pragma once

#include "gui/skin/ImageButton.h"

#include <QWidget>
#include <string>

namespace t740::guitest {

template <typename T = ImageButton> T* EditorWidget(const QWidget& editor, const char* skinKey) {
    return editor.findChild<T*>(QString::fromLatin1(skinKey));
}

// The skin keys of the page buttons that are lit, joined by spaces: one
// while the editor is open.
inline std::string ShownPage(const QWidget& editor) {
    std::string lit;
    for (const char* key : {"CONTROL_KEY", "CONTROL_MACRO", "CONTROL_MEDIA", "CONTROL_FUNCTION"}) {
        const ImageButton* b = EditorWidget(editor, key);
        if (b && b->Highlighted()) lit += (lit.empty() ? "" : " ") + std::string(key);
    }
    return lit;
}

} // namespace t740::guitest
