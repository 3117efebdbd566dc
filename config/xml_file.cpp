#include "config/xml_file.h"

#include <cstdio>
#include <cstring>

#include "config/number_text.h"

namespace trelk {

namespace {

// Text nodes are kept even when they hold only white space, so that the text of
// an element is every character beneath it; no document type declaration is
// looked at, so no entity of it is ever expanded and nothing outside the file is
// read. Only the five predefined entities and character references are replaced.
constexpr unsigned PARSE_OPTIONS = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata;

constexpr std::size_t READ_CHUNK = 64 * 1024;

bool ReadWholeFile(const std::string& path, std::vector<char>& contents) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return false;
    std::size_t length = 0;
    bool failed = false;
    for (;;) {
        contents.resize(length + READ_CHUNK);
        const std::size_t got = std::fread(contents.data() + length, 1, READ_CHUNK, file);
        length += got;
        if (got < READ_CHUNK) {
            failed = std::ferror(file) != 0;
            break;
        }
    }
    std::fclose(file);
    contents.resize(length);
    return !failed;
}

// The name without a namespace prefix.
const char* LocalName(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool EqualIgnoringAsciiCase(const char* a, const char* b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b) {
        if (lower(*a) != lower(*b)) return false;
    }
    return *a == *b;
}

bool IsXmlSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && IsXmlSpace(text[first])) ++first;
    while (last > first && IsXmlSpace(text[last - 1])) --last;
    return text.substr(first, last - first);
}

bool IsCharacterData(pugi::xml_node node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

bool IsContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// Bytes of the UTF-8 sequence at text[at]; a byte that starts no valid sequence
// stands alone.
std::size_t SequenceLength(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (at + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(text[at + i]))) return 1;
    }
    return length;
}

// Characters beyond the basic plane take two UTF-16 code units.
std::size_t Utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        units += length == 4 ? 2 : 1;
        at += length;
    }
    return units;
}

}  // namespace

CXMLFile::CXMLFile(const char* path) : path_(path) {}

CXMLFile::~CXMLFile() = default;

bool CXMLFile::Open(const char* rootName) noexcept {
    if (document_) return false;
    try {
        document_ = std::make_unique<pugi::xml_document>();
        if (!ReadWholeFile(path_, contents_)) return false;
        const pugi::xml_parse_result parsed =
            document_->load_buffer_inplace(contents_.data(), contents_.size(), PARSE_OPTIONS, pugi::encoding_auto);
        if (!parsed) return false;
        // The parser accepts several top-level elements; a well-formed file has one.
        pugi::xml_node root;
        for (pugi::xml_node node = document_->first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) continue;
            if (root) return false;
            root = node;
        }
        return root && EqualIgnoringAsciiCase(LocalName(root.name()), rootName);
    } catch (...) {
        // Running out of memory on a huge file is a file that could not be loaded.
        return false;
    }
}

pugi::xml_node CXMLFile::FindChild(pugi::xml_node parent, const char* name) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && std::strcmp(LocalName(child.name()), name) == 0) return child;
    }
    return {};
}

pugi::xml_node CXMLFile::Walk(const char* section, const char* key, const char* subkey) {
    if (!sectionCached_ || cachedSection_ != section) {
        cachedSection_ = section;
        cachedSectionNode_ = FindChild(document_->document_element(), section);
        sectionCached_ = true;
        keyCached_ = false;
    }
    pugi::xml_node node = cachedSectionNode_;
    if (key) {
        if (!keyCached_ || cachedKey_ != key) {
            cachedKey_ = key;
            cachedKeyNode_ = FindChild(node, key);
            keyCached_ = true;
        }
        node = cachedKeyNode_;
    }
    if (subkey) node = FindChild(node, subkey);
    return node;
}

std::string_view CXMLFile::ElementText(pugi::xml_node element) {
    pugi::xml_node child = element.first_child();
    if (!child) return {};
    // Nearly every value is one text node: no copy then.
    if (!child.next_sibling() && IsCharacterData(child)) return Trimmed(child.value());

    // Depth-first through the subtree by parent and sibling links: the depth of a
    // hostile file never reaches the call stack.
    textScratch_.clear();
    for (pugi::xml_node node = child; node;) {
        if (IsCharacterData(node)) textScratch_ += node.value();
        if (pugi::xml_node first = node.first_child()) {
            node = first;
            continue;
        }
        while (node != element && !node.next_sibling()) node = node.parent();
        if (node == element) break;
        node = node.next_sibling();
    }
    return Trimmed(textScratch_);
}

float CXMLFile::ReadFloat(const char* section, const char* key, const char* subkey, float defaultValue) {
    const std::string_view text = ElementText(Walk(section, key, subkey));
    return text.empty() ? defaultValue : ParseDecimalFloat(text);
}

std::int32_t CXMLFile::ReadInt(const char* section, const char* key, const char* subkey, std::int32_t defaultValue) {
    const std::string_view text = ElementText(Walk(section, key, subkey));
    return text.empty() ? defaultValue : ParseDecimalInt(text);
}

char* CXMLFile::ReadString(const char* section, const char* key, const char* subkey, char* buffer) {
    const std::string_view text = ElementText(Walk(section, key, subkey));
    if (text.empty()) {
        std::memcpy(buffer, "Undefined", sizeof "Undefined");
        return buffer;
    }
    if (Utf16Length(text) > MAX_STRING_LENGTH) throw CXMLFileException{L"Buffer overflow"};
    std::size_t written = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        const auto byte = static_cast<unsigned char>(text[at]);
        buffer[written++] = length == 1 && byte < 0x80 ? text[at] : '?';
        at += length;
    }
    buffer[written] = '\0';
    return buffer;
}

}  // namespace trelk
