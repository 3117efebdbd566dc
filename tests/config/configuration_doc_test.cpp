// docs/configuration.md lists every element the loader reads, with the kind, unit,
// default and range of the loader's own key table, and nothing else.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "config/config_keys.h"
#include "tools/trelkctl/config_key_text.h"

namespace {

using trelk::ConfigKey;

// One table row as trimmed text, filed under its element name. DocumentRows fills the rows from
// the document, ExpectListed compares one with the texts made for a loader key and then removes
// it, and the test reports whatever rows remain, so a gap on either side fails.
struct Row {
    std::string kind, unit, defaultValue, range;
};

// The table rows of each "## " section, by the element named in their first cell.
std::map<std::string, std::map<std::string, Row>> DocumentRows() {
    std::ifstream file(TRELK_CONFIGURATION_DOC);
    std::map<std::string, std::map<std::string, Row>> sections;
    std::string line, section;
    while (std::getline(file, line)) {
        if (line.rfind("## ", 0) == 0) section = line.substr(3);
        // Header and separator rows don't open with a backquoted cell, so they drop out here.
        if (line.rfind("| `", 0) != 0) continue;
        std::vector<std::string> cells;
        std::stringstream in(line.substr(1));
        std::string cell;
        while (std::getline(in, cell, '|')) {
            const std::size_t first = cell.find_first_not_of(' ');
            const std::size_t last = cell.find_last_not_of(' ');
            cells.push_back(first == std::string::npos ? "" : cell.substr(first, last - first + 1));
        }
        // Five cells are used; the sixth must exist but is not compared. The bar that closes a row
        // adds no cell.
        EXPECT_GE(cells.size(), 6u) << line;
        if (cells.size() < 6) continue;
        const std::string element = cells[0].substr(1, cells[0].size() - 2);  // without the backquotes
        EXPECT_EQ(sections[section].count(element), 0u) << "listed twice: " << element;
        sections[section][element] = {cells[1], cells[2], cells[3], cells[4]};
    }
    return sections;
}

void ExpectListed(std::map<std::string, Row>& rows, const std::string& element, const ConfigKey& key) {
    SCOPED_TRACE(element);
    const auto row = rows.find(element);
    ASSERT_NE(row, rows.end()) << "not in docs/configuration.md";
    EXPECT_EQ(row->second.kind, trelkctl::KindText(key));
    // A key without a unit has an empty string here, which the document shows as a dash.
    EXPECT_EQ(row->second.unit, key.unit[0] ? key.unit : "—");
    EXPECT_EQ(row->second.defaultValue, trelkctl::DefaultText(key));
    EXPECT_EQ(row->second.range, trelkctl::RangeText(key));
    // Removing the matched row leaves behind just the rows that no key claims.
    rows.erase(row);
}

TEST(ConfigurationDocument, ListsEveryKeyOfTheLoaderWithItsKindUnitDefaultAndRange) {
    auto sections = DocumentRows();
    // This must come before the lookups below, because operator[] would add a missing section and
    // change the count. An unreadable document gives 0 sections and stops here.
    ASSERT_EQ(sections.size(), 3u) << "axis, machine and encoder channel tables";
    auto& axis = sections["Axis elements"];
    for (const ConfigKey& key : trelk::AXIS_KEYS) ExpectListed(axis, trelkctl::KeyPath(key), key);
    auto& machine = sections["Elements of the whole machine"];
    for (const ConfigKey& key : trelk::GLOBAL_KEYS) ExpectListed(machine, trelkctl::KeyPath(key), key);
    auto& channels = sections["Encoder channels"];
    // One row stands for all channels of a key, so its name is built with a literal Channel_N.
    for (const ConfigKey& key : trelk::CHANNEL_KEYS) ExpectListed(channels, std::string(key.key) + "/Channel_N", key);
    for (const auto& [section, rows] : sections) {
        for (const auto& [element, row] : rows) ADD_FAILURE() << section << ": " << element << " is no key of the loader";
    }
}

}  // namespace
