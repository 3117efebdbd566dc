#pragma once
// Configuration files written to a folder of their own for one test.
#include <filesystem>
#include <string>

namespace trelk::test {

class ConfigFolder {
public:
    ConfigFolder();
    ~ConfigFolder();
    ConfigFolder(const ConfigFolder&) = delete;
    ConfigFolder& operator=(const ConfigFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }

    // Writes bytes to name inside the folder and gives the file's full path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

std::string ReadBytes(const std::string& path);

// A document with the root element and body inside it.
std::string ConfigDocument(const std::string& body, const std::string& root = "TRELKConfig");

// One axis element (e.g. "Y-Axis") holding body.
std::string AxisElement(const std::string& axis, const std::string& body);

}  // namespace trelk::test
