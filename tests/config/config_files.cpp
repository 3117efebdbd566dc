/*
 * Gives a test a temporary folder for its configuration files and builds the XML text that goes
 * into them. The constructor claims a new folder, Write puts files in it, and the destructor
 * removes it with its contents, so paths from Write are good only while the ConfigFolder lives.
 */
#include "tests/config/config_files.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace trelk::test {

ConfigFolder::ConfigFolder() {
    std::random_device random;
    // Test cases run as parallel processes: each takes a folder of its own.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate =
            std::filesystem::temp_directory_path() / ("trelk-config-" + std::to_string(random()) + std::to_string(random()));
        // Returns false if the folder already exists, so a name clash leads to another attempt
        // instead of a shared folder.
        if (std::filesystem::create_directory(candidate)) {
            path_ = candidate;
            return;
        }
    }
    throw std::runtime_error("no temporary folder for configuration files");
}

ConfigFolder::~ConfigFolder() {
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string ConfigFolder::Write(const std::string& name, const std::string& bytes) const {
    const auto file = path_ / name;
    // name may contain subfolders, which are created here.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
    return file.string();
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ConfigDocument(const std::string& body, const std::string& root) {
    // The body goes in unescaped, so callers can pass markup.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + root + ">\n" + body + "\n</" + root + ">\n";
}

std::string AxisElement(const std::string& axis, const std::string& body) {
    return "<" + axis + ">" + body + "</" + axis + ">\n";
}

}  // namespace trelk::test
