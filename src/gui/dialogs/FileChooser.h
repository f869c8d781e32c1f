// The file dialogs of the program's windows, behind one replaceable call so
// that tests choose files without a dialog.
#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace t740 {

struct FileRequest {
    bool save = false; // a new or replaced file (overwrite asked), else an existing one
    QString title;
    QString start;  // a folder, or a file name to propose
    QString filter; // Qt filter list, ";;" between entries
    QString suffix; // added to a name typed without one; empty: none
};

// The chosen path; empty when cancelled.
using FileChooser = std::function<QString(const FileRequest&)>;

QString ChooseFile(QWidget* parent, const FileRequest& request);

// "Profile files (*.kbp);;All files (*)" in the user's language.
QString ProfileFileFilter();

} // namespace t740
