#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

// A fresh folder of its own under the system's temporary folder, removed with its content at
// the end. Its name holds the running test's name, so a folder left behind says whose it was.
class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // A name inside the folder as UTF-8 text, the form the components' paths take.
    std::string file(const std::string& name) const;
    // The names the folder holds, sorted: shows a temporary file left behind.
    std::vector<std::string> entries() const;

private:
    std::filesystem::path path_;
};

}  // namespace test_support
