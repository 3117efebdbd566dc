// trelk-sim: the simulated controller as a program, for developing without
// hardware. It serves one address (loopback unless told otherwise), takes
// console commands on standard input that make the machine do things, and runs
// until Ctrl-C (or hang-up, termination) or the end of its input.
#include <CLI/CLI.hpp>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/udp_socket.h"
#include "sim/console_commands.h"
#include "sim/controller_group.h"
#include "sim/datagram_text.h"
#include "sim/endpoints.h"
#include "sim/fault_console.h"
#include "sim/group_console.h"
#include "sim/protocol.h"
#include "sim/simulator.h"
#include "sim/wire.h"

namespace {

using namespace trelk;

// Lines from standard input, read on a thread of their own so that a quit event
// is seen while the user is still typing.
struct InputLines {
    // Guards the three members below: ReadInput fills them on its own thread and the main loop
    // swaps them out.
    std::mutex mutex;
    std::deque<std::string> lines;
    // Set at the real end of the input only. A NUL byte leaves it false, so the simulator then
    // runs on without commands.
    bool ended = false;
    // Printed once, because the main loop leaves an empty string behind when it takes the note.
    std::string endNote;
};

// Characters kept of one line. The 4096th still fits; the 4097th marks the line as too long, and
// the rest is read and thrown away, so endless input without a newline cannot fill the memory.
constexpr std::size_t LONGEST_LINE = 4096;
// Stands in the queue for a line that was too long; a NUL cannot be typed into a line.
const std::string TOO_LONG(1, '\0');

// Runs on a detached thread and owns a share of the queue, so the queue lives as long as either
// side needs it. Characters gather in a local string; the lock is taken only to hand over a
// finished line or the end.
void ReadInput(std::shared_ptr<InputLines> input) {
    std::string line;
    const char* note = "";
    bool tooLong = false;
    for (;;) {
        const int c = std::fgetc(stdin);
        // fgetc reports a read error as EOF too, so an error ends the commands in the same way.
        if (c == EOF) {
            note = "end of input";
            break;
        }
        if (c == 0) {
            // Binary input (such as /dev/zero) carries no commands: stop reading it.
            note = "standard input is not text; no longer reading commands (Ctrl-C stops the simulator)";
            // ended stays false here, so the main loop prints the note and keeps serving. A partly
            // read line is dropped.
            std::lock_guard lock(input->mutex);
            input->endNote = note;
            return;
        }
        if (c == '\n') {
            std::lock_guard lock(input->mutex);
            // The marker takes the place of the line, because running only its first 4096
            // characters could carry out a different command.
            input->lines.push_back(tooLong ? TOO_LONG : line);
            line.clear();
            tooLong = false;
            continue;
        }
        if (line.size() < LONGEST_LINE) {
            line += static_cast<char>(c);
        } else {
            tooLong = true;
        }
    }
    // Text after the last newline is queued under the same lock as ended, so a main loop that sees
    // ended has that text too.
    std::lock_guard lock(input->mutex);
    if (!line.empty()) input->lines.push_back(line);
    input->ended = true;
    input->endNote = note;
}

// Verbose lines made on the simulator's thread, printed by the main loop so
// that a slow terminal never holds the controller up.
struct VerboseLines {
    // Observers take it for each line they queue. The main loop holds it only to swap the contents
    // out.
    std::mutex mutex;
    std::deque<std::string> lines;
    // Lines dropped since the main loop last looked; its swap sets the count back to 0.
    std::size_t lost = 0;
};
// Bounds the memory used while output is stuck: the queue is emptied once per round of the main
// loop, and a round lasts as long as its printing does.
constexpr std::size_t VERBOSE_BACKLOG = 10000;

std::string DottedAddress(std::uint32_t networkOrder) {
    unsigned char octets[4];
    std::memcpy(octets, &networkOrder, 4);  // network order: the first octet first in memory
    char text[20];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", octets[0], octets[1], octets[2], octets[3]);
    return text;
}

// Takes one to eight digits with an optional 0x and leaves value untouched on failure. With a
// maximum of 0xFFFF, "0x0801" gives 2049 and "10801" is refused.
bool ParseHex(const std::string& text, std::uint32_t maximum, std::uint32_t& value) {
    std::string digits = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0 ? text.substr(2) : text;
    // Eight digits are at most 32 bits, so stoul below cannot overflow and throw. A bare "0x"
    // leaves nothing and is refused.
    if (digits.empty() || digits.size() > 8) return false;
    // stoul alone would skip leading blanks, take a sign and stop quietly at the first foreign
    // character, reading "08G1" as 8.
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    const unsigned long parsed = std::stoul(digits, nullptr, 16);
    if (parsed > maximum) return false;
    value = static_cast<std::uint32_t>(parsed);
    return true;
}

// Flushes after each line so that a reader on a pipe, where stdout is usually buffered in blocks,
// sees it at once.
void Print(const std::string& text, std::FILE* stream = stdout) {
    std::fputs(text.c_str(), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

// Ends the process without waiting for the input thread, which may sit in a
// read of standard input that never returns. No exit handlers are registered, so
// _Exit (which every C run-time has) does what quick_exit would.
// A command-line value that is not a number is named as such before any range is
// tested (a range check alone would print the text against the limits of a double).
bool IsNumberText(const std::string& text) {
    double value = 0.0;
    // from_chars takes no leading plus sign, so one is stepped over.
    const char* begin = text.data() + (!text.empty() && text.front() == '+' ? 1 : 0);
    const auto [end, error] = std::from_chars(begin, text.data() + text.size(), value);
    // The whole text must be used up: "12ms" stops at the m and fails, and "1e999" fails with a
    // range error.
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// CLI11 takes an empty result as acceptance and any other text as the error message. The empty
// last argument adds nothing to the help.
const CLI::Validator NUMBER(
    [](std::string& text) { return IsNumberText(text) ? std::string() : "'" + text + "' is not a number"; }, "");

const CLI::Validator NOT_NEGATIVE(
    [](std::string& text) {
        // IsNumberText has to come first: it refuses an empty text, on which front() would be
        // undefined. The sign is tested as a character, so "-0" is refused too.
        return IsNumberText(text) && text.front() != '-' ? std::string() : "'" + text + "' is not a number of 0 or more";
    },
    "");

// The exit status of a wrong command line, as the manual page gives it.
constexpr int EXIT_WRONG_OPTION = 2;

// _Exit need not flush the C streams and runs no destructors, hence the two flushes. Whatever
// needs an orderly end must be finished before the call.
[[noreturn]] void Exit(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"trelk-sim: a simulated TRELK motion controller on UDP.\n"
                 "Serves the controller's command port 62083 and discovery port 62095 of one address,\n"
                 "loopback unless --address names another one. Commands on standard input make the\n"
                 "machine do things (type help); it runs until Ctrl-C or the end of its input."};
    app.set_version_flag("--version", "trelk-sim " TRELK_SIM_VERSION);
    // Wide enough for the longest option and its value, so that help2man finds where
    // each description starts.
    app.get_formatter()->column_width(34);
    std::string address = "127.0.0.1";
    // Hexadecimal without a required prefix, so these stay text here and go through ParseHex once
    // the command line is parsed.
    std::string serial = "00A1B2C3", firmware = "0801", board = "0101", fpga = "4711";
    long long latencyMicroseconds = 0;
    double dropPercent = 0;
    std::uint64_t seed = 1;
    std::int32_t homeTravel = 2000;
    // Both watchdog defaults come from sim::Options, so the simulator's own values apply. The help
    // texts below repeat the numbers and have to be kept in step.
    long long watchdogMs = sim::Options{}.watchdogFloor.count();
    long long watchdogCapMs = sim::Options{}.watchdogCap.count();
    bool verbose = false, noInput = false, refuseBeyondSoftLimits = false;
    app.add_option("--address", address,
                   "IPv4 address to serve (default 127.0.0.1, this computer only; another address "
                   "answers everyone on that network)")
        ->type_name("ADDRESS");
    app.add_option("--serial", serial, "serial number, hexadecimal (default 00A1B2C3)")
        ->type_name("HEX");
    app.add_option("--firmware", firmware, "firmware version, hexadecimal: 0801 is 8.01 (default 0801)")
        ->type_name("HEX");
    app.add_option("--board", board, "board identifier, hexadecimal (default 0101)")
        ->type_name("HEX");
    app.add_option("--fpga", fpga, "FPGA version, hexadecimal (default 4711; 4710 with firmware 0800 or later "
                                   "is refused by the library)")
        ->type_name("HEX");
    app.add_option("--latency-us", latencyMicroseconds, "delay before each answer, in microseconds (default 0)")
        ->check(NOT_NEGATIVE)
        ->type_name("US");
    // The blank description keeps the limits out of the help line; the range check itself still
    // applies.
    app.add_option("--drop-percent", dropPercent, "lose this percentage of datagrams, received and sent (default 0)")
        ->type_name("PERCENT")
        ->check(NUMBER)
        ->check(CLI::Range(0, 100).description(""));
    app.add_option("--seed", seed, "seed of the datagram losses (default 1): the same seed loses the same datagrams");
    app.add_option("--home-travel", homeTravel,
                   "a homing finds its home switch after this many counts of travel (default 2000; 0: only "
                   "the home-switch console command)")
        ->check(NOT_NEGATIVE)
        ->type_name("COUNTS");
    app.add_option("--watchdog-ms", watchdogMs,
                   "the controller's own link timeout while armed: without a status request for 100 cycle "
                   "periods of the session, and at least this many milliseconds, it brakes every axis at half "
                   "that time and disarms at the full time (default 1000; 0: never)")
        ->type_name("MS")
        ->check(NUMBER)
        ->check(CLI::Range(0LL, 3600000LL).description(""));
    app.add_option("--watchdog-cap-ms", watchdogCapMs,
                   "the longest link timeout, whatever cycle period the session states (default 5000; not "
                   "below --watchdog-ms)")
        ->type_name("MS")
        ->check(NUMBER)
        ->check(CLI::Range(1LL, 3600000LL).description(""));
    app.add_flag("--refuse-beyond-soft-limits", refuseBeyondSoftLimits,
                 "refuse a move whose target lies beyond a soft limit (error 102) instead of running it up to "
                 "the limit and stopping there");
    app.add_flag("--verbose,-v", verbose,
                 "one line per command received and its answer (status requests only when their outputs change)");
    app.add_flag("--no-input", noInput, "take no commands from standard input; run until Ctrl-C");
    // For each of these four an empty string means that the option was not given.
    std::string secondAddress, secondSerial, cablePull, powerCycle;
    app.add_option("--second-address", secondAddress,
                   "also serve a second controller on this address (on loopback one of 127.0.0.2-254, which the "
                   "host's discovery on 127.0.0.255 reaches too)")
        ->type_name("ADDRESS");
    app.add_option("--second-serial", secondSerial,
                   "serial number of the second controller, hexadecimal (default: the first one's plus 1)")
        ->type_name("HEX");
    app.add_option("--cable-pull", cablePull,
                   "pull the cable of the (first) controller for MS milliseconds, AFTER milliseconds "
                   "after a host opens a session")
        ->type_name("AFTER:MS");
    app.add_option("--power-cycle", powerCycle,
                   "cut the power of the (first) controller for MS milliseconds, AFTER milliseconds "
                   "after a host opens a session")
        ->type_name("AFTER:MS");
    // CLI::Success derives from CLI::ParseError, so its handler has to come first, or --help and
    // --version would end as a wrong command line.
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& request) {  // --help, --version
        return app.exit(request);
    } catch (const CLI::ParseError& error) {
        Print(std::string("trelk-sim: ") + error.what() + " (see trelk-sim --help)", stderr);
        return EXIT_WRONG_OPTION;
    }

    sim::Options options;
    options.address = address;
    std::uint32_t value = 0;
    struct HexOption {
        const char* name;
        const std::string& text;
        std::uint32_t maximum;
    };
    // This loop only checks, so that a bad value is reported with its option's name; the texts are
    // parsed again below. An absent --second-serial is stood in for by the first serial, which has
    // already passed.
    for (const HexOption& option : {HexOption{"--serial", serial, 0xFFFFFFFF}, HexOption{"--firmware", firmware, 0xFFFF},
                                    HexOption{"--board", board, 0xFFFF}, HexOption{"--fpga", fpga, 0xFFFF},
                                    HexOption{"--second-serial", secondSerial.empty() ? serial : secondSerial,
                                              0xFFFFFFFF}}) {
        if (!ParseHex(option.text, option.maximum, value)) {
            Print(std::string("trelk-sim: ") + option.name + " '" + option.text + "' is not a hexadecimal number of at most " +
                      (option.maximum == 0xFFFF ? "4" : "8") + " digits",
                  stderr);
            return EXIT_WRONG_OPTION;
        }
    }
    // Cannot fail here, since the loop above tested the same texts against the same maximum. That
    // maximum also makes the cast lossless.
    auto hex16 = [](const std::string& text) {
        std::uint32_t parsed = 0;
        ParseHex(text, 0xFFFF, parsed);
        return static_cast<std::uint16_t>(parsed);
    };
    ParseHex(serial, 0xFFFFFFFF, options.identity.serial);
    options.identity.firmware = hex16(firmware);
    options.identity.board = hex16(board);
    options.identity.fpga = hex16(fpga);
    options.latency = std::chrono::microseconds(latencyMicroseconds);
    options.dropPercent = dropPercent;
    options.seed = seed;
    // Each range check sees one option alone, so the pair is compared here. With the defaults that
    // the help states, --watchdog-cap-ms 500 by itself is refused, because the floor stays at
    // 1000.
    if (watchdogMs > watchdogCapMs) {
        Print("trelk-sim: --watchdog-ms " + std::to_string(watchdogMs) + " is above --watchdog-cap-ms " +
                  std::to_string(watchdogCapMs),
              stderr);
        return EXIT_WRONG_OPTION;
    }
    options.watchdogFloor = std::chrono::milliseconds(watchdogMs);
    options.watchdogCap = std::chrono::milliseconds(watchdogCapMs);
    options.softLimitRefusal = refuseBeyondSoftLimits;
    options.recordLimit = 1000;  // the program reads no record; it only must not grow

    std::uint32_t served = 0;
    if (!platform::ParseIPv4(address.c_str(), served)) {
        Print("trelk-sim: --address '" + address + "' is not a dotted IPv4 address", stderr);
        return EXIT_WRONG_OPTION;
    }
    // Collected first and handed to the group later, so that a badly written plan ends the program
    // before any controller is set up.
    std::vector<sim::FaultPlan> plans;
    for (const auto& [name, text, kind] : {std::tuple{"--cable-pull", cablePull, sim::FaultKind::CablePull},
                                           std::tuple{"--power-cycle", powerCycle, sim::FaultKind::PowerCycle}}) {
        if (text.empty()) continue;
        const std::optional<sim::FaultPlan> plan = sim::ParseFaultPlan(kind, text);
        if (!plan) {
            Print(std::string("trelk-sim: ") + name + " '" + text + "' is not AFTER:MS in milliseconds", stderr);
            return EXIT_WRONG_OPTION;
        }
        plans.push_back(*plan);
    }

    std::vector<sim::Options> controllers{options};
    if (!secondAddress.empty()) {
        std::uint32_t secondServed = 0;
        if (!platform::ParseIPv4(secondAddress.c_str(), secondServed) || secondServed == served) {
            Print("trelk-sim: --second-address '" + secondAddress + "' is not a dotted IPv4 address other than " +
                      address,
                  stderr);
            return EXIT_WRONG_OPTION;
        }
        // Starts as a copy, so latency, losses, seed, watchdog and versions are the same for both;
        // only address and serial are replaced.
        sim::Options second = options;
        second.address = secondAddress;
        // The unsigned sum wraps: 00A1B2C3 gives 00A1B2C4, and FFFFFFFF gives 00000000.
        second.identity.serial = options.identity.serial + 1;
        if (!secondSerial.empty()) ParseHex(secondSerial, 0xFFFFFFFF, second.identity.serial);
        controllers.push_back(second);
    }
    // From here to Start() the controllers are only set up, so that the first datagram served
    // already meets the planned faults, observers and home switches.
    sim::ControllerGroup group(controllers);
    for (const sim::FaultPlan& plan : plans) group[0].PlanFault(plan);
    // Shared ownership: each observer keeps a reference of its own, so the buffer lasts as long as
    // an observer can still write to it.
    auto verboseLines = std::make_shared<VerboseLines>();
    for (std::size_t index = 0; verbose && index < group.Size(); ++index) {
        // One per controller, so that one's outputs cannot hide a change on the other. It starts
        // empty, which makes the first status request print whatever its outputs are.
        auto lastOutputs = std::make_shared<std::optional<std::uint32_t>>();
        // With two controllers each line says which one received the command.
        const std::string which = group.Size() > 1 ? "[" + std::to_string(index + 1) + "] " : "";
        group[index].SetObserver([verboseLines, lastOutputs, which](const sim::Datagram& datagram,
                                                                    const std::vector<std::uint8_t>* answer) {
            if (datagram.understood && datagram.localPort == sim::protocol::COMMAND_PORT &&
                datagram.code() == sim::protocol::code::STATUS) {
                const std::uint32_t outputs = sim::wire::LoadU32(datagram.bytes, sim::protocol::status_request::OUTPUTS);
                // An unchanged status request leaves before any text is built or the lock is
                // taken, which keeps frequent polling cheap.
                if (*lastOutputs == outputs) return;
                *lastOutputs = outputs;
            }
            char time[16];
            platform::FormatTimeOfDay(time, sizeof time);
            std::string line = which + std::string(time) + "  " + DottedAddress(datagram.sourceAddress) + ":" +
                               std::to_string(datagram.sourcePort) + "  " + sim::DescribeCommand(datagram) + "  -> " +
                               sim::DescribeAnswer(datagram, answer);
            std::lock_guard lock(verboseLines->mutex);
            // When the queue is full the newest lines are dropped and counted, so the observer
            // never waits for the terminal and the lines kept stay in order.
            if (verboseLines->lines.size() >= VERBOSE_BACKLOG) {
                ++verboseLines->lost;
                return;
            }
            verboseLines->lines.push_back(std::move(line));
        });
    }
    // With --home-travel 0 the body never runs, which leaves the home switches to the console
    // command.
    for (std::size_t index = 0; homeTravel > 0 && index < group.Size(); ++index)
        for (int axis = 0; axis < sim::protocol::AXES; ++axis) group[index].SetHomeSwitchAfterTravel(axis, homeTravel);

    if (!group.Start()) {
        const std::string addresses = address + (secondAddress.empty() ? "" : " and " + secondAddress);
        Print("trelk-sim: cannot serve " + addresses + ": " + (secondAddress.empty() ? "it" : "each") +
                  " must be an address of this computer, with its port 62083 free",
              stderr);
        return 1;
    }
    platform::AttachConsole();
    const platform::QuitEvent quitEvent = platform::ConsoleQuitEvent();

    char banner[300];
    // The firmware is printed as high byte, point, low byte: 0801 becomes 8.01. snprintf cuts the
    // text at 299 characters rather than overrun the buffer.
    std::snprintf(banner, sizeof banner,
                  "trelk-sim: serving %s (commands on port 62083, discovery on its .255 address, port 62095); "
                  "serial %08X, firmware %X.%02X, board %04X, FPGA %04X%s",
                  address.c_str(), options.identity.serial, options.identity.firmware >> 8,
                  options.identity.firmware & 0xFF, options.identity.board, options.identity.fpga,
                  noInput ? "" : "; type help for commands");
    Print(banner);
    sim::GroupConsole console(group);
    if (group.Size() > 1) {
        const std::uint32_t second = group.OptionsOf(1).identity.serial;
        std::snprintf(banner, sizeof banner,
                      "trelk-sim: also serving %s, serial %08X%s", secondAddress.c_str(), second,
                      noInput ? "" : "; 'controller 2' makes the console commands act on it");
        Print(banner);
        // Only the low 24 bits are compared: 00A1B2C3 and 01A1B2C3 both leave A1B2C3. The default
        // second serial, one higher, always differs in them.
        if ((second & 0xFFFFFF) == (options.identity.serial & 0xFFFFFF))
            Print("trelk-sim: note: both serial numbers end in the same six digits; the library's serial filter "
                  "compares those only (unless the filter is FFFFFF or more) and cannot tell them apart",
                  stderr);
    }
    for (const sim::FaultPlan& plan : plans)
        Print(std::string("trelk-sim: ") + (plan.kind == sim::FaultKind::CablePull ? "cable pull" : "power cycle") +
              " of " + std::to_string(plan.duration.count()) + " ms planned " + std::to_string(plan.after.count()) +
              " ms after a host opens a session");
    // Tests the first octet of the parsed address, since the whole of 127.x.x.x is loopback.
    if (DottedAddress(served).rfind("127.", 0) != 0)
        Print("trelk-sim: note: " + address + " is not loopback: every host on that network can reach this controller",
              stderr);

    auto input = std::make_shared<InputLines>();
    // Detached because a blocked read cannot be interrupted portably, and a join could hang at the
    // end. With --no-input nothing fills the queue, so the loop sees neither lines nor an end.
    if (!noInput) std::thread(ReadInput, input).detach();

    bool running = true;
    while (running) {
        // Without a quit event to wait on, the sleep keeps the loop from spinning.
        if (quitEvent != platform::NO_QUIT_EVENT) {
            if (platform::WaitQuitEvent(quitEvent, 20000)) {
                Print("trelk-sim: quit event");
                break;
            }
        } else {
            platform::SleepMilliseconds(20);
        }
        // Swapping empties the shared queue in one short step. The printing follows after the lock
        // is released, so the observers are not held up by it.
        std::deque<std::string> verbosePending;
        std::size_t lost = 0;
        {
            std::lock_guard lock(verboseLines->mutex);
            verbosePending.swap(verboseLines->lines);
            std::swap(lost, verboseLines->lost);
        }
        for (const std::string& line : verbosePending) Print(line);
        if (lost > 0) Print("trelk-sim: " + std::to_string(lost) + " verbose lines not shown (output too slow)");

        // Taken together under one lock, so that an end seen here comes with every line queued
        // before it.
        std::deque<std::string> lines;
        bool ended = false;
        std::string note;
        {
            std::lock_guard lock(input->mutex);
            lines.swap(input->lines);
            ended = input->ended;
            note.swap(input->endNote);
        }
        // Runs before ended is looked at, so commands piped in are carried out before the end of
        // the input stops the program.
        for (const std::string& line : lines) {
            if (line == TOO_LONG) {
                Print("trelk-sim: line too long, ignored", stderr);
                continue;
            }
            const sim::ConsoleReply reply = console.Run(line);
            if (!reply.text.empty()) Print(reply.text, reply.ok ? stdout : stderr);
            // Lines that follow a quit command in the same batch are not run.
            if (reply.quit) {
                running = false;
                break;
            }
        }
        // A note can come without ended, after a NUL byte; it is then printed and the loop goes
        // on.
        if (!note.empty()) Print("trelk-sim: " + note);
        if (ended) running = false;
    }
    // Has to be called here, because Exit runs no destructors that could stop the group.
    group.Stop();
    Print("trelk-sim: stopped");
    Exit(0);
}
