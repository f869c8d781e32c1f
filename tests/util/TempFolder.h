// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <filesystem>
#include <string>
#include <unistd.h>

class TempFolder {
public:
    // mkdtemp replaces the six X's with a unique suffix and creates the folder for the owner only.
    // If it fails, path_ stays empty.
    explicit TempFolder(const std::string& tag) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / ("t740-" + tag + "-XXXXXX")).string();
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempFolder() {
        std::error_code ec;
        // The error_code overload stops a failed removal from throwing in the destructor.
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Lets tests write tmp / "name" for a path inside the folder.
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};
