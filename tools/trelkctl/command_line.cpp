/*
 * Turns the words of a command line or a script into an Invocation: the session options plus a
 * list of checked Command records, or a help text to print. One table of command forms ties each
 * command name to its kind, its manual page and a function that declares its arguments; parsing,
 * help pages and name suggestions all read that table. ParseInvocation lets a CLI11 app take the
 * leading options, gets one group of words per command and gives each group to ParseCommand, which
 * builds a fresh app from the form, parses, then runs the form's closing check. Wrong input
 * surfaces as UsageError, and every group is parsed before the caller gets the result, so a
 * mistake in the last command is found before the first one can run.
 */
#include "tools/trelkctl/command_line.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>

#include "tools/trelkctl/help_formatter.h"
#include "tools/trelkctl/nearest_name.h"
#include "tools/trelkctl/number_checks.h"
#include "tools/trelkctl/trace_command.h"

namespace trelkctl {

namespace {

// The index of a letter is the axis number: X is 0, A is 3, E is 7. ParseAxis and AxisLetter index
// it up to AXIS_COUNT, so it needs a letter for each axis, in the controller's numbering. The
// watch command also uses the whole text as its "all".
constexpr char AXIS_LETTERS[] = "XYZABCDE";

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char holds for bytes above 127 on many platforms.
std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Takes exactly one character, a letter in either case or a digit, and returns 0-7: "y" gives 1
// and "4" gives 4, the axis lettered B. Empty or longer text such as "XY" skips the block and ends
// in the UsageError, so callers never see an invalid number.
int ParseAxis(const std::string& text) {
    if (text.size() == 1) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        for (int axis = 0; axis < AXIS_COUNT; ++axis) {
            if (AXIS_LETTERS[axis] == c) return axis;
        }
        // Toupper leaves digits as they are, so c can be tested directly. The bound is spelt out
        // here and in the message below, not taken from AXIS_COUNT: a change in the number of axes
        // has to touch both.
        if (c >= '0' && c <= '7') return c - '0';
    }
    throw UsageError("axis '" + text + "' is not one of X Y Z A B C D E or 0-7");
}

// Returns the state and throws for other words, so a misspelt "of" cannot pass for false. Case
// does not matter because the text is lowered first.
bool ParseOnOff(const std::string& text) {
    const std::string word = Lower(text);
    if (word == "on" || word == "1" || word == "true") return true;
    if (word == "off" || word == "0" || word == "false") return false;
    throw UsageError("output state '" + text + "' is not on or off");
}

// Numbers travel to the controller as 32-bit floats: anything that is not a finite
// float would reach it as infinity or not-a-number.
std::string NumberText(double value) {
    // %g prints at most six significant digits, so even a long result such as -1.79769e+308 (13
    // characters) fits with room to spare.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// The limit is that of float although the value is a double: 1e39 is a finite double but exceeds
// FLT_MAX (about 3.4e38) and is refused. The value itself is not changed; what becomes the subject
// of the message, as in "the speed must be ...".
void RequireFloat(double value, const std::string& what) {
    if (!std::isfinite(value) || std::fabs(value) > FLT_MAX) {
        throw UsageError(what + " must be a finite number, not " + NumberText(value));
    }
}

// RequireFloat has to come first: not-a-number compares false with everything, so the test for <=
// 0 alone would let it through. Zero is refused as well as negative values.
void RequirePositive(double value, const std::string& what) {
    RequireFloat(value, what);
    if (value <= 0.0) throw UsageError(what + " must be greater than 0, not " + NumberText(value));
}

// It ends in a space so that a form can append its own syntax directly. Being a std::string, it
// also makes the + with a literal in BuildForms a concatenation.
const std::string SESSION_SYNOPSIS = "trelkctl [OPTIONS] ";

// A paragraph shared by the pages of status, stats and watch, kept once so that the three say the
// same about what connecting does.
const std::string TAKES_OVER =
    "Connecting takes the controller over: it disarms the controller and downloads this configuration, and a "
    "host that had a session with it loses it (trelkctl discover only looks). A controller that another program "
    "of this computer holds is refused, naming that program, unless --take-over is given; programs on other "
    "computers are not seen.";

// One command of the grammar: its name, page and the options that fill a Command.
struct CommandForm {
    // Matched exactly and case-sensitively by FindForm, and compared as std::string there, not as
    // a pointer. It also becomes the name of the CLI11 app and the entry in the command list.
    const char* name;
    CommandKind kind;
    ManPage page;
    // Declares the arguments on app; the returned check runs after parsing and
    // finishes the command (conversions and ranges).
    std::function<std::function<void()>(CLI::App&, Command&)> declare;
};

struct MotionTexts {
    std::string axis, speed, accel;
};

// CLI11 keeps references to axisText and to the fields of command and writes them during the
// parse, so both must live, at the same address, until it is over. The axis is taken as text
// because it may be a letter or a number; the caller's closing check converts it with ParseAxis.
void DeclareMotion(CLI::App& app, Command& command, std::string& axisText, bool withPosition) {
    app.add_option("AXIS", axisText, "axis letter X Y Z A B C D E, or its number 0-7")->required();
    if (withPosition) {
        app.add_option("POSITION", command.position, "target position [units]; with --relative, the distance")
            ->required()
            ->check(NUMBER)
            ->type_name("UNITS");
    }
    // The defaults in these help texts are only words. An option that is not given leaves the
    // field at the value Command starts with, so a changed default there needs a changed text
    // here, and in jog and home, which declare the same options themselves.
    app.add_option("-s,--speed", command.speed, "speed [units/min], default 600")->check(NUMBER)->type_name("UNITS/MIN");
    app.add_option("-a,--accel", command.acceleration, "acceleration [units/s^2], default 100")
        ->check(NUMBER)
        ->type_name("UNITS/S2");
}

// Declares the two options of commands that wait for a motion to end. The parameter what completes
// the help sentence, as in "do not wait for the move to finish". Both callbacks hold command by
// reference and run during the parse.
void DeclareWait(CLI::App& app, Command& command, const std::string& what) {
    app.add_flag_callback(
        "--no-wait", [&command] { command.wait = false; },
        "return once the controller acknowledged; do not wait for " + what);
    // A callback instead of a bound field: timeoutSeconds is set only when the option is given, so
    // the closing checks can tell "no timeout named" from a value and test the range only in the
    // second case.
    app.add_option_function<double>(
           "--timeout", [&command](double seconds) { command.timeoutSeconds = seconds; },
           "give up waiting after this many seconds (the axis is stopped); default from the distance and speed")
        ->type_name("SECONDS");
}

// Used by status and watch, whose JSON is the same status object. check-config declares its own
// --json because its object holds findings, not a status.
void DeclareJson(CLI::App& app, Command& command) {
    app.add_flag("--json", command.json,
                 "print each status as one JSON object on one line (fields: trelkctl help status)");
}

// The order of the entries is the order of the command list on the main page. Each declare
// function runs anew for every parsed command and every help page, so it must keep no state
// between runs. ParseCommand calls the returned check unconditionally, so a form with nothing left
// to check returns an empty lambda; an empty std::function would throw when called.
std::vector<CommandForm> BuildForms() {
    std::vector<CommandForm> forms;

    forms.push_back(
        {"discover", CommandKind::Discover,
         {"trelkctl discover", "list the controllers that answer, without connecting",
          SESSION_SYNOPSIS + "discover",
          "Sends the discovery request on every local IPv4 network and lists every controller that answers: "
          "serial number, address, the adapter it answered on, firmware, board and FPGA versions, and whether "
          "the library would connect to it (or why not). It opens no session and sends nothing else, so a "
          "controller that another program drives is not disturbed (connecting disarms and downloads the "
          "configuration). discover runs alone, not with other commands, and loads no configuration.\n\n"
          "With --serial only the controller with that serial number is listed. The exit status is 1 "
          "(RESULT_OFFLINE) when none answered.",
          "trelkctl discover\ntrelkctl --serial a1b2c3 discover"},
         [](CLI::App&, Command&) { return [] {}; }});

    forms.push_back(
        {"check-config", CommandKind::CheckConfig,
         {"trelkctl check-config", "check a configuration file without connecting",
          SESSION_SYNOPSIS + "check-config FILE",
          "Reads the machine configuration file as the library does and says where the library would quietly "
          "take something else than the file seems to say: elements it does not know (with the nearest known "
          "name), text that is not a number where a number is read, words it does not know, values outside the "
          "range the records take, repeated elements (the first counts), and a file that is not well-formed "
          "(with the parser's byte offset). Then it shows the values each axis ends up with: counts per unit, "
          "velocity, acceleration, soft limits in units and counts, home input and output type; a '*' marks a "
          "default the file leaves in place. It opens no socket and loads nothing into the library, so it "
          "can run anywhere. check-config runs alone, not with other commands.\n\n"
          "With --json the same check is one JSON object on one line (file, loadable, finding_count, findings "
          "with line, where and text, and per axis counts_per_unit, max_velocity, max_acceleration, soft_limits, "
          "output, max_error_f, deadband and the limit switches); the Python binding reads it.\n\n"
          "The exit status is 0 when there is nothing to report and 65 when there are findings. The elements, "
          "their units, defaults and ranges are listed in docs/configuration.md.",
          "trelkctl check-config trelkConfig.xml\ntrelkctl check-config machine.xml && trelkctl --config machine.xml "
          "status\ntrelkctl check-config --json machine.xml | python3 -m json.tool"},
         [](CLI::App& app, Command& command) -> std::function<void()> {
             // The path is only stored. Nothing here opens the file, so a missing file is no usage
             // error at this point.
             app.add_option("FILE", command.filePath, "the configuration file")->required();
             app.add_flag("--json", command.json,
                          "print the findings and each axis's effective limits as one JSON object on one line");
             return [] {};
         }});

    forms.push_back(
        {"status", CommandKind::Status,
         {"trelkctl status", "show one table of the controller's state", SESSION_SYNOPSIS + "status",
          "Prints the arm state, every axis (position in user units, whether its motion is in progress, whether "
          "its position is changing, its motion sequence id, home found, following error in counts), the "
          "digital inputs and outputs of ports 11 to 14 (bit 0 first) and the encoder counts, all from the "
          "status the controller reported last. " +
              TAKES_OVER + "\n\n"
          "With --json the status is one JSON object on one line, and standard output holds nothing else: the "
          "notifications and trelkctl's other lines go to standard error. Its fields: serial (text), armed, follow_error_bits (bit i = axis i), axes (eight objects X to E: "
          "axis, position [units], in_motion, moving, sequence_id, home_found, follow_error [counts]), inputs and "
          "outputs (objects keyed \"11\" to \"14\": the port's bits as a number, bit 0 = input or output 0), "
          "encoders (sixteen counts). watch --json prints the same object with time_s [s] first, once per "
          "interval.",
          "trelkctl status\ntrelkctl arm move X 10 status disarm\ntrelkctl status --json"},
         [](CLI::App& app, Command& command) -> std::function<void()> {
             DeclareJson(app, command);
             return [] {};
         }});

    forms.push_back(
        {"stats", CommandKind::Stats,
         {"trelkctl stats", "show how healthy the link to the controller is", SESSION_SYNOPSIS + "stats",
          "Prints the link's counters since this connection opened: status requests sent and replies taken in, "
          "datagrams passed over on the status endpoint by reason (not from the controller's address, too short, "
          "another reply code, another session's reply, empty or longer than any reply), acknowledgements taken, "
          "refusals and commands left without an answer, the round trip from a status request to its reply "
          "(least, mean and greatest) and how long ago the newest reply came; then, since the library started, "
          "the links dropped for want of a reply (link timeouts) and the connections made after the first. "
          "watch prints the same figures as one line below each status line.\n\n" + TAKES_OVER,
          "trelkctl stats\ntrelkctl arm move X 10 disarm stats"},
         [](CLI::App&, Command&) { return [] {}; }});

    forms.push_back(
        {"watch", CommandKind::Watch,
         {"trelkctl watch", "show the live status for a number of seconds",
          SESSION_SYNOPSIS + "watch SECONDS [--interval MS] [--axes AXES] [--port PORT] [--reconnect]",
          "Prints one line per interval with the arm state, the positions of the chosen axes and the inputs and "
          "outputs of one port, while the status keeps being exchanged, and below it a line of the link's "
          "counters (see trelkctl help stats): requests sent, replies taken, datagrams passed over, refusals, "
          "commands unanswered, round trip least/mean/greatest, the newest reply's age, link timeouts and "
          "reconnections; with --json only the status objects. When the link drops (a pulled cable, a "
          "controller that restarted) the watch connects again by itself and goes on; the new connection downloads "
          "the configuration again, which leaves the controller disarmed. When another host opens a session with "
          "the controller the watch ends (RESULT_SESSION_MISMATCH) and leaves the controller to that host: it does "
          "not take it back. With --reconnect the library's own exchange thread connects again (attempts 0.5, 1, 2, 4 "
          "and 5 s apart, each shown as it is made) and the watch waits for it. Ctrl-C ends the watch and the "
          "session.\n\n" + TAKES_OVER,
          "trelkctl watch 10\ntrelkctl watch 5 --interval 100 --axes XYZA --port 12\ntrelkctl watch 60 --reconnect"},
         [](CLI::App& app, Command& command) -> std::function<void()> {
             app.add_option("SECONDS", command.seconds, "how long to watch [s]")->required()->check(NUMBER);
             // Both ends of the range are accepted. WHOLE_NUMBER is attached first so that it
             // judges the text before the range check does. The same pairing is used for the other
             // whole-number options with limits.
             app.add_option("-i,--interval", command.intervalMs, "time between lines [ms], 10-60000, default 500")
                 ->type_name("MS")
                 ->check(WHOLE_NUMBER)
                 ->check(CLI::Range(10, 60000));
             // The text has to outlive this function: the app writes to it during the parse and
             // the closing check reads it afterwards. The check's copy of the shared pointer keeps
             // it alive, so an app may be parsed only while the returned check is still held.
             // Other forms hold their axis, direction and state texts the same way. Without --axes
             // the initial "XYZ" stands.
             auto axes = std::make_shared<std::string>("XYZ");
             app.add_option("--axes", *axes, "axis letters to show, default XYZ; \"all\" for all eight")
                 ->type_name("AXES");
             app.add_option("--port", command.watchPort, "I/O port 11-14 to show, default 11")
                 ->type_name("PORT")
                 ->check(WHOLE_NUMBER)
                 ->check(CLI::Range(11, 14));
             app.add_flag("--reconnect", command.watchReconnect,
                          "leave connecting again after a lost link to the library's exchange thread");
             DeclareJson(app, command);
             // Runs after a successful parse. The list is cleared first so that it holds just the
             // axes named here, whatever Command started with.
             return [axes, &command] {
                 RequirePositive(command.seconds, "the watch time");
                 command.watchAxes.clear();
                 // "all" is recognised as a whole word in any case and replaced by the eight
                 // letters; "a" alone stays axis A.
                 const std::string letters = Lower(*axes) == "all" ? std::string(AXIS_LETTERS) : *axes;
                 // Each character is an axis of its own, so "xz4" gives 0, 2 and 4. Order and
                 // repeats are kept, and a separator such as a comma is refused by ParseAxis.
                 for (char letter : letters) command.watchAxes.push_back(ParseAxis(std::string(1, letter)));
                 // The loop accepts an empty text without complaint, so this test is what keeps a
                 // watch from running with no axis to show.
                 if (command.watchAxes.empty()) throw UsageError("--axes names no axis");
             };
         }});

    forms.push_back(
        {"arm", CommandKind::Arm,
         {"trelkctl arm", "enable the drives", SESSION_SYNOPSIS + "arm [--parameter N]",
          "Sends the arm command and waits until the controller's status shows it armed. Motion commands are "
          "refused until then. Nothing is sent when the controller is already armed.",
          "trelkctl arm move X 10 disarm"},
         [](CLI::App& app, Command& command) -> std::function<void()> {
             app.add_option("-p,--parameter", command.armParameter,
                            "arm parameter passed to the controller (low 16 bits), default 7 as for a "
                            "three-axis X Y Z machine")
                 ->type_name("N");
             return [] {};
         }});

    forms.push_back({"disarm", CommandKind::Disarm,
                     {"trelkctl disarm", "disable the drives", SESSION_SYNOPSIS + "disarm",
                      "Sends the disarm command and waits until the status shows the controller disarmed. A "
                      "session that ends armed is disarmed before it disconnects.",
                      "trelkctl arm move X 10 disarm"},
                     [](CLI::App&, Command&) { return [] {}; }});

    forms.push_back(
        {"move", CommandKind::Move,
         {"trelkctl move", "move one axis to a position and wait until it is there",
          SESSION_SYNOPSIS + "move AXIS POSITION [--relative] [--speed UNITS/MIN] [--accel UNITS/S2]\n"
                             "                   [--no-wait] [--timeout SECONDS]",
          "Starts a point-to-point move of one axis in user units (the configuration's counts per unit) and, "
          "unless --no-wait, shows a progress bar until the controller reports the move done by its sequence "
          "id. A move that does not finish within its timeout is cancelled and the session ends with "
          "RESULT_NO_RESPONSE. A move that the controller reports done short of its target (it stops a move at a "
          "soft limit) ends the session with exit status 10, saying where the axis stopped and why, as far as the "
          "configuration tells. The controller must be armed.",
          "trelkctl arm move X 10 --speed 600 disarm\ntrelkctl arm move Y -2.5 --relative --accel 50 disarm"},
         [](CLI::App& app, Command& command) -> std::function<void()> {
             auto axis = std::make_shared<std::string>();
             DeclareMotion(app, command, *axis, true);
             app.add_flag("-r,--relative", command.relative, "POSITION is a distance from where the axis is");
             DeclareWait(app, command, "the move to finish");
             // The position may be zero or negative, so it only has to fit a float, while speed
             // and acceleration must be above zero: the direction comes from the position, not
             // from the sign of the speed. The lambda refers to the caller's Command, which must
             // therefore not move before this has run.
             return [axis, &command] {
                 command.axis = ParseAxis(*axis);
                 RequireFloat(command.position, "the position");
                 RequirePositive(command.speed, "the speed");
                 RequirePositive(command.acceleration, "the acceleration");
                 if (command.timeoutSeconds) RequirePositive(*command.timeoutSeconds, "the timeout");
             };
         }});

    forms.push_back(
        {"jog", CommandKind::Jog,
         {"trelkctl jog", "run one axis in a direction for a time",
          SESSION_SYNOPSIS + "jog AXIS +|- SECONDS [--speed UNITS/MIN] [--accel UNITS/S2]",
          "Runs the axis towards + or - at the speed for the given time, then stops it and waits until it "
          "stands. The move sent goes no further than the axis can travel in that time plus its stopping "
          "distance, so the axis stops there even if the stop command were lost.",
          "trelkctl arm jog X + 2 --speed 300 disarm"},
         [](CLI::App& app, Command& command) -> std::function<void()> {
             auto axis = std::make_shared<std::string>();
             auto direction = std::make_shared<std::string>();
             // CLI11 fills positional arguments in the order they are declared, so AXIS,
             // DIRECTION, SECONDS here is the grammar itself; reordering these calls would change
             // what users have to type.
             app.add_option("AXIS", *axis, "axis letter X Y Z A B C D E, or its number 0-7")->required();
             app.add_option("DIRECTION", *direction, "+ or -")->required();
             app.add_option("SECONDS", command.seconds, "how long to run [s]")->required()->check(NUMBER);
             app.add_option("-s,--speed", command.speed, "speed [units/min], default 600")
                 ->check(NUMBER)
                 ->type_name("UNITS/MIN");
             app.add_option("-a,--accel", command.acceleration, "acceleration [units/s^2], default 100")
                 ->check(NUMBER)
                 ->type_name("UNITS/S2");
             // The direction is kept as a sign of 1 or -1 apart from the speed, which is why the
             // speed must be positive here too. Only the bare characters + and - are accepted:
             // "+1" or "forward" is refused with a message that quotes the word.
             return [axis, direction, &command] {
                 command.axis = ParseAxis(*axis);
                 if (*direction == "+") {
                     command.direction = 1;
                 } else if (*direction == "-") {
                     command.direction = -1;
                 } else {
                     throw UsageError("jog direction '" + *direction + "' is not + or -");
                 }
                 RequirePositive(command.seconds, "the jog time");
                 RequirePositive(command.speed, "the speed");
                 RequirePositive(command.acceleration, "the acceleration");
             };
         }});

    forms.push_back(
        {"home", CommandKind::Home,
         {"trelkctl home", "home one axis",
          SESSION_SYNOPSIS + "home AXIS [--position UNITS] [--speed UNITS/MIN] [--accel UNITS/S2] [--reverse]\n"
                             "                   [--no-wait] [--timeout SECONDS]",
          "Homes the axis towards its home sensor and/or index pulse as the configuration sets them up; an axis "
          "with neither is homed in place. The axis's position becomes --position once home is found. Unless "
          "--no-wait, waits until the status shows home found and the axis at rest.",
          "trelkctl arm home Z disarm\ntrelkctl arm home X --reverse --speed 300 disarm"},
         [](CLI::App& app, Command& command) -> std::function<void()> {
             auto axis = std::make_shared<std::string>();
             app.add_option("AXIS", *axis, "axis letter X Y Z A B C D E, or its number 0-7")->required();
             // An option here, while move takes its position as a required argument. Both fill the
             // same field, which for home means the value the axis gets at home and not a target.
             app.add_option("--position", command.position, "position of home [units], default 0")
                 ->type_name("UNITS");
             app.add_option("-s,--speed", command.speed, "speed [units/min], default 600")->type_name("UNITS/MIN");
             app.add_option("-a,--accel", command.acceleration, "acceleration [units/s^2], default 100")
                 ->type_name("UNITS/S2");
             app.add_flag("--reverse", command.reverse, "search in the reverse direction");
             DeclareWait(app, command, "home to be found");
             // Much like the check of move: the home position may be any finite float, including
             // negative ones, and the timeout is tested only when one was given.
             return [axis, &command] {
                 command.axis = ParseAxis(*axis);
                 RequireFloat(command.position, "the home position");
                 RequirePositive(command.speed, "the speed");
                 RequirePositive(command.acceleration, "the acceleration");
                 if (command.timeoutSeconds) RequirePositive(*command.timeoutSeconds, "the timeout");
             };
         }});

    forms.push_back(
        {"cancel", CommandKind::Cancel,
         {"trelkctl cancel", "stop the motion of one axis or of all",
          SESSION_SYNOPSIS + "cancel AXIS|all [--alternative] [--no-wait]",
          "Cancels the motion of the axis (or of every axis that is in motion) and waits until it stands.",
          "trelkctl arm move X 100 --no-wait watch 1 cancel X disarm"},
         [](CLI::App& app, Command& command) -> std::function<void()> {
             auto axis = std::make_shared<std::string>();
             app.add_option("AXIS", *axis, "axis letter, its number 0-7, or all")->required();
             app.add_flag("--alternative", command.alternativeStop,
                          "use the controller's alternative stop (cancel option set)");
             // Declared here and not through DeclareWait, because cancel offers no --timeout. The
             // flag only ever clears wait; without it the field keeps its initial value.
             app.add_flag_callback(
                 "--no-wait", [&command] { command.wait = false; }, "do not wait until the axis stands");
             // "all" has to be tested before ParseAxis, which takes a single character and would
             // throw on it. With this order "ALL" gives ALL_AXES and "a" gives axis 3.
             return [axis, &command] { command.axis = Lower(*axis) == "all" ? ALL_AXES : ParseAxis(*axis); };
         }});

    forms.push_back(
        {"out", CommandKind::Out,
         {"trelkctl out", "switch one digital output", SESSION_SYNOPSIS + "out PORT BIT on|off [--no-wait]",
          "Requests the output on or off; the request travels with the next status exchange, and out waits "
          "until the controller reports the output in that state. Port 0 addresses bits 0-31 of ports 11-14 "
          "as one word (port 0 bit 9 is port 12 bit 1).",
          "trelkctl out 11 2 on status\ntrelkctl out 0 17 off"},
         [](CLI::App& app, Command& command) -> std::function<void()> {
             auto state = std::make_shared<std::string>();
             app.add_option("PORT", command.port, "0, or 11 to 14")->required()->check(WHOLE_NUMBER);
             app.add_option("BIT", command.bit, "0-31 on port 0, 0-7 on ports 11-14")->required()->check(WHOLE_NUMBER);
             app.add_option("STATE", *state, "on or off (also 1/0, true/false)")->required();
             app.add_flag_callback(
                 "--no-wait", [&command] { command.wait = false; },
                 "do not wait for the controller to report it");
             // The ranges are checked here and not by CLI::Range because the valid ports are not
             // one interval and the highest bit depends on the port.
             return [state, &command] {
                 command.state = ParseOnOff(*state);
                 // Port 0 addresses the four 8-bit ports as one word, hence bits up to 31. By the
                 // numbering on the manual page, port 0 bit 17 is port 13 bit 1: 17 is 2 * 8 + 1,
                 // counted from port 11.
                 const bool wordPort = command.port == 0;
                 if (!wordPort && (command.port < 11 || command.port > 14)) {
                     throw UsageError("output port " + std::to_string(command.port) + " is not 0 or 11-14");
                 }
                 // The port is known to be valid by now, so two cases are enough. "out 11 8 on"
                 // ends in "output bit 8 of port 11 is not 0-7", while "out 0 8 on" passes.
                 const unsigned maxBit = wordPort ? 31 : 7;
                 if (command.bit > maxBit) {
                     throw UsageError("output bit " + std::to_string(command.bit) + " of port " +
                                      std::to_string(command.port) + " is not 0-" + std::to_string(maxBit));
                 }
             };
         }});

    forms.push_back({"dac", CommandKind::Dac,
                     {"trelkctl dac", "set the analog output", SESSION_SYNOPSIS + "dac VOLTS",
                      "Sets the DAC output voltage, -10 V to 10 V; the controller itself may accept only 0 V to "
                      "10 V and refuses other values.",
                      "trelkctl dac 2.5"},
                     [](CLI::App& app, Command& command) -> std::function<void()> {
                         app.add_option("VOLTS", command.volts, "output voltage [V]")->required()->check(NUMBER);
                         return [&command] {
                             // This comes before the range test because not-a-number would pass
                             // both comparisons below. The limits themselves are allowed: -10 and
                             // 10 pass, 10.01 does not.
                             RequireFloat(command.volts, "the voltage");
                             if (command.volts < -10.0 || command.volts > 10.0) {
                                 throw UsageError("DAC voltage " + NumberText(command.volts) +
                                                  " V is outside -10 V to 10 V");
                             }
                         };
                     }});

    forms.push_back(
        {"clear-position", CommandKind::ClearPosition,
         {"trelkctl clear-position", "make an axis's position zero", SESSION_SYNOPSIS + "clear-position AXIS",
          "Zeroes the position of a resting axis; refused while its motion is in progress. The controller "
          "does not acknowledge it: the status shows the result.",
          "trelkctl clear-position Z status"},
         [](CLI::App& app, Command& command) -> std::function<void()> {
             auto axis = std::make_shared<std::string>();
             app.add_option("AXIS", *axis, "axis letter X Y Z A B C D E, or its number 0-7")->required();
             return [axis, &command] { command.axis = ParseAxis(*axis); };
         }});

    forms.push_back(
        {"clear-encoder", CommandKind::ClearEncoder,
         {"trelkctl clear-encoder", "make an encoder count zero", SESSION_SYNOPSIS + "clear-encoder CHANNEL",
          "Zeroes the count of encoder channel 0-15. The controller does not acknowledge it: the status shows "
          "the result.",
          "trelkctl clear-encoder 3 status"},
         [](CLI::App& app, Command& command) -> std::function<void()> {
             // The range follows ENCODER_CHANNELS, but the "0-15" in this text and on the page is
             // written out and has to be changed along with the constant.
             app.add_option("CHANNEL", command.channel, "encoder channel 0-15")
                 ->required()
                 ->check(WHOLE_NUMBER)
                 ->check(CLI::Range(0, ENCODER_CHANNELS - 1));
             return [] {};
         }});
    // The page and the arguments of trace come from trace_command.h. The synopsis is passed in
    // because SESSION_SYNOPSIS is local to this file, and DeclareTrace has to keep the signature
    // of CommandForm::declare.
    forms.push_back({"trace", CommandKind::Trace, TracePage(SESSION_SYNOPSIS), DeclareTrace});
    return forms;
}

// Built on the first call and never changed afterwards, so pointers into the vector stay valid.
// Building late also means that the page texts above are already constructed when a call comes
// from main or later. BuildForms must not call this function, directly or through CommandList:
// re-entering the initialisation of a static is undefined.
const std::vector<CommandForm>& Forms() {
    static const std::vector<CommandForm> forms = BuildForms();
    return forms;
}

// Returns null for an unknown name, and also for "help", which has no form; callers have to deal
// with both. The pointer refers into the static table, so nobody frees it.
const CommandForm* FindForm(const std::string& name) {
    for (const CommandForm& form : Forms()) {
        if (name == form.name) return &form;
    }
    return nullptr;
}

// "help" is added by hand because it is not in the table. SplitCommands relies on this test to see
// where a command starts.
bool IsCommandName(const std::string& word) { return word == "help" || FindForm(word) != nullptr; }

// "; did you mean 'status'?" for a slip of a command name, else "".
std::string CommandSuggestion(const std::string& word) {
    // Starts with "help" for the same reason: the table alone would never suggest it.
    std::vector<std::string> names{"help"};
    for (const CommandForm& form : Forms()) names.push_back(form.name);
    const std::string nearest = NearestName(word, names);
    return nearest.empty() ? "" : "; did you mean '" + nearest + "'?";
}

// One wording for both places that meet an unknown name: a command to run and the argument of
// help.
std::string NotACommand(const std::string& word) {
    return "'" + word + "' is not a command" + CommandSuggestion(word) + " (see trelkctl --help)";
}

std::string CommandList() {
    std::string list;
    for (const CommandForm& form : Forms()) {
        std::string name = form.name;
        // Pads the name to a column of 16: "move" gets 12 spaces and "clear-position" gets 2. A
        // name of 16 or more characters gets a single space; without that case the unsigned
        // subtraction would wrap round to a huge count.
        list += "  " + name + std::string(name.size() < 16 ? 16 - name.size() : 1, ' ') + form.page.summary + "\n";
    }
    return list;
}

// Put together on each call, with the command list taken from the table, so a new form shows up on
// the main page without an edit here.
ManPage ProgramPage() {
    return {"trelkctl",
            "drive a TRELK motion controller from the command line",
            "trelkctl [OPTIONS] COMMAND [ARGS...] [COMMAND [ARGS...]]...\n"
            "trelkctl [OPTIONS] --script FILE\n"
            "trelkctl help [COMMAND]\n"
            "trelkctl COMMAND --help",
            "One invocation is one session: trelkctl loads the machine configuration, finds the controller on "
            "the local networks and connects (which downloads the configuration and disarms), runs the "
            "commands in order, and disconnects. Between and during the commands it exchanges the status with "
            "the controller every cycle period. Library notifications are printed as they are posted, as "
            "\"[HH:MM:SS] text\".\n\n"
            "Every command and its arguments are checked before anything is sent. A command starts at each "
            "command name; its options follow it. The first command that fails ends the session with its "
            "result code. At the end, and on Ctrl-C, motion is cancelled, the drives are disarmed and the "
            "controller is disconnected.\n\n"
            "Without --config, trelkctl loads trelkConfig.xml from the current directory; without one there it "
            "stops and names the example machine's configuration it was shipped with (beside the program, or "
            "../share/TRELKMotionControlAPI/trelkConfig.xml beside its bin folder), which it never takes on its "
            "own.\n\n"
            "Commands:\n" +
                CommandList() + "\nSee trelkctl help COMMAND, or trelkctl COMMAND --help.",
            "trelkctl discover\n"
            "trelkctl --config machine.xml arm move X 10 --speed 600 home Z status disarm\n"
            "trelkctl check-config machine.xml\n"
            "trelkctl --config machine.xml status --json | python3 -m json.tool\n"
            "trelkctl --serial a1b2c3 --script session.txt\n"
            "  # session.txt: one command per line, # starts a comment\n"
            "  arm\n"
            "  move Y 25.5 --speed 1200\n"
            "  disarm"};
}

// Has to be called before the app parses or prints help. Every app in this file goes through it,
// so -h and --help behave alike for the program and for each command: they make parse throw
// CallForHelp, which the callers turn into a help text.
void ApplyPage(CLI::App& app, const ManPage& page) {
    app.formatter(std::make_shared<ManPageFormatter>(page));
    app.set_help_flag("-h,--help", "show this page and exit");
    // Options are spelt with dashes on every system: a path such as /home/me/machine.xml
    // is an argument, never an option (CLI11 takes "/x" as one on Windows by default).
    app.allow_windows_style_options(false);
}

// Chooses among three pages: that of help itself, that of the program for an empty name, and that
// of a command. The help words are tested first because FindForm does not know them and would lead
// to "is not a command". An unknown name throws UsageError.
std::string CommandHelp(const std::string& name) {
    if (name == "--help" || name == "-h" || name == "help") {
        CLI::App app{"", "trelkctl help"};
        ApplyPage(app, {"trelkctl help", "show the manual page of a command, or of trelkctl",
                        "trelkctl help [COMMAND]",
                        "Prints the manual page of the command named (its options, what it waits for, its exit "
                        "status), or without a name the page of trelkctl itself. trelkctl COMMAND --help prints the "
                        "same page. help runs alone and sends nothing.",
                        "trelkctl help\ntrelkctl help move"});
        return app.help();
    }
    if (name.empty()) {
        CLI::App app{"", "trelkctl"};
        ApplyPage(app, ProgramPage());
        return app.help();
    }
    const CommandForm* form = FindForm(name);
    if (!form) throw UsageError(NotACommand(name));
    CLI::App app{"", form->name};
    ApplyPage(app, form->page);
    // The scratch command only gives the options something to bind to, so that they appear on the
    // page. Nothing is parsed, hence the returned check is dropped.
    Command scratch;
    form->declare(app, scratch);
    return app.help();
}

// Single spaces between the words, none at the ends. ParseCommand puts the result in front of its
// error messages, so the user sees which command was meant.
std::string Join(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

}  // namespace

// The reverse of ParseAxis for 0-7. Any other number, negative ones included, gives '?' and does
// not read outside the letters.
char AxisLetter(int axis) { return axis >= 0 && axis < AXIS_COUNT ? AXIS_LETTERS[axis] : '?'; }

// Makes the parser above, which is local to this file, available to other code with the same
// spellings and the same UsageError.
int AxisFromText(const std::string& text) { return ParseAxis(text); }

// Cuts the words before each command name: arm move X 10 disarm becomes [arm] [move X 10]
// [disarm]. It knows nothing about the arguments, so a word spelt exactly like a command name
// starts a new command even where an argument was meant. Words that fit nowhere stay in the group
// before them, and ParseCommand reports them. Script lines do not pass through here.
std::vector<std::vector<std::string>> SplitCommands(const std::vector<std::string>& words) {
    std::vector<std::vector<std::string>> commands;
    for (const std::string& word : words) {
        // "help move": the name after help is help's argument, not a command.
        const bool helpArgument = !commands.empty() && commands.back().size() == 1 && commands.back()[0] == "help";
        // The last condition opens a group for a first word that is not a command. It keeps back()
        // below from being called on an empty vector and leaves the error to ParseCommand, which
        // can suggest a name.
        if ((IsCommandName(word) && !helpArgument) || commands.empty()) commands.emplace_back();
        commands.back().push_back(word);
    }
    return commands;
}

// Without a '#', find returns npos and substr keeps the whole line. The '#' cuts wherever it
// stands, even inside a word: "move X#1" gives "move" and "X". There is no quoting, so an argument
// in a script cannot hold a space or a '#'. A carriage return at the end counts as white space and
// disappears. A blank or comment line gives an empty list.
std::vector<std::string> ScriptLineWords(const std::string& line) {
    std::istringstream in(line.substr(0, line.find('#')));
    std::vector<std::string> words;
    std::string word;
    while (in >> word) words.push_back(word);
    return words;
}

// There are three outcomes: a Command that has passed its checks; no value and a filled helpText
// when help was asked for; or a UsageError. Empty words give no value and leave helpText alone.
std::optional<Command> ParseCommand(const std::vector<std::string>& words, std::string& helpText) {
    if (words.empty()) return std::nullopt;
    if (words.front() == "help") {
        // An empty name asks CommandHelp for the page of the program. More than one name is
        // refused, not silently shortened.
        if (words.size() > 2) throw UsageError("help takes one command name");
        helpText = CommandHelp(words.size() == 2 ? words[1] : "");
        return std::nullopt;
    }
    const CommandForm* form = FindForm(words.front());
    if (!form) throw UsageError(NotACommand(words.front()));

    // The app and the closing check hold references into this object. It must stay where it is
    // until finish() has run, and only then is it handed to the caller.
    Command command;
    command.kind = form->kind;
    command.text = Join(words);
    CLI::App app{"", form->name};
    ApplyPage(app, form->page);
    const std::function<void()> finish = form->declare(app, command);
    // CLI11 takes the arguments last-first.
    std::vector<std::string> arguments(words.rbegin(), words.rend() - 1);
    // CallForHelp and ExtrasError both derive from ParseError, so their handlers have to stand
    // before the general one, or a request for help would be reported as an error.
    try {
        app.parse(arguments);
    } catch (const CLI::CallForHelp&) {
        // Printed from the app that has just declared this command's options, so "move --help" and
        // "help move" show the same page.
        helpText = app.help();
        return std::nullopt;
    } catch (const CLI::ExtrasError&) {
        const std::vector<std::string> extras = app.remaining();
        const std::string first = extras.empty() ? "" : extras.front();
        // A misspelt command name ends up here: SplitCommands does not recognise it, so in "arm
        // stauts" the second word is left over as an argument of arm. That is why a leftover
        // without a dash gets a suggestion, while an unknown option is only quoted.
        const bool word = !first.empty() && first.front() != '-';
        throw UsageError(command.text + ": unexpected '" + first + "'" +
                         (word ? " ('" + first + "' is not a command name" + CommandSuggestion(first) + ")" : ""));
    } catch (const CLI::ParseError& error) {
        throw UsageError(command.text + ": " + error.what());
    }
    // Only reached when the parse succeeded, so required arguments are filled in. The checks do
    // not know which command line they belong to; the rethrow adds its text in front.
    try {
        finish();
    } catch (const UsageError& error) {
        throw UsageError(command.text + ": " + error.what());
    }
    return command;
}

namespace {

// The two lists grow together: lineNumbers[i] is the line on which lines[i] stands.
// ParseInvocation needs that to name the place of an error, since skipped lines make the index and
// the line number differ. The path "-" reads standard input.
void ReadScript(const std::string& path, std::vector<int>& lineNumbers, std::vector<std::vector<std::string>>& lines) {
    std::ifstream file;
    std::istream* in = &std::cin;
    if (path != "-") {
        file.open(path);
        if (!file) throw UsageError("cannot read the script '" + path + "'");
        in = &file;
    }
    std::string line;
    int number = 0;
    while (std::getline(*in, line)) {
        // Counted before the test for empty lines, so that comments and blank lines count too and
        // the number agrees with what an editor shows, starting at 1.
        ++number;
        std::vector<std::string> words = ScriptLineWords(line);
        if (words.empty()) continue;
        lineNumbers.push_back(number);
        lines.push_back(std::move(words));
    }
}

}  // namespace

// Works in stages: parse the session options, return early for help or the version, check the
// serial number, collect the groups of words, parse each group, then check the list as a whole. A
// caller must look at helpText and showVersion before the commands, because the early returns
// leave the list empty or incomplete.
Invocation ParseInvocation(int argc, const char* const* argv) {
    Invocation invocation;
    SessionOptions& session = invocation.session;
    std::string scriptPath;

    CLI::App app{"", "trelkctl"};
    ApplyPage(app, ProgramPage());
    // Makes CLI11 stop at the first word it does not know and leave the rest in remaining().
    // Without it the options of the commands, such as --speed after move, would be rejected here
    // as unknown. It also means that session options have to stand before the first command.
    app.prefix_command();
    app.add_option("-c,--config", session.configPath,
                   "machine configuration file, default trelkConfig.xml in the current directory")
        ->type_name("FILE");
    app.add_option("--serial", session.serialFilter,
                   "connect only to the controller with this hexadecimal serial number")
        ->type_name("HEX");
    app.add_option("--controller", session.controllers,
                   "connect to the controller at this address instead of searching every local network by "
                   "broadcast: IPv4 addresses (a controller's, or a directed broadcast such as 10.3.255.255) or "
                   "host names, comma-separated, tried in their order; reaches a controller behind a router")
        ->type_name("ADDRESS[,ADDRESS...]");
    app.add_flag("--take-over", session.takeOver,
                 "connect even to a controller that another program of this computer holds (that program's "
                 "session ends; the controller is disarmed and gets this configuration)");
    app.add_option("--cycle", session.cyclePeriodMs, "status exchange period [ms], 1-1000, default 10")
        ->type_name("MS")
        ->check(WHOLE_NUMBER)
        ->check(CLI::Range(1, 1000));
    app.add_option("--link-timeout", session.linkTimeoutMs,
                   "drop the link after this long without a status reply [ms], 10-65535, default 2000")
        ->type_name("MS")
        ->check(WHOLE_NUMBER)
        ->check(CLI::Range(10, 65535));
    app.add_option("--connect-timeout", session.connectTimeoutSeconds,
                   "keep searching for the controller this long [s], default 5")
        ->type_name("SECONDS")
        ->check(NUMBER)
        ->check(CLI::Range(0.0, 3600.0));
    app.add_option("--script", scriptPath, "read the commands from FILE, one per line (- for standard input)")
        ->type_name("FILE");
    // Kept in a local because the commands do not exist yet; it is applied to each one after it
    // has been parsed. It stands before the commands and covers them all, while a --no-wait after
    // a command belongs to that command.
    bool noWait = false;
    app.add_flag("--no-wait", noWait, "moves and homing do not wait for completion");
    app.add_flag("--version", invocation.showVersion, "show the versions of trelkctl and the library and exit");

    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        invocation.helpText = app.help();
        return invocation;
    } catch (const CLI::ParseError& error) {
        throw UsageError(error.what());
    }
    // Returns before the serial number and the commands are looked at, so --version answers even
    // when what follows it is wrong.
    if (invocation.showVersion) return invocation;
    // An empty filter means that none was given. Otherwise only hexadecimal digits count, at most
    // 8 of them, which is 32 bits: "a1b2c3" passes, while "0xa1b2" fails on its 'x'.
    if (!session.serialFilter.empty()) {
        const bool hex = std::all_of(session.serialFilter.begin(), session.serialFilter.end(),
                                     [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; });
        if (!hex || session.serialFilter.size() > 8) {
            throw UsageError("--serial '" + session.serialFilter + "' is not a hexadecimal serial number");
        }
    }

    const std::vector<std::string> words = app.remaining();
    if (!scriptPath.empty() && !words.empty()) {
        throw UsageError("give the commands either on the command line or with --script, not both");
    }

    std::vector<std::vector<std::string>> groups;
    // Stays empty when the commands come from the command line; the error handler below uses that
    // to tell the two sources apart.
    std::vector<int> lineNumbers;
    if (!scriptPath.empty()) {
        ReadScript(scriptPath, lineNumbers, groups);
    } else {
        groups = SplitCommands(words);
    }
    for (std::size_t i = 0; i < groups.size(); ++i) {
        try {
            std::optional<Command> command = ParseCommand(groups[i], invocation.helpText);
            // The first request for help wins: later groups are not parsed, so their mistakes go
            // unreported. Commands before it are already in the list, as in "arm move --help",
            // where arm is.
            if (!invocation.helpText.empty()) return invocation;
            if (command) {
                // The session-wide flag reaches only move and home. It can switch waiting off but
                // never on, and the other commands keep the setting they were parsed with.
                const bool waits = command->kind == CommandKind::Move || command->kind == CommandKind::Home;
                if (noWait && waits) command->wait = false;
                invocation.commands.push_back(std::move(*command));
            }
        } catch (const UsageError& error) {
            // For the command line the error goes on unchanged. For a script the source and line
            // are put in front, so a bad move on the second line of session.txt starts with
            // "session.txt:2: move".
            if (lineNumbers.empty()) throw;
            const std::string source = scriptPath == "-" ? "standard input" : scriptPath;
            throw UsageError(source + ":" + std::to_string(lineNumbers[i]) + ": " + error.what());
        }
    }
    // Catches an empty command line as well as a script that holds nothing but blank lines and
    // comments.
    if (invocation.commands.empty()) {
        throw UsageError("no command given; see trelkctl --help");
    }
    // Done last because it needs the complete list: "arm discover" is as wrong as "discover arm",
    // and two discover commands are refused too.
    for (const Command& command : invocation.commands) {
        const bool alone = command.kind == CommandKind::Discover || command.kind == CommandKind::CheckConfig;
        if (alone && invocation.commands.size() > 1) {
            const std::string name = command.kind == CommandKind::Discover ? "discover" : "check-config";
            throw UsageError(name + " opens no session: give it alone, without other commands");
        }
    }
    return invocation;
}

}  // namespace trelkctl
