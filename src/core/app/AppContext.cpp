#include "core/app/AppContext.h"

#include "core/app/FrontEnd.h"

namespace t740 {

void AppContext::SetSettingsModified(bool modified) {
    modified_ = modified;
    if (frontEnd) frontEnd->SettingsModifiedChanged(modified);
}

} // namespace t740
