// The program's application id: the name of its .desktop file, its AppStream
// id and its D-Bus name.
#pragma once

namespace t740 {

inline constexpr char kAppId[] = "io.github.t740lmx.T740lmx";

} // namespace t740
