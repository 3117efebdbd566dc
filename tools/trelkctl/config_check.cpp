/*
 * Parses a configuration file, walks its elements against the key tables, and works out the values
 * each axis would load with. CheckConfigFile first rules out files that cannot be loaded, then
 * hands the root to Checker, which descends by axis, group or channel element down to Value.
 * Findings gather in one list that Checker holds by reference; they are sorted by line after the
 * walk. The effective values come from a separate lookup that uses LoadedValue, as Value does for
 * numbers, so the messages and the table agree. RunCheckConfig prints the result and turns it into
 * an exit status.
 */
#include "tools/trelkctl/config_check.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <pugixml.hpp>

#include "config/config_keys.h"
#include "config/xml_file.h"
#include "tools/trelkctl/config_key_text.h"
#include "tools/trelkctl/config_values.h"
#include "tools/trelkctl/nearest_name.h"
#include "tools/trelkctl/session.h"

namespace trelkctl {

namespace {

using trelk::ConfigKey;
using trelk::KeyKind;

// What the library does with a value outside the key's range.
std::string OutOfRangeConsequence(const ConfigKey& key) {
    // The tests run from particular to general, so a named key gets its own sentence before the
    // 0-to-1 rule or the Integer rule can claim it. Word keys do not get here, because Value
    // returns before its range test.
    const std::string path = KeyPath(key);
    if (path == "Limits/SensorHi" || path == "Limits/SensorLo" || path == "Homing/SensorInput") {
        return "the library refuses the file";
    }
    if (path == "EncoderPolarity") return "the library stores 1";
    if (path == "EncoderDebounce") return "the library stores 10";
    if (path == "EStopActiveLow" || path == "Homing/UseIndexPulse") return "any value but 0 counts as 1";
    if (key.lowest == 0 && key.highest == 1) return "only 1 counts as on";
    if (path == "SensorDebounce") return "the library keeps its low 16 bits";
    if (path == "EStopInput") return "the controller has no such input";
    if (key.kind == KeyKind::Integer) return "the library takes the nearest 32-bit integer";
    return "the record cannot hold it";
}

// The set hands the names over sorted and without duplicates, so NearestName sees a fixed
// candidate order.
std::vector<std::string> Names(const std::set<std::string>& names) { return {names.begin(), names.end()}; }

// Keeps references to the file's bytes and to the findings list, so both must outlive it. The
// bytes have to be the ones the document was parsed from, since Line counts newlines up to a
// node's offset in them.
class Checker {
public:
    explicit Checker(const std::string& contents, std::vector<ConfigFinding>& findings)
        : contents_(contents), findings_(findings) {}

    void Root(pugi::xml_node root) {
        // These names serve as candidates for a suggestion; the lookups further down decide what
        // an element is.
        std::set<std::string> known;
        for (const char* axis : trelk::AXIS_ELEMENTS) known.insert(axis);
        for (const ConfigKey& key : trelk::GLOBAL_KEYS) known.insert(key.key);
        for (const ConfigKey& key : trelk::CHANNEL_KEYS) known.insert(key.key);
        bool anyAxis = false;
        std::set<std::string> seen;
        for (pugi::xml_node child : root.children()) {
            if (child.type() != pugi::node_element) continue;
            const std::string name = LocalName(child);
            // A repeated element is reported and then skipped whole, so nothing inside it produces
            // findings of its own.
            if (!FirstOfItsName(child, name, name, seen)) continue;
            if (std::find(std::begin(trelk::AXIS_ELEMENTS), std::end(trelk::AXIS_ELEMENTS), name) !=
                std::end(trelk::AXIS_ELEMENTS)) {
                anyAxis = true;
                Axis(child, name);
                continue;
            }
            if (const ConfigKey* key = FindKey(trelk::GLOBAL_KEYS, name)) {
                Value(child, *key, name);
                continue;
            }
            if (const ConfigKey* key = FindKey(trelk::CHANNEL_KEYS, name)) {
                Channels(child, *key, name);
                continue;
            }
            Unknown(child, name, "", Names(known));
        }
        // An empty axis element is enough to set anyAxis; what it lacks is then reported by Axis.
        if (!anyAxis) {
            Add(root, LocalName(root),
                "no axis element (X-Axis ... E-Axis): every axis takes the defaults, 0 counts per unit");
        }
    }

private:
    // The array size is a template parameter so that tables of different lengths share one lookup.
    // The result points into the table, or is null when no row has the name.
    template <std::size_t N>
    static const ConfigKey* FindKey(const ConfigKey (&keys)[N], const std::string& name) {
        for (const ConfigKey& key : keys) {
            if (name == key.key) return &key;
        }
        return nullptr;
    }

    int Line(pugi::xml_node node) const {
        const std::ptrdiff_t offset = node.offset_debug();
        if (offset < 0) return 0;
        const auto end = contents_.begin() + std::min<std::ptrdiff_t>(offset, static_cast<std::ptrdiff_t>(contents_.size()));
        return 1 + static_cast<int>(std::count(contents_.begin(), end, '\n'));
    }

    void Add(pugi::xml_node node, const std::string& where, const std::string& text) {
        findings_.push_back({Line(node), where, text});
    }

    // The library reads the first element of a name under one parent only.
    bool FirstOfItsName(pugi::xml_node node, const std::string& name, const std::string& where,
                        std::set<std::string>& seen) {
        // The caller passes a fresh set for each parent, so Limits under X-Axis and Limits under
        // Y-Axis do not clash, while two under X-Axis do.
        if (seen.insert(name).second) return true;
        Add(node, where, "a second " + name + " here: the library reads only the first one");
        return false;
    }

    // An empty parent stands for the root, and the path is then the bare name. When NearestName
    // returns an empty string, no suggestion is added.
    void Unknown(pugi::xml_node node, const std::string& name, const std::string& parent,
                 const std::vector<std::string>& known) {
        const std::string where = parent.empty() ? name : parent + "/" + name;
        const std::string nearest = NearestName(name, known);
        const std::string under = parent.empty() ? "the root" : parent;
        Add(node, where,
            "unknown element " + name + " under " + under + ", the library skips it" +
                (nearest.empty() ? "" : "; did you mean " + nearest + "?"));
    }

    void Axis(pugi::xml_node axis, const std::string& axisName) {
        std::set<std::string> groups, leaves;
        // A row with a subkey describes a value inside a group, and a row without one is a value
        // directly under the axis. Several rows can share a group name; the set folds them into
        // one.
        for (const ConfigKey& key : trelk::AXIS_KEYS) (key.subkey ? groups : leaves).insert(key.key);
        std::set<std::string> known = groups;
        known.insert(leaves.begin(), leaves.end());
        std::set<std::string> seen;
        bool countsPerUnit = false;
        for (pugi::xml_node child : axis.children()) {
            if (child.type() != pugi::node_element) continue;
            const std::string name = LocalName(child);
            const std::string where = axisName + "/" + name;
            if (!FirstOfItsName(child, name, where, seen)) continue;
            if (leaves.count(name)) {
                // The search cannot come back empty: leaves was filled from the same table under
                // the same condition, so key is safe to dereference below.
                const ConfigKey* key = nullptr;
                for (const ConfigKey& candidate : trelk::AXIS_KEYS) {
                    if (!candidate.subkey && name == candidate.key) key = &candidate;
                }
                Value(child, *key, where);
                // An element without text does not count, because LoadedValue gives the default
                // for it just as for a missing element. Text that is not a number does count here,
                // since Value already reports it.
                countsPerUnit = countsPerUnit || (name == "CountsPerUnit" && !ElementText(child).empty());
            } else if (groups.count(name)) {
                Group(child, name, where);
            } else {
                Unknown(child, name, axisName, Names(known));
            }
        }
        if (!countsPerUnit) {
            Add(axis, axisName,
                "no CountsPerUnit: the library takes the default 0, and positions of this axis are not scaled to units");
        }
    }

    // groupName is the bare name that matches the table, while where carries the axis as well, as
    // in X-Axis/Limits, for the findings.
    void Group(pugi::xml_node group, const std::string& groupName, const std::string& where) {
        std::vector<std::string> known;
        for (const ConfigKey& key : trelk::AXIS_KEYS) {
            if (key.subkey && groupName == key.key) known.push_back(key.subkey);
        }
        std::set<std::string> seen;
        for (pugi::xml_node child : group.children()) {
            if (child.type() != pugi::node_element) continue;
            const std::string name = LocalName(child);
            if (!FirstOfItsName(child, name, where + "/" + name, seen)) continue;
            const ConfigKey* key = nullptr;
            for (const ConfigKey& candidate : trelk::AXIS_KEYS) {
                if (candidate.subkey && groupName == candidate.key && name == candidate.subkey) key = &candidate;
            }
            // A null key means the table has no row for this pair of group and child, even if the
            // child's name is valid in another group.
            if (key) {
                Value(child, *key, where + "/" + name);
            } else {
                Unknown(child, name, where, known);
            }
        }
    }

    // One key describes the value of every channel in the group, so the same range applies to
    // each; the channel name matters just for the path.
    void Channels(pugi::xml_node group, const ConfigKey& key, const std::string& where) {
        const std::vector<std::string> known(std::begin(trelk::CHANNEL_ELEMENTS), std::end(trelk::CHANNEL_ELEMENTS));
        std::set<std::string> seen;
        for (pugi::xml_node child : group.children()) {
            if (child.type() != pugi::node_element) continue;
            const std::string name = LocalName(child);
            if (!FirstOfItsName(child, name, where + "/" + name, seen)) continue;
            if (std::find(known.begin(), known.end(), name) != known.end()) {
                Value(child, key, where + "/" + name);
            } else {
                Unknown(child, name, where, known);
            }
        }
    }

    void Value(pugi::xml_node element, const ConfigKey& key, const std::string& where) {
        // ElementText joins text from all depths, so a 1 followed by a nested element holding 2
        // reads as 12. The nested element is reported here, and the joined text still goes through
        // the checks below.
        for (pugi::xml_node child : element.children()) {
            if (child.type() == pugi::node_element) {
                Add(child, where + "/" + LocalName(child),
                    "unknown element " + LocalName(child) + " inside a value: its text is read as part of " +
                        LocalName(element));
            }
        }
        const std::string text = ElementText(element);
        if (text.empty()) return;  // the default, shown with the effective values
        const std::string quoted = "'" + text + "'";
        if (key.kind == KeyKind::Word) {
            // Length is tested before the word list, since an overlong text makes the whole file
            // fail to load rather than read as none. A text of exactly the maximum length passes.
            if (text.size() > trelk::CXMLFile::MAX_STRING_LENGTH) {
                Add(element, where,
                    quoted + " is longer than " + std::to_string(trelk::CXMLFile::MAX_STRING_LENGTH) +
                        " characters: the library refuses the file");
                return;
            }
            std::vector<std::string> words;
            for (const trelk::WordCode& word : key.words) words.push_back(word.word);
            // The text is upper-cased and the table words are not, so the table must hold them in
            // upper case. LoadedValue compares in the same way.
            if (std::find(words.begin(), words.end(), UpperCase(text)) != words.end()) return;
            const std::string nearest = NearestName(UpperCase(text), words);
            Add(element, where,
                quoted + " is not one of " + RangeText(key) + ": the library reads none (0)" +
                    (nearest.empty() ? "" : "; did you mean " + nearest + "?"));
            return;
        }
        const bool decimal = key.kind == KeyKind::Decimal;
        const std::optional<double> written = WrittenNumber(text, decimal);
        const std::string loaded = NumberText(LoadedValue(key, text));
        if (!written) {
            const std::string what = decimal ? "a number" : "a whole number";
            // NumberLength tells text with no leading number from text with something after it:
            // abc gives 0, while 12abc gives 2 of 5 characters and is reported as read by its
            // start.
            if (NumberLength(text, decimal) == 0) {
                Add(element, where, quoted + " is not " + what + ": the library reads " + loaded);
            } else {
                Add(element, where, quoted + " is not " + what + ": the library reads its start, " + loaded);
            }
            return;
        }
        const double value = *written;
        // The range test uses the number as written, not the loaded one, because loading may
        // already have changed a value that does not fit. Both bounds are inclusive, and zero is
        // tested apart for keys whose range spans it but excludes it.
        if (value < key.lowest || value > key.highest || (!key.zeroAllowed && value == 0)) {
            Add(element, where,
                quoted + " is out of range (it takes " + RangeText(key) + "): " + OutOfRangeConsequence(key));
        }
    }

    const std::string& contents_;
    std::vector<ConfigFinding>& findings_;
};

// The value the loader takes for one key of an axis, and whether that is the default.
EffectiveValue Effective(pugi::xml_node axis, trelk::AxisKey which) {
    // The enumerator is used directly as a row index, so the order of AxisKey and of AXIS_KEYS
    // must stay in step.
    const ConfigKey& key = trelk::AXIS_KEYS[which];
    pugi::xml_node element = FirstChild(axis, key.key);
    // FirstChild returns an empty node for an empty parent, so a missing axis, group or value all
    // end in empty text and thus the default.
    if (key.subkey) element = FirstChild(element, key.subkey);
    const std::string text = element ? ElementText(element) : "";
    return {LoadedValue(key, text), text.empty()};
}

EffectiveAxis EffectiveOf(pugi::xml_node root, int axis) {
    const pugi::xml_node element = FirstChild(root, trelk::AXIS_ELEMENTS[axis]);
    EffectiveAxis values;
    values.countsPerUnit = Effective(element, trelk::AXIS_COUNTS_PER_UNIT);
    values.maxVelocity = Effective(element, trelk::AXIS_MAX_VELOCITY);
    values.maxAcceleration = Effective(element, trelk::AXIS_MAX_ACCELERATION);
    values.softLimitEnable = Effective(element, trelk::AXIS_SOFT_LIMIT_ENABLE);
    values.softLimitLo = Effective(element, trelk::AXIS_SOFT_LIMIT_LO);
    values.softLimitHi = Effective(element, trelk::AXIS_SOFT_LIMIT_HI);
    values.homeInput = Effective(element, trelk::AXIS_HOME_SENSOR_INPUT);
    values.outputType = Effective(element, trelk::AXIS_OUTPUT_TYPE);
    return values;
}

// Case is ignored for the root name alone; axis, group and key names are compared exactly.
bool SameName(const std::string& a, const char* b) { return UpperCase(a) == UpperCase(b); }

}  // namespace

// Each early return leaves loadable false, the axes at their initial values and one finding that
// says why. That finding uses the path as its where, which the report recognises so as not to
// print it twice.
ConfigCheck CheckConfigFile(const std::string& path) {
    ConfigCheck check;
    // A fifo or a device would never end or never answer; the library refuses them, and
    // a file larger than any configuration, too.
    std::error_code error;
    // A path that does not exist passes both tests and is reported when opening fails. The
    // error_code overloads keep filesystem failures from throwing.
    if (std::filesystem::exists(path, error) && !std::filesystem::is_regular_file(path, error)) {
        check.findings.push_back({0, path, "not a regular file: the library refuses it"});
        return check;
    }
    if (std::filesystem::exists(path, error) && std::filesystem::file_size(path, error) > trelk::CXMLFile::MAX_FILE_BYTES) {
        check.findings.push_back({0, path, "larger than any configuration: the library refuses it"});
        return check;
    }
    // Binary mode keeps the bytes as they are on disk, so parser offsets match positions in
    // contents.
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        check.findings.push_back({0, path, "cannot read the file: the library refuses it"});
        return check;
    }
    const std::string contents((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    pugi::xml_document document;
    // load_buffer parses a copy, which leaves contents intact for counting lines later. The
    // options are the library's own, so that both parse by the same rules.
    const pugi::xml_parse_result parsed =
        document.load_buffer(contents.data(), contents.size(), trelk::CXMLFile::PARSE_OPTIONS);
    if (!parsed) {
        // The offset is clamped to the buffer at both ends before it becomes an iterator.
        const auto offset = static_cast<std::size_t>(std::max<std::ptrdiff_t>(parsed.offset, 0));
        const auto end = contents.begin() + static_cast<std::ptrdiff_t>(std::min(offset, contents.size()));
        const int line = 1 + static_cast<int>(std::count(contents.begin(), end, '\n'));
        check.findings.push_back({line, path,
                                  std::string("not well-formed XML: ") + parsed.description() + " at byte offset " +
                                      std::to_string(offset) + ": the library refuses the file"});
        return check;
    }
    const pugi::xml_node root = document.document_element();
    if (!root || !SameName(LocalName(root), trelk::ROOT_ELEMENT)) {
        check.findings.push_back({0, path,
                                  std::string("the root element is ") + (root ? LocalName(root) : "missing") +
                                      ", not " + trelk::ROOT_ELEMENT + ": the library refuses the file"});
        return check;
    }
    check.loadable = true;
    Checker(contents, check.findings).Root(root);
    // The walk does not add findings in file order: a missing CountsPerUnit is placed at the axis
    // element but found after its children. A stable sort keeps findings on the same line in the
    // order they were made.
    std::stable_sort(check.findings.begin(), check.findings.end(),
                     [](const ConfigFinding& a, const ConfigFinding& b) { return a.line < b.line; });
    for (int axis = 0; axis < AXIS_COUNT; ++axis) check.axes[static_cast<std::size_t>(axis)] = EffectiveOf(root, axis);
    return check;
}

int RunCheckConfig(Output& output, const std::string& path) {
    const ConfigCheck check = CheckConfigFile(path);
    std::string text = FormatConfigCheck(path, check);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    output.Line(text);
    // Lost output takes precedence over findings, as the caller has then not received the report.
    // A file that cannot be loaded has a finding, so it never yields 0.
    if (output.Lost()) return EXIT_OUTPUT_LOST;
    return check.findings.empty() ? 0 : EXIT_CONFIG_FINDINGS;
}

}  // namespace trelkctl

