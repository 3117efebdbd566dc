#pragma once
// The configuration records made from an opened configuration file, by the
// loader's rules, without a word posted: the loader posts what this reports, and
// a program that checks a file shows the very records the loader would download.
#include <string>

#include "base/machine_configuration.h"
#include "base/result_codes.h"
#include "config/xml_file.h"

namespace trelk {

struct ConfigRead {
    ResultCode result = RESULT_OK;
    std::string message;  // why the records could not be made; empty for RESULT_OK
};

// Reads the opened file into the records, axis by axis in the order of their keys:
// RESULT_OK (configLoaded set), RESULT_INVALID_ARGUMENT for a sensor input out of
// range, RESULT_CONFIG_ERROR for a word too long to read. path only names the file
// in the message.
ConfigRead ReadConfiguration(CXMLFile& file, const char* path, MachineConfiguration& config);

}  // namespace trelk
