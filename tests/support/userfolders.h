// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Points HOME and the XDG folders at a temporary folder for as long as it lives, so a test never
// reads or writes a user's real store, settings or browser profile.
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace quelbrin::test {

// Owns a fresh temporary home, points HOME and the four XDG variables into it, and on destruction
// puts each variable back and deletes the folder.
class UserFolders {
public:
    UserFolders() {
        // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer; the
        // returned path becomes root_.
        std::string pattern = (std::filesystem::temp_directory_path() / "quelbrin-home-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        for (const auto& [name, sub] :
             std::vector<std::pair<const char*, const char*>>{{"HOME", ""},
                                                              {"XDG_DATA_HOME", "/.local/share"},
                                                              {"XDG_CONFIG_HOME", "/.config"},
                                                              {"XDG_CACHE_HOME", "/.cache"},
                                                              {"XDG_RUNTIME_DIR", "/run"}}) {
            // Keeping an unset variable as nullopt lets the destructor unset it rather than leave
            // it set to an empty string.
            const char* old = std::getenv(name);
            saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            // An empty sub makes HOME the root itself; for example, the root
            // "/tmp/quelbrin-home-ab12cd" gives XDG_CONFIG_HOME
            // "/tmp/quelbrin-home-ab12cd/.config".
            const std::string path = root_ + sub;
            // Each folder is made mode 0700, which the XDG base directory rules require of
            // XDG_RUNTIME_DIR.
            std::filesystem::create_directories(path);
            ::chmod(path.c_str(), 0700);
            ::setenv(name, path.c_str(), 1);
        }
    }
    // The environment is restored before the folder goes, so nothing is left pointing at a removed
    // path.
    ~UserFolders() {
        for (const auto& [name, old] : saved_) {
            if (old)
                ::setenv(name.c_str(), old->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        // The error_code overload keeps remove_all from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    // A copy would restore the variables and remove the folder a second time.
    UserFolders(const UserFolders&) = delete;
    UserFolders& operator=(const UserFolders&) = delete;

    const std::string& root() const { return root_; }
    // This is the same path the constructor set as XDG_DATA_HOME.
    std::string dataHome() const { return root_ + "/.local/share"; }

private:
    std::string root_;
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

} // namespace quelbrin::test
