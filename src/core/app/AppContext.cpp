/*
 * Holds the modified flag and a count of changes under one mutex, and tells the front end of every
 * change only after the lock is released. An upload takes ChangeCount first, and
 * ClearSettingsModified clears the flag only when no later change was counted, so an edit made
 * during the upload stays marked.
 */
#include "core/app/AppContext.h"

#include "core/app/FrontEnd.h"

namespace t740 {

bool AppContext::SettingsModified() const {
    std::lock_guard lock(modifiedMutex_);
    return modified_;
}

uint64_t AppContext::ChangeCount() const {
    std::lock_guard lock(modifiedMutex_);
    return changeCount_;
}

void AppContext::SetSettingsModified(bool modified) {
    {
        std::lock_guard lock(modifiedMutex_);
        modified_ = modified;
        // Setting the flag to false is not counted.
        if (modified) ++changeCount_;
    }
    Announce(modified);
}

bool AppContext::ClearSettingsModified(uint64_t count) {
    {
        std::lock_guard lock(modifiedMutex_);
        if (changeCount_ != count) return false;
        modified_ = false;
    }
    Announce(false);
    return true;
}

void AppContext::Announce(bool modified) {
    // Outside the lock: a front end may pass it on to its window.
    if (frontEnd) frontEnd->SettingsModifiedChanged(modified);
}

} // namespace t740
