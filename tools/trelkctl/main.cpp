// trelkctl: one session with a TRELK motion controller, driven from the command line.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "TRELKMotionControlAPI.h"
#include "tools/trelkctl/broken_pipe.h"
#include "tools/trelkctl/command_line.h"
#include "tools/trelkctl/config_check.h"
#include "tools/trelkctl/discover.h"
#include "tools/trelkctl/executor.h"
#include "tools/trelkctl/output.h"
#include "tools/trelkctl/result_names.h"
#include "tools/trelkctl/session.h"

namespace {

constexpr const char* CONFIG_FILE_NAME = "trelkConfig.xml";

// Where an installed trelkctl (bin/) has the example machine's configuration.
constexpr const char* INSTALLED_CONFIG_FOLDER = "../share/TRELKMotionControlAPI";

// The example machine's configuration shipped with this trelkctl (beside it, or in
// its installed tree); empty when there is none.
std::string ExampleConfigPath(const char* programPath) {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error && programPath) program = std::filesystem::absolute(programPath, error);
    if (error) return {};
    const std::filesystem::path folder = program.parent_path();
    for (const std::filesystem::path& candidate :
         {folder / CONFIG_FILE_NAME, (folder / INSTALLED_CONFIG_FOLDER / CONFIG_FILE_NAME).lexically_normal()}) {
        if (std::filesystem::is_regular_file(candidate, error)) return candidate.string();
    }
    return {};
}

// Without --config only the current directory's trelkConfig.xml is taken: the
// example shipped with the program is another machine's scaling and gains, and a
// forgotten cd would download it to whatever controller answers. Empty, after
// saying where trelkctl looked, when there is none.
std::string DefaultConfigPath(trelkctl::Output& output, const char* programPath) {
    std::error_code error;
    if (std::filesystem::is_regular_file(CONFIG_FILE_NAME, error)) return CONFIG_FILE_NAME;
    const std::filesystem::path here = std::filesystem::current_path(error);
    const std::string example = ExampleConfigPath(programPath);
    output.Error(std::string("no configuration: there is no ") + CONFIG_FILE_NAME + " in the current directory (" +
                 here.string() + "); name the machine's file with --config FILE" +
                 (example.empty() ? std::string()
                                  : " (the example machine's is " + example + ", for the simulator: --config " +
                                        example + ")"));
    return {};
}

// The library loads a file with a misspelt element or a word it does not know without
// a word of its own; one line says that check-config has something to show.
trelkctl::ConfigCheck WarnOfConfigFindings(trelkctl::Output& output, const std::string& path) {
    trelkctl::ConfigCheck check = trelkctl::CheckConfigFile(path);
    if (check.findings.empty()) return check;
    const std::size_t count = check.findingCount;
    const trelkctl::ConfigFinding& first = check.findings.front();
    output.Error("warning: the configuration file '" + path + "' has " + std::to_string(count) +
                 (count == 1 ? " finding" : " findings") + "; the first" +
                 (first.line > 0 ? " (line " + std::to_string(first.line) + ")" : "") + ": " +
                 (first.where == path ? "" : first.where + ": ") + first.text + "; see trelkctl check-config '" +
                 path + "'");
    return check;
}

int Run(trelkctl::Output& output, const trelkctl::Invocation& invocation, const char* programPath) {
    using namespace trelkctl;
    const std::string config =
        invocation.session.configPath.empty() ? DefaultConfigPath(output, programPath) : invocation.session.configPath;
    if (config.empty()) return RESULT_CONFIG_ERROR;
    const trelkctl::ConfigCheck check = WarnOfConfigFindings(output, config);
    Session session(invocation.session, output);
    session.SetConfiguration(check);
    const Command* current = nullptr;
    try {
        session.Open(config);
        for (const Command& command : invocation.commands) {
            current = &command;
            output.Line("> " + command.text);
            session.StopIfAsked();
            Execute(session, output, command);
        }
        current = nullptr;
        session.Finish();
        return 0;
    } catch (const SessionFailure& failure) {
        const std::string where = current ? current->text + ": " : "";
        output.Error(where + failure.what() + " [" + ResultName(failure.code()) + "]");
        session.Abort();
        return failure.code();
    } catch (const Interrupted& interruption) {
        if (interruption.cause() == Interrupted::Cause::OutputLost) {
            // Standard error may still reach the user when standard output is a closed pipe.
            output.Error("cannot write the output any more: stopping motion, disarming and disconnecting");
            session.Abort();
            return EXIT_OUTPUT_LOST;
        }
        output.Line("interrupted: stopping motion, disarming and disconnecting");
        session.Abort();
        return EXIT_INTERRUPTED;
    }
}

}  // namespace

int main(int argc, char** argv) {
    trelkctl::ReportBrokenPipeAsWriteFailure();
    trelkctl::Output output;
    trelkctl::Invocation invocation;
    try {
        invocation = trelkctl::ParseInvocation(argc, argv);
    } catch (const trelkctl::UsageError& error) {
        output.Error(error.what());
        return trelkctl::EXIT_USAGE;
    }
    if (!invocation.helpText.empty()) {
        std::fputs(invocation.helpText.c_str(), stdout);
        return 0;
    }
    if (invocation.showVersion) {
        char version[8] = {};
        zelAPIGetVersion(version);
        output.Line(std::string("trelkctl ") + TRELKCTL_VERSION + ", TRELKMotionControlAPI " + version);
        return 0;
    }
    const bool json = std::any_of(invocation.commands.begin(), invocation.commands.end(),
                                  [](const trelkctl::Command& command) { return command.json; });
    if (json) output.KeepStandardOutputForJson();
    if (invocation.commands.front().kind == trelkctl::CommandKind::CheckConfig) {
        return trelkctl::RunCheckConfig(output, invocation.commands.front().filePath, invocation.commands.front().json);
    }
    if (invocation.commands.front().kind == trelkctl::CommandKind::Discover) {
        return trelkctl::RunDiscover(output, invocation.session);
    }
    return Run(output, invocation, argc > 0 ? argv[0] : nullptr);
}
