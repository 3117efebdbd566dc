#pragma once
// One configuration file held in memory as a tree, read by short element paths
// below its root element, each read with a default.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

namespace trelk {

class CXMLFile {
public:
    // Thrown by value by ReadString for a text that does not fit its buffer.
    struct CXMLFileException {
        wchar_t message[255];
    };

    // Longest text ReadString hands out, counted in UTF-16 code units; the
    // caller's buffer holds at least this many bytes and a terminator.
    static constexpr std::size_t MAX_STRING_LENGTH = 29;

    explicit CXMLFile(const char* path);
    ~CXMLFile();
    CXMLFile(const CXMLFile&) = delete;
    CXMLFile& operator=(const CXMLFile&) = delete;

    // Loads the whole file; true when it is well-formed and its root element's
    // local name equals rootName ignoring ASCII case. Opens at most once; never throws.
    bool Open(const char* rootName) noexcept;

    // First child element of parent whose local name equals name exactly. A child
    // that is not there reads as an empty element: the result is then a null node,
    // and every lookup below a null node is null again. The tree is never changed.
    static pugi::xml_node FindChild(pugi::xml_node parent, const char* name);

    // section is always given; key and subkey may be null. A missing or empty
    // element gives the default.
    float ReadFloat(const char* section, const char* key, const char* subkey, float defaultValue);
    std::int32_t ReadInt(const char* section, const char* key, const char* subkey, std::int32_t defaultValue);

    // Copies the element's text into buffer (at least MAX_STRING_LENGTH + 1 bytes),
    // "Undefined" when it is empty; ASCII stays as written, any other character
    // becomes '?'. Throws CXMLFileException ("Buffer overflow") for a text of more
    // than MAX_STRING_LENGTH characters, leaving buffer untouched.
    char* ReadString(const char* section, const char* key, const char* subkey, char* buffer);

    // All text and CDATA beneath element, in document order, without the white
    // space at either end. Valid until the next call.
    std::string_view ElementText(pugi::xml_node element);

private:
    pugi::xml_node Walk(const char* section, const char* key, const char* subkey);

    std::string path_;
    std::unique_ptr<pugi::xml_document> document_;
    std::vector<char> contents_;  // the file's bytes; the tree points into them

    // The loader reads key after key of one section: the last section and key
    // looked up are kept, which is exact because the tree never changes.
    std::string cachedSection_;
    pugi::xml_node cachedSectionNode_;
    bool sectionCached_ = false;
    std::string cachedKey_;
    pugi::xml_node cachedKeyNode_;
    bool keyCached_ = false;

    std::string textScratch_;
};

}  // namespace trelk
