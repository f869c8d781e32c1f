// What the main window's command helpers (the button and profile menus, the
// profile manager, the key editor's launcher) may ask of the window: texts
// in its language, messages and questions, links, a parent for their
// dialogs, and jobs that write the keyboard as a whole.
#pragma once

#include "core/app/FrontEnd.h"

#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

namespace t740 {

class CommandHost {
public:
    virtual int LanguageIndex() const = 0;
    virtual void ShowMessage(const QString& text, FrontEnd::MessageStyle style) = 0;
    // Yes/No with No preselected; true for Yes.
    virtual bool Ask(const QString& question) = 0;
    virtual void OpenUrl(const QUrl& url) = 0;
    // Runs `job` on the device worker holding the store lock, with the
    // progress picture turning and the controls that would start another
    // job disabled; `done` runs on the window's thread afterwards. False,
    // and nothing run, while another such job runs.
    virtual bool RunTransfer(std::function<void()> job, std::function<void()> done) = 0;
    virtual QWidget* DialogParent() = 0;

protected:
    ~CommandHost() = default;
};

} // namespace t740
