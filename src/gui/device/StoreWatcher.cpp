/*
 * Tells the window, through touched, when the store folder has changed and then stayed quiet for
 * kQuietMs, and lets any thread decide whether the store and colour set files really differ. Each
 * change of the folder restarts one single-shot timer, so a burst of writes gives one touched.
 * Remember and Compare read the files outside the lock and only swap the snapshot under mutex_, so
 * slow reads never hold it. Nothing is seen until Follow has run once the folder exists.
 */
#include "gui/device/StoreWatcher.h"

#include "core/device/Commands.h"
#include "core/lighting/ColorSetFile.h"
#include "core/model/ProfileFile.h"
#include "core/util/AtomicFile.h"

namespace t740 {

namespace {
// A command writes the store and then the colour set files: one look once
// they are all written.
constexpr int kQuietMs = 150;
} // namespace

StoreWatcher::StoreWatcher(std::filesystem::path storeFolder, QObject* parent)
    : QObject(parent), folder_(std::move(storeFolder)) {
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    connect(&quiet_, &QTimer::timeout, this, &StoreWatcher::touched);
    // Restarting the single-shot timer on each change means that writes at 0, 40 and 90 ms emit
    // touched once, 150 ms after the last.
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this] {
        quiet_.start();
        Follow(); // a folder replaced since is watched again
    });
}

void StoreWatcher::Follow() {
    const QString folder = QString::fromStdString(folder_.string());
    std::error_code error;
    // An error from is_directory counts as no folder, and a folder already watched is not added
    // twice.
    if (!watcher_.directories().contains(folder) && std::filesystem::is_directory(folder_, error))
        watcher_.addPath(folder);
}

std::string StoreWatcher::StoreBytes() const {
    std::string bytes;
    (void)ReadWholeFile(ProfileFilePath(folder_, 0), bytes);
    return bytes;
}

std::string StoreWatcher::ColorSetBytes() const {
    std::string all, bytes;
    for (int profile = 0; profile < kProfileCount; ++profile) {
        bytes.clear();
        (void)ReadWholeFile(ColorSetFilePath(folder_, profile), bytes);
        // Each file is prefixed by its length, so bytes that shift from one profile's file to the
        // next still change the whole string.
        all += std::to_string(bytes.size()) + ':' + bytes;
    }
    return all;
}

void StoreWatcher::Remember() {
    std::string store = StoreBytes(), colorSets = ColorSetBytes();
    std::lock_guard lock(mutex_);
    store_ = std::move(store);
    colorSets_ = std::move(colorSets);
}

StoreWatcher::Changes StoreWatcher::Compare() {
    std::string store = StoreBytes(), colorSets = ColorSetBytes();
    std::lock_guard lock(mutex_);
    // Both flags compare with the previous snapshot, which is then replaced, so a second Compare
    // with no writes in between reports no change.
    Changes changes{store != store_, colorSets != colorSets_};
    store_ = std::move(store);
    colorSets_ = std::move(colorSets);
    return changes;
}

} // namespace t740
