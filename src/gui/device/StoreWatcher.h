// Follows the profile store for what other programs (t740ctl) change in it.
//
// The folder is watched, not the files: every write replaces a file whole
// (a new file renamed over the old), which a watch on the file would lose.
// A change of the folder is told once things have been quiet for a moment;
// whether the store really differs from what this program last loaded or
// wrote is decided on the device worker, under the store lock, by comparing
// the files' bytes with those remembered then.
#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <filesystem>
#include <mutex>
#include <string>

namespace t740 {

class StoreWatcher : public QObject {
    Q_OBJECT
public:
    explicit StoreWatcher(std::filesystem::path storeFolder, QObject* parent = nullptr);

    // Starts watching the folder once it exists (on the window's thread).
    void Follow();

    // What the store's files hold now is this program's own (any thread).
    void Remember();
    // Whether the profile store, and the colour set files, differ from what
    // was remembered; remembers what they hold now (any thread).
    struct Changes {
        bool store = false;
        bool colorSets = false;
    };
    Changes Compare();

signals:
    // The folder changed and has been quiet since (on the window's thread).
    void touched();

private:
    std::string StoreBytes() const;
    std::string ColorSetBytes() const;

    std::filesystem::path folder_;
    QFileSystemWatcher watcher_;
    QTimer quiet_;
    std::mutex mutex_;
    std::string store_, colorSets_;
};

} // namespace t740
