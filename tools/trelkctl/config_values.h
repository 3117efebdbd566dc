#pragma once
// An element of a configuration file as the library reads it: its name without a
// namespace prefix, its text, and the number or word code the loader makes of it.
#include <optional>
#include <string>

#include <pugixml.hpp>

#include "config/config_keys.h"

namespace trelkctl {

std::string UpperCase(std::string text);

// The element's name without a namespace prefix, as the library compares it.
std::string LocalName(pugi::xml_node node);

// All character data beneath the element, without the white space at either end.
std::string ElementText(pugi::xml_node element);

// The first child element of that local name; a null node when there is none.
pugi::xml_node FirstChild(pugi::xml_node parent, const char* name);

// How far the loader's number reading gets into text: an optional sign, digits with
// an optional fraction and exponent (decimal), or digits only.
std::size_t NumberLength(const std::string& text, bool decimal);

// The value as written, exactly, when the whole text is a number of that kind; beyond
// a double it is infinite with the text's sign.
std::optional<double> WrittenNumber(const std::string& text, bool decimal);

// The value the loader stores for the key's text: the default for an empty text, the
// loader's own reading of a number, the code of a word (0 for one it does not know).
double LoadedValue(const trelk::ConfigKey& key, const std::string& text);

}  // namespace trelkctl
