/*
 * Loads an XML file into memory once and answers reads of values by section, key and subkey below
 * its root. Open reads the bytes, notes line starts if asked, parses in place and checks the
 * single root element, leaving a reason behind for most refusals. Each typed read then goes
 * through Walk to find the element and ElementText to gather its trimmed text, and converts that
 * text or falls back to a default. Walk remembers the last section and key, and child lists are
 * indexed the first time a lookup enters their parent; both rely on the tree staying unchanged
 * after Open.
 */
#include "config/xml_file.h"

#include <algorithm>
#include <cstring>

#include "config/number_text.h"
#include "platform/regular_file.h"

namespace trelk {

namespace {

// Enough index entries for a full eight-axis configuration without growing.
constexpr std::size_t EXPECTED_ELEMENTS = 512;

bool EqualIgnoringAsciiCase(const char* a, const char* b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (; *a && *b; ++a, ++b) {
        if (lower(*a) != lower(*b)) return false;
    }
    // The loop ends at the shorter string's terminator, so this is true only when both end
    // together: "Config" does not match "Config2".
    return *a == *b;
}

std::string_view Trimmed(std::string_view text) {
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && CXMLFile::IsXmlSpace(text[first])) ++first;
    while (last > first && CXMLFile::IsXmlSpace(text[last - 1])) --last;
    // The result still points into the caller's storage. Text that is all white space comes out
    // empty, which the Read functions treat like a missing element.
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
    // C0 and C1 could only begin overlong forms, and bytes above F4 lie past the last Unicode
    // character, so these keep length 1.
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    // A sequence cut off by the end of the text is not read past it; its lead byte counts alone.
    if (at + length > text.size()) return 1;
    for (std::size_t i = 1; i < length; ++i) {
        if (!IsContinuation(static_cast<unsigned char>(text[at + i]))) return 1;
    }
    return length;
}

}  // namespace

const char* CXMLFile::LocalName(const char* name) {
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

// Characters beyond the basic plane take two UTF-16 code units.
std::size_t CXMLFile::TextLength(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        units += length == 4 ? 2 : 1;
        at += length;
    }
    return units;
}

CXMLFile::CXMLFile(const char* path, bool keepLines, platform::PathEncoding encoding)
    : path_(path), encoding_(encoding), keepLines_(keepLines) {}

// Open sets rootOpened_ as its last step, so a tree that parsed but was refused for its root is
// not handed out here.
pugi::xml_node CXMLFile::Root() const {
    return document_ && rootOpened_ ? document_->document_element() : pugi::xml_node();
}

int CXMLFile::Line(std::ptrdiff_t offset) const {
    if (offset < 0 || !keepLines_) return 0;
    const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), static_cast<std::size_t>(offset));
    return 1 + static_cast<int>(after - lineStarts_.begin());
}

CXMLFile::~CXMLFile() = default;

bool CXMLFile::Open(const char* rootName) noexcept {
    // document_ is set even when an earlier Open failed, so a retry needs a new object; the
    // earlier refusal stays readable.
    if (document_) return false;
    try {
        document_ = std::make_unique<pugi::xml_document>();
        switch (platform::ReadRegularFile(path_.c_str(), encoding_, MAX_FILE_BYTES, contents_, refusal_)) {
            case platform::FileRead::Read:
                break;
            case platform::FileRead::NotRegular:
                refusal_ = "it is not a regular file";
                return false;
            case platform::FileRead::TooLarge:
                refusal_ = "it is larger than " + std::to_string(MAX_FILE_BYTES / (1024 * 1024)) + " MiB";
                return false;
            case platform::FileRead::NotText:
                if (encoding_ == platform::PathEncoding::Utf8) refusal_ = "its name is not valid UTF-8";
                return false;
            case platform::FileRead::Unreadable:
                refusal_ = "it cannot be read: " + refusal_;
                return false;
        }
        // Before the parse, which rewrites the bytes in place.
        if (keepLines_) {
            for (std::size_t at = 0; at < contents_.size(); ++at) {
                // The first line gets no entry, which is why Line adds 1.
                if (contents_[at] == '\n') lineStarts_.push_back(at + 1);
            }
        }
        // Node names and values become pointers into contents_, so that vector must not be resized
        // or released while the tree is in use.
        const pugi::xml_parse_result parsed =
            document_->load_buffer_inplace(contents_.data(), contents_.size(), PARSE_OPTIONS, pugi::encoding_auto);
        if (!parsed) {
            refusal_ = std::string("it is not well-formed XML: ") + parsed.description() + " at offset " +
                       std::to_string(parsed.offset);
            refusalOffset_ = parsed.offset;
            return false;
        }
        children_.reserve(EXPECTED_ELEMENTS);
        // The parser accepts several top-level elements; a well-formed file has one.
        pugi::xml_node root;
        for (pugi::xml_node node = document_->first_child(); node; node = node.next_sibling()) {
            if (node.type() != pugi::node_element) continue;
            if (root) {
                refusal_ = std::string("it has a second top-level element, ") + node.name() + ", after " + root.name();
                refusalOffset_ = node.offset_debug();
                return false;
            }
            root = node;
        }
        if (!root) {
            refusal_ = "it has no element";
            return false;
        }
        // Only the root is matched without regard to case; the lookups below it compare exactly.
        if (!EqualIgnoringAsciiCase(LocalName(root.name()), rootName)) {
            refusal_ = std::string("its root element is ") + root.name() + ", not " + rootName;
            refusalOffset_ = root.offset_debug();
            return false;
        }
        rootOpened_ = true;
        return true;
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

std::size_t CXMLFile::BuildRange(pugi::xml_node parent) {
    // Entries are appended in one go with no other build in between, so the children of one parent
    // lie side by side and a start and a count describe them.
    const std::size_t first = children_.size();
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        // One pass finds both the prefix and the length.
        const char* name = child.name();
        const char* local = name;
        const char* end = name;
        for (; *end; ++end) {
            // Only the first colon moves local, in agreement with LocalName: "a:b:c" is indexed as
            // "b:c".
            if (*end == ':' && local == name) local = end + 1;
        }
        children_.push_back({local, static_cast<std::size_t>(end - local), child});
    }
    // A parent without child elements still gets a range, of count 0, so it is not scanned again.
    ranges_.push_back({first, children_.size() - first});
    return ranges_.size() - 1;
}

std::size_t CXMLFile::IndexedChild(std::size_t entry, const char* name) {
    std::size_t range = NONE;
    if (entry == NONE) {
        if (rootRange_ == NONE) rootRange_ = BuildRange(document_->document_element());
        range = rootRange_;
    } else {
        if (children_[entry].children == NONE) {
            // The node handle is copied into the parameter before children_ can grow, so the build
            // does not depend on the old storage.
            const std::size_t built = BuildRange(children_[entry].node);
            children_[entry].children = built;  // after the build: children_ may have moved
        }
        range = children_[entry].children;
    }
    const std::string_view wanted(name);
    // back() below needs at least one character.
    if (wanted.empty()) return NONE;
    // Sibling names differ mostly in their last character (X-Axis, Channel_1).
    const char last = wanted.back();
    const ChildRange children = ranges_[range];
    for (std::size_t i = children.first; i < children.first + children.count; ++i) {
        const ChildEntry& candidate = children_[i];
        // The length test comes first: with wanted not empty, it guarantees that index length - 1
        // exists.
        if (candidate.length == wanted.size() && candidate.localName[candidate.length - 1] == last &&
            std::equal(wanted.begin(), wanted.end(), candidate.localName)) {
            // Among siblings of the same name the first in the document wins, as in FindChild.
            return i;
        }
    }
    return NONE;
}

bool CXMLFile::Step::Holds(const char* wanted) const {
    return valid && std::strcmp(name.c_str(), wanted) == 0;
}

// Resolves the path level by level, searching again only where section or key differs from the
// previous call; subkey is looked up every time. With a null key, subkey is sought directly below
// section.
pugi::xml_node CXMLFile::Walk(const char* section, const char* key, const char* subkey) {
    if (!document_) return {};
    if (!section_.Holds(section)) {
        section_.name = section;
        section_.entry = IndexedChild(NONE, section);
        // A missing section is remembered too, with entry NONE, so asking for it again costs no
        // search.
        section_.valid = true;
        // The same key name under another section is another element, so the remembered key must
        // go with its section.
        key_.valid = false;
    }
    std::size_t entry = section_.entry;
    if (key) {
        // This return must stay: IndexedChild takes NONE to mean the root, so a key of a missing
        // section would otherwise be sought among the sections.
        if (entry == NONE) return {};
        if (!key_.Holds(key)) {
            key_.name = key;
            key_.entry = IndexedChild(entry, key);
            key_.valid = true;
        }
        entry = key_.entry;
    }
    if (subkey) {
        if (entry == NONE) return {};
        entry = IndexedChild(entry, subkey);
    }
    return entry == NONE ? pugi::xml_node() : children_[entry].node;
}

std::string_view CXMLFile::ElementText(pugi::xml_node element) {
    pugi::xml_node child = element.first_child();
    if (!child) return {};
    // Nearly every value is one text node: no copy then.
    if (!child.next_sibling() && IsCharacterData(child)) return Trimmed(child.value());

    // Depth-first through the subtree by parent and sibling links: the depth of a
    // hostile file never reaches the call stack.
    textScratch_.clear();
    // Takes text on the way down and climbs once a level has no more siblings: <a>1<b>2</b>3</a>
    // gives "123".
    for (pugi::xml_node node = child; node;) {
        if (IsCharacterData(node)) textScratch_ += node.value();
        if (pugi::xml_node first = node.first_child()) {
            node = first;
            continue;
        }
        while (node != element && !node.next_sibling()) node = node.parent();
        // Climbing stops at element itself, so text of its own siblings is not taken in.
        if (node == element) break;
        node = node.next_sibling();
    }
    return Trimmed(textScratch_);
}

float CXMLFile::ReadFloat(const char* section, const char* key, const char* subkey, float defaultValue) {
    const std::string_view text = ElementText(Walk(section, key, subkey));
    // The default covers only empty text. Text that is no number, such as "abc", gives 0.0, and
    // "12.5mm" gives 12.5.
    return text.empty() ? defaultValue : ParseDecimalFloat(text);
}

std::int32_t CXMLFile::ReadInt(const char* section, const char* key, const char* subkey, std::int32_t defaultValue) {
    const std::string_view text = ElementText(Walk(section, key, subkey));
    // Digits end at the first other character, so "12.7" reads as 12; "abc" gives 0, not the
    // default.
    return text.empty() ? defaultValue : ParseDecimalInt(text);
}

char* CXMLFile::ReadString(const char* section, const char* key, const char* subkey, char* buffer) {
    const std::string_view text = ElementText(Walk(section, key, subkey));
    if (text.empty()) {
        std::memcpy(buffer, "Undefined", sizeof "Undefined");
        return buffer;
    }
    // Checked before anything is written. The loop below writes one byte per sequence and each
    // counts as at least one unit here, so at most 29 bytes and the terminator reach buffer.
    if (TextLength(text) > MAX_STRING_LENGTH) throw CXMLFileException{L"Buffer overflow"};
    std::size_t written = 0;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t length = SequenceLength(text, at);
        const auto byte = static_cast<unsigned char>(text[at]);
        // A stray byte of 0x80 or above also has length 1, hence the second test. "Zürich", 7
        // bytes in UTF-8, becomes the 6 characters "Z?rich".
        buffer[written++] = length == 1 && byte < 0x80 ? text[at] : '?';
        at += length;
    }
    buffer[written] = '\0';
    return buffer;
}

}  // namespace trelk
