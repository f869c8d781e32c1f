// The application's message box: its title, the text, an OK button. The
// dialogs show their errors through it unless a test replaces it.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace t740 {

using MessageSink = std::function<void(const QString& text)>;

// A message box over `parent` titled with the program's caption.
void ShowAppMessage(QWidget* parent, const QString& text);

} // namespace t740
