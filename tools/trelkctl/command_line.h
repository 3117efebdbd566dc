#pragma once
// What one invocation of trelkctl asks for: the session settings and the sequence
// of commands, all checked before anything is sent to the controller.
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace trelkctl {

inline constexpr int AXIS_COUNT = 8;
inline constexpr int ENCODER_CHANNELS = 16;
inline constexpr int ALL_AXES = -1;

enum class CommandKind {
    Discover,
    CheckConfig,
    Status,
    Stats,
    Watch,
    Arm,
    Disarm,
    Move,
    Jog,
    Home,
    Cancel,
    Out,
    Dac,
    ClearPosition,
    ClearEncoder,
    Trace,
};

struct Command {
    CommandKind kind = CommandKind::Status;
    std::string text;  // the command as written, for progress and error lines

    int axis = 0;  // 0-7; ALL_AXES for "cancel all"
    double position = 0.0;
    double speed = 600.0;         // [units/min]
    double acceleration = 100.0;  // [units/s^2]
    bool relative = false;
    bool wait = true;
    bool reverse = false;
    bool alternativeStop = false;
    std::optional<double> timeoutSeconds;

    double seconds = 0.0;  // watch and jog durations [s]
    int direction = 1;     // jog: +1 or -1
    int intervalMs = 500;  // watch
    std::vector<int> watchAxes{0, 1, 2};
    int watchPort = 11;
    bool watchReconnect = false;  // watch: the library's exchange thread connects again

    int armParameter = 7;

    unsigned port = 11;
    unsigned bit = 0;
    bool state = false;

    double volts = 0.0;
    int channel = 0;

    bool json = false;                    // status, watch: one JSON object per status

    std::string filePath;                 // check-config
    std::string csvPath;                  // trace
    std::vector<int> traceAxes{0, 1, 2};  // trace
};

struct SessionOptions {
    std::string configPath;  // empty: look for trelkConfig.xml
    std::string serialFilter;
    // Where the controller is: addresses, directed broadcasts or host names, comma-separated;
    // empty: the broadcast on every local network.
    std::string controllers;
    // Connect to a controller that another program of this host holds.
    bool takeOver = false;
    int cyclePeriodMs = 10;
    int linkTimeoutMs = 2000;
    double connectTimeoutSeconds = 5.0;
};

struct Invocation {
    SessionOptions session;
    std::vector<Command> commands;
    std::string helpText;  // set when help was asked for: print it, run nothing
    bool showVersion = false;
};

// The command line or a script is wrong; nothing has been sent.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses argv (program options, then commands). A --script file's commands are read
// and checked here too. Throws UsageError.
Invocation ParseInvocation(int argc, const char* const* argv);

// Parses one command with its arguments (first word = command name). Throws UsageError;
// fills helpText instead of a command when the words ask for help.
std::optional<Command> ParseCommand(const std::vector<std::string>& words, std::string& helpText);

// Splits the words after the program options into commands: a new command starts at
// every command name.
std::vector<std::vector<std::string>> SplitCommands(const std::vector<std::string>& words);

// Splits one script line into words; '#' starts a comment.
std::vector<std::string> ScriptLineWords(const std::string& line);

// "X".."E" for axes 0-7.
char AxisLetter(int axis);

// 0-7 for "X".."E" (any case) or "0".."7". Throws UsageError.
int AxisFromText(const std::string& text);

}  // namespace trelkctl
