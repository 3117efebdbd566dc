#pragma once
// One configuration file held in memory as a tree, read by short element paths
// below its root element, each read with a default.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "platform/file_path.h"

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

    // Text nodes are kept even when they hold only white space, so that the text
    // of an element is every character beneath it. The document type declaration
    // is skipped unread: no entity of it is ever expanded and nothing outside the
    // file is fetched; only the five predefined entities and character references
    // are replaced.
    static constexpr unsigned PARSE_OPTIONS =
        pugi::parse_cdata | pugi::parse_escapes | pugi::parse_eol | pugi::parse_ws_pcdata;

    // keepLines: remember where each line of the file starts, for Line. path: the
    // file's name in encoding (see platform/file_path.h).
    explicit CXMLFile(const char* path, bool keepLines = false,
                      platform::PathEncoding encoding = platform::PathEncoding::System);
    ~CXMLFile();
    CXMLFile(const CXMLFile&) = delete;
    CXMLFile& operator=(const CXMLFile&) = delete;

    // Loads the whole file; true when it is well-formed, has one top-level element
    // and that element's local name equals rootName ignoring ASCII case. Opens at
    // most once; never throws.
    bool Open(const char* rootName) noexcept;

    // Larger than any machine configuration by far; a bigger file is refused
    // before it can exhaust memory.
    static constexpr std::size_t MAX_FILE_BYTES = 64u * 1024u * 1024u;

    // Why Open refused the file: the system's reason it cannot be read, why it must
    // not be read (a fifo, a device, a file over MAX_FILE_BYTES), the parser's
    // description of where it is not well-formed, or what is wrong with its top
    // level; empty when Open succeeded or ran out of memory.
    const std::string& Refusal() const { return refusal_; }

    // Byte offset of the refusal in the file (where it is not well-formed, the
    // element that should not be there); -1 when it has no place.
    std::ptrdiff_t RefusalOffset() const { return refusalOffset_; }

    // The root element of an opened file; a null node before or after a failed Open.
    pugi::xml_node Root() const;

    // The element a read of (section, key, subkey) reads; a null node when missing.
    pugi::xml_node Find(const char* section, const char* key, const char* subkey) { return Walk(section, key, subkey); }

    // 1-based line of a byte offset of the file (a node's offset_debug()); 0 for a
    // negative offset or when the file was not opened with keepLines.
    int Line(std::ptrdiff_t offset) const;

    // The name without a namespace prefix: everything after the first colon.
    static const char* LocalName(const char* name);

    // Length of UTF-8 text in UTF-16 code units, as ReadString counts it against
    // MAX_STRING_LENGTH (a byte that starts no valid sequence counts as one).
    static std::size_t TextLength(std::string_view text);

    // The white space the text of an element is trimmed of: space, tab, CR, LF.
    static bool IsXmlSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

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
    static constexpr std::size_t NONE = static_cast<std::size_t>(-1);

    // The element children of one parent, by local name, in document order: a
    // range of children_, built the first time a lookup goes into that parent.
    struct ChildRange {
        std::size_t first;
        std::size_t count;
    };
    struct ChildEntry {
        const char* localName;
        std::size_t length;
        pugi::xml_node node;
        std::size_t children = NONE;  // its own range in ranges_, once built
    };

    // One level of the last path walked. The loader reads key after key of one
    // section, so the last section and key found are kept; that is exact because
    // the tree never changes.
    struct Step {
        std::string name;
        std::size_t entry = NONE;  // in children_; NONE when the element is missing
        bool valid = false;

        bool Holds(const char* wanted) const;
    };

    pugi::xml_node Walk(const char* section, const char* key, const char* subkey);
    // FindChild for the element at entry (NONE: the root element, NONE again in
    // the result: no such child), through the index of its children.
    std::size_t IndexedChild(std::size_t entry, const char* name);
    std::size_t BuildRange(pugi::xml_node parent);

    std::string path_;
    platform::PathEncoding encoding_;
    std::unique_ptr<pugi::xml_document> document_;
    std::vector<char> contents_;  // the file's bytes; the tree points into them
    std::string refusal_;
    std::ptrdiff_t refusalOffset_ = -1;
    bool keepLines_ = false;
    bool rootOpened_ = false;
    std::vector<std::size_t> lineStarts_;  // offset of each line after the first

    Step section_;
    Step key_;
    std::size_t rootRange_ = NONE;
    std::vector<ChildEntry> children_;
    std::vector<ChildRange> ranges_;

    std::string textScratch_;
};

}  // namespace trelk
