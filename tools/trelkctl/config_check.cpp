/*
 * Checks a configuration file offline against the key tables and collects what the library would
 * skip, misread or refuse. CheckConfigFile opens the file once; Checker then walks the element
 * tree from the root down through axes, groups and channels, and puts its complaints into the
 * shared FindingList. The same open file goes to ReadConfiguration, which fills the records. Only
 * when that succeeds are the effective values worked out per axis and passed to HazardFindings, so
 * the hazard checks see loaded values and not raw text. A file that does not open yields one
 * finding and no axis values.
 */
#include "tools/trelkctl/config_check.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <unordered_set>

#include <pugixml.hpp>

#include "config/config_keys.h"
#include "config/config_reader.h"
#include "config/number_text.h"
#include "config/xml_file.h"
#include "tools/trelkctl/config_hazards.h"
#include "tools/trelkctl/config_key_text.h"
#include "tools/trelkctl/config_values.h"
#include "tools/trelkctl/finding_list.h"
#include "tools/trelkctl/nearest_name.h"

namespace trelkctl {

namespace {

using trelk::ConfigKey;
using trelk::CXMLFile;
using trelk::KeyKind;

// What the library does with a value outside the key's range.
std::string OutOfRangeConsequence(const ConfigKey& key) {
    // The keys named by path come before the rules by range and kind, so a key listed here gets
    // its own answer even where a general rule would match it too.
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

// The text between quotes, with characters that show nothing written as escapes.
std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (const char c : text) {
        // Where char is signed, a byte from 0x80 up is negative and would pass for a control
        // character; the cast keeps UTF-8 text readable in the message.
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte != 0x7F) {
            quoted += c;
            continue;
        }
        // An escape takes four characters and the terminator, so 8 bytes are enough; a tab comes
        // out as \x09.
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\x%02X", byte);
        quoted += escape;
    }
    return quoted + "'";
}

// The result is a view that owns no text. The sets of seen names hold such views during a walk, so
// the parsed document must stay as it is meanwhile.
std::string_view Name(pugi::xml_node node) { return CXMLFile::LocalName(node.name()); }

// Walks one opened file and reports into a list it does not own; both references must outlive it.
// Root is the only entry. The element handlers below it share one pattern: skip nodes that are not
// elements, drop repeats, then match the name against the key tables.
class Checker {
public:
    Checker(CXMLFile& file, FindingList& findings) : file_(file), findings_(findings) {
        for (const char* axis : trelk::AXIS_ELEMENTS) rootNames_.push_back(axis);
        for (const ConfigKey& key : trelk::GLOBAL_KEYS) rootNames_.push_back(key.key);
        for (const ConfigKey& key : trelk::CHANNEL_KEYS) rootNames_.push_back(key.key);
        for (const ConfigKey& key : trelk::AXIS_KEYS) {
            // A group such as Limits fills one row per subkey in AXIS_KEYS, so its name is kept
            // once here; otherwise the list for suggestions would hold it several times.
            if (std::find(axisNames_.begin(), axisNames_.end(), key.key) == axisNames_.end()) axisNames_.push_back(key.key);
        }
        channelNames_.assign(std::begin(trelk::CHANNEL_ELEMENTS), std::end(trelk::CHANNEL_ELEMENTS));
    }

    void Root(pugi::xml_node root) {
        bool anyAxis = false;
        std::unordered_set<std::string_view> seen;
        for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
            // Comments and stray text between elements are nodes too, and have no name to check.
            if (child.type() != pugi::node_element) continue;
            const std::string_view name = Name(child);
            // A repeated element is dropped before its contents are looked at, since the library
            // does not read them either.
            if (!FirstOfItsName(child, name, name, seen)) continue;
            if (std::find(std::begin(trelk::AXIS_ELEMENTS), std::end(trelk::AXIS_ELEMENTS), name) !=
                std::end(trelk::AXIS_ELEMENTS)) {
                anyAxis = true;
                Axis(child, std::string(name));
            } else if (const ConfigKey* key = FindKey(trelk::GLOBAL_KEYS, name)) {
                Value(child, *key, std::string(name));
            } else if (const ConfigKey* key = FindKey(trelk::CHANNEL_KEYS, name)) {
                Channels(child, *key, std::string(name));
            } else {
                Unknown(child, name, "", rootNames_);
            }
        }
        // anyAxis is set by the element's name alone, so an empty axis element is enough to keep
        // this finding away; Axis then reports its missing CountsPerUnit.
        if (!anyAxis) {
            Add(root, std::string(Name(root)),
                "no axis element (X-Axis ... E-Axis): every axis takes the defaults, 0 counts per unit");
        }
    }

private:
    // N is deduced from the table, so the global and the channel keys share this search although
    // their lengths may differ. Returns nullptr when no row has the name, which sends the caller
    // on to its next test.
    template <std::size_t N>
    static const ConfigKey* FindKey(const ConfigKey (&keys)[N], std::string_view name) {
        for (const ConfigKey& key : keys) {
            if (name == key.key) return &key;
        }
        return nullptr;
    }

    // pugixml gives the node's offset in the parsed text; the file object turns it into a line
    // number.
    int Line(pugi::xml_node node) const { return file_.Line(node.offset_debug()); }

    void Add(pugi::xml_node node, const std::string& where, const std::string& text) {
        findings_.Add({Line(node), where, text});
    }

    // Whether a finding at node is worth its text; counted when it is not.
    bool Wanted(pugi::xml_node node) {
        if (findings_.Wanted(Line(node))) return true;
        findings_.Skip();
        return false;
    }

    // The library reads the first element of a name under one parent only.
    bool FirstOfItsName(pugi::xml_node node, std::string_view name, std::string_view where,
                        std::unordered_set<std::string_view>& seen) {
        // insert reports false in second when the name was there already. The set belongs to one
        // parent, so the same name under two axes is no repeat.
        if (seen.insert(name).second) return true;
        if (Wanted(node)) {
            Add(node, std::string(where),
                "a second " + std::string(name) + " here: the library reads only the first one");
        }
        // False is returned whether or not the finding was worth its text, so the caller passes
        // over the repeat in both cases.
        return false;
    }

    void Unknown(pugi::xml_node node, std::string_view name, const std::string& parent,
                 const std::vector<std::string>& known) {
        // Asked first because the nearest-name search and the text are wasted work for a finding
        // that is only counted.
        if (!Wanted(node)) return;
        const std::string written(name);
        // An empty parent stands for the root: "Limts" under X-Axis is placed at "X-Axis/Limts",
        // while an unknown root element is placed by its bare name.
        const std::string where = parent.empty() ? written : parent + "/" + written;
        const std::string nearest = NearestName(written, known);
        const std::string under = parent.empty() ? "the root" : parent;
        Add(node, where,
            "unknown element " + written + " under " + under + ", the library skips it" +
                (nearest.empty() ? "" : "; did you mean " + nearest + "?"));
    }

    // Sorts the children of one axis into plain values and groups of subkeys, and remembers
    // whether a usable CountsPerUnit turned up.
    void Axis(pugi::xml_node axis, const std::string& axisName) {
        std::unordered_set<std::string_view> seen;
        bool countsPerUnit = false;
        for (pugi::xml_node child = axis.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            const std::string_view name = Name(child);
            const std::string where = axisName + "/" + std::string(name);
            if (!FirstOfItsName(child, name, where, seen)) continue;
            const ConfigKey* leaf = nullptr;
            bool group = false;
            // The scan sees all rows because a group name matches several of them. A row without a
            // subkey makes the name a value, one with a subkey makes it a group; a value wins if a
            // name were both.
            for (const ConfigKey& candidate : trelk::AXIS_KEYS) {
                if (name != candidate.key) continue;
                if (candidate.subkey) group = true;
                else leaf = &candidate;
            }
            if (leaf) {
                Value(child, *leaf, where);
                // An empty CountsPerUnit does not count, as the library then takes the default
                // just as if the element were absent. Text that is no number does count here, and
                // Value reports it.
                countsPerUnit = countsPerUnit || (name == "CountsPerUnit" && !file_.ElementText(child).empty());
            } else if (group) {
                Group(child, std::string(name), where);
            } else {
                Unknown(child, name, axisName, axisNames_);
            }
        }
        if (!countsPerUnit) {
            Add(axis, axisName,
                "no CountsPerUnit: the library takes the default 0, and positions of this axis are not scaled to units");
        }
    }

    // Checks the subkeys of one group inside an axis. The suggestions come from this group's own
    // rows, so a misspelt name is not answered with a subkey that belongs elsewhere.
    void Group(pugi::xml_node group, const std::string& groupName, const std::string& where) {
        std::vector<std::string> known;
        for (const ConfigKey& key : trelk::AXIS_KEYS) {
            if (key.subkey && groupName == key.key) known.push_back(key.subkey);
        }
        std::unordered_set<std::string_view> seen;
        for (pugi::xml_node child = group.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            const std::string_view name = Name(child);
            const std::string path = where + "/" + std::string(name);
            if (!FirstOfItsName(child, name, path, seen)) continue;
            const ConfigKey* key = nullptr;
            for (const ConfigKey& candidate : trelk::AXIS_KEYS) {
                // Both names must match: a subkey written under the wrong group is unknown there,
                // even if another group has it.
                if (candidate.subkey && groupName == candidate.key && name == candidate.subkey) key = &candidate;
            }
            if (key) {
                Value(child, *key, path);
            } else {
                Unknown(child, name, where, known);
            }
        }
    }

    // One key row describes the whole group, so the range and kind in key apply to every channel;
    // the element's name only has to be one of the channel names.
    void Channels(pugi::xml_node group, const ConfigKey& key, const std::string& where) {
        std::unordered_set<std::string_view> seen;
        for (pugi::xml_node child = group.first_child(); child; child = child.next_sibling()) {
            if (child.type() != pugi::node_element) continue;
            const std::string_view name = Name(child);
            const std::string path = where + "/" + std::string(name);
            if (!FirstOfItsName(child, name, path, seen)) continue;
            if (std::find(channelNames_.begin(), channelNames_.end(), name) != channelNames_.end()) {
                Value(child, key, path);
            } else {
                Unknown(child, name, where, channelNames_);
            }
        }
    }

    // Checks one value in the order the loader's rules matter: nested elements, empty text, then
    // word or number. Apart from nested elements, which are reported on their own, it stops at the
    // first problem, so one value does not gather several findings for the same text.
    void Value(pugi::xml_node element, const ConfigKey& key, const std::string& where) {
        for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
            if (child.type() == pugi::node_element && Wanted(child)) {
                const std::string name(Name(child));
                Add(child, where + "/" + name,
                    "unknown element " + name + " inside a value: its text is read as part of " +
                        std::string(Name(element)));
            }
        }
        const std::string text(file_.ElementText(element));
        if (text.empty()) return;  // the default, shown with the effective values
        if (!Wanted(element)) return;
        const std::string quoted = Quoted(text);
        if (key.kind == KeyKind::Word) {
            // Length goes first because it makes the library refuse the whole file, which
            // outweighs the word being unknown.
            if (CXMLFile::TextLength(text) > CXMLFile::MAX_STRING_LENGTH) {
                Add(element, where,
                    quoted + " is longer than " + std::to_string(CXMLFile::MAX_STRING_LENGTH) +
                        " characters: the library refuses the file");
                return;
            }
            std::vector<std::string> words;
            for (const trelk::WordCode& word : key.words) words.push_back(word.word);
            // Only the file's text is put in upper case, so the spelling in the file may use any
            // case, while the words in the key table must be upper case to match.
            if (std::find(words.begin(), words.end(), UpperCase(text)) != words.end()) return;
            const std::string nearest = NearestName(UpperCase(text), words);
            Add(element, where,
                quoted + " is not one of " + RangeText(key) + ": the library reads none (0)" +
                    (nearest.empty() ? "" : "; did you mean " + nearest + "?"));
            return;
        }
        const bool decimal = key.kind == KeyKind::Decimal;
        const std::optional<double> written = WrittenNumber(text, decimal);
        // Two readings are set side by side: written is empty unless the whole text is a number,
        // loaded is what the library makes of the text anyway. The findings below tell the
        // difference.
        const std::string loaded = NumberText(LoadedValue(key, text));
        if (!written) {
            const std::string what = decimal ? "a number" : "a whole number";
            // A length of 0 means that the text does not even begin with a number, as in "abc";
            // "12abc" begins with one, and the library goes on with 12.
            if (NumberLength(text, decimal) == 0) {
                Add(element, where, quoted + " is not " + what + ": the library reads " + loaded);
            } else {
                Add(element, where, quoted + " is not " + what + ": the library reads its start, " + loaded);
            }
            return;
        }
        // This needs its own test before the range: 1e-50 is an ordinary double and can lie within
        // the limits of the key, yet a 32-bit float cannot hold it.
        if (decimal && trelk::ClassifyDecimal(text) == trelk::DecimalRange::TooSmall) {
            Add(element, where, quoted + " is too small for a 32-bit float: the library reads " + loaded);
            return;
        }
        const double value = *written;
        // Both limits are allowed values. Zero has its own flag because it can lie between them:
        // with limits 0 and 100 and zeroAllowed false, 100 passes and 0 is reported.
        if (value < key.lowest || value > key.highest || (!key.zeroAllowed && value == 0)) {
            Add(element, where,
                quoted + " is out of range (it takes " + RangeText(key) + "): " + OutOfRangeConsequence(key));
        }
    }

    CXMLFile& file_;
    FindingList& findings_;
    // The root and axis names serve only as suggestions for misspelt elements; channelNames_ also
    // decides which channels are accepted.
    std::vector<std::string> rootNames_, axisNames_, channelNames_;
};

// One key of an axis as the records hold it, and whether the file leaves it to the default.
EffectiveValue Effective(CXMLFile& file, int axis, trelk::AxisKey which, double value) {
    // The enum value is used as a row number, so AxisKey and AXIS_KEYS must keep the same order.
    // The value comes from the caller; only the default flag is worked out from the file, and an
    // empty element counts as left to the default.
    const ConfigKey& key = trelk::AXIS_KEYS[which];
    const pugi::xml_node element = file.Find(trelk::AXIS_ELEMENTS[axis], key.key, key.subkey);
    return {value, !element || file.ElementText(element).empty()};
}

// Gathers what one axis ends up with, mostly from the records. Call it only after the records were
// read successfully, or the values would not be those of the file.
EffectiveAxis EffectiveOf(CXMLFile& file, const trelk::MachineConfiguration& records, int axis) {
    const trelk::AxisConfig& record = records.axisConfig[axis];
    const char* element = trelk::AXIS_ELEMENTS[axis];
    EffectiveAxis values;
    const pugi::xml_node node = file.Find(element, nullptr, nullptr);
    values.present = static_cast<bool>(node);
    // Without an element the offset is -1, the value pugixml itself uses for an unknown place.
    values.line = file.Line(node ? node.offset_debug() : -1);
    values.record = record;
    values.pid = records.pidConfig[axis];
    values.countsPerUnit = Effective(file, axis, trelk::AXIS_COUNTS_PER_UNIT, record.CountsPerUnit);
    values.maxVelocity = Effective(file, axis, trelk::AXIS_MAX_VELOCITY, record.MaxVelocity);
    values.maxAcceleration = Effective(file, axis, trelk::AXIS_MAX_ACCELERATION, record.MaxAcceleration);
    // The records carry the widest range for limits that are off, not the switch itself.
    const ConfigKey& enable = trelk::AXIS_KEYS[trelk::AXIS_SOFT_LIMIT_ENABLE];
    values.softLimitEnable = Effective(
        file, axis, trelk::AXIS_SOFT_LIMIT_ENABLE,
        file.ReadInt(element, enable.key, enable.subkey, static_cast<std::int32_t>(enable.defaultValue)));
    values.softLimitLo = Effective(file, axis, trelk::AXIS_SOFT_LIMIT_LO, record.SoftLimitLo);
    values.softLimitHi = Effective(file, axis, trelk::AXIS_SOFT_LIMIT_HI, record.SoftLimitHi);
    // The test for no sensor must come before the mask, which would turn that marker into an
    // ordinary input number. The mask drops the top bit: 0x8003 becomes input 3.
    const double home = record.HomeSensorInput == trelk::NO_SENSOR ? -1 : (record.HomeSensorInput & 0x7FFF);
    values.homeInput = Effective(file, axis, trelk::AXIS_HOME_SENSOR_INPUT, home);
    values.outputType = Effective(file, axis, trelk::AXIS_OUTPUT_TYPE, record.ControlOutputType);
    values.maxErrorF = Effective(file, axis, trelk::AXIS_MAX_ERROR_F, record.MaxError_F);
    return values;
}

}  // namespace

// Runs the whole check. On return loadable tells whether the records and axes may be used;
// findings can be present either way.
ConfigCheck CheckConfigFile(const std::string& path) {
    ConfigCheck check;
    FindingList findings(FINDINGS_SHOWN);
    CXMLFile file(path.c_str(), true);
    if (!file.Open(trelk::ROOT_ELEMENT)) {
        const std::string refusal = file.Refusal().empty() ? "it cannot be loaded" : file.Refusal();
        findings.Add({file.Line(file.RefusalOffset()), path, refusal + ": the library refuses the file"});
    } else {
        // The tree is checked before the records are read, so a file that the reader then refuses
        // still gets findings with their lines.
        Checker(file, findings).Root(file.Root());
        const trelk::ConfigRead read = trelk::ReadConfiguration(file, path.c_str(), check.records);
        check.loadable = read.result == RESULT_OK;
        if (!check.loadable && findings.Count() == 0) findings.Add({0, path, read.message});
        if (check.loadable) {
            for (int axis = 0; axis < AXIS_COUNT; ++axis) {
                check.axes[static_cast<std::size_t>(axis)] = EffectiveOf(file, check.records, axis);
            }
            // The hazards join the same list, so they share its limit and its count with the
            // findings of the walk.
            for (ConfigFinding& finding : HazardFindings(check.axes, check.records)) findings.Add(std::move(finding));
        }
    }
    // The count is read before Take hands the list over, so it cannot depend on what Take leaves
    // behind.
    check.findingCount = findings.Count();
    check.findings = findings.Take();
    return check;
}

}  // namespace trelkctl
