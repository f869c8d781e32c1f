// Any bytes as a profile file: validated as before an import, then loaded
// as the store is. A file that loads must serialise and load back to the
// same model.
#include "core/model/ProfileFile.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace t740;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    ValidateImageBytes(bytes);
    static ImageModel model, again;
    if (!ParseImageFile(bytes, model)) return 0;
    std::string written = SerializeImageFile(model);
    if (!ParseImageFile(written, again)) std::abort();
    if (again.image != model.image || again.macros != model.macros) std::abort();
    for (size_t e = 0; e < StringTable::kEntries; ++e)
        if (again.strings.Text(e) != model.strings.Text(e)) std::abort();
    return 0;
}
