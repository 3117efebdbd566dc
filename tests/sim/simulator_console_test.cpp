// The trelk-sim console: what each typed line does to the simulated machine.
#include <gtest/gtest.h>

#include "sim/console_commands.h"
#include "sim/datagram_text.h"
#include "sim/protocol.h"
#include "sim/simulator.h"
#include "sim/wire.h"

namespace trelk::sim::test {
namespace {

namespace p = protocol;

std::uint32_t StatusFlags(const Simulator& sim) { return wire::LoadU32(sim.StatusImage(), 324); }
std::uint32_t FaultFlags(const Simulator& sim) { return wire::LoadU32(sim.StatusImage(), 328); }

TEST(SimulatorConsole, MachineEventsShowInTheStatus) {
    Simulator sim;  // not serving: the console acts on the controller's state alone
    struct Case {
        const char* line;
        std::size_t offset;  // status image word to look at
        std::uint32_t mask;
        std::uint32_t expected;
    };
    // The lines run in order on one simulator, so each "off" case undoes what an earlier case
    // switched on. Low limits take bit n of the fault word and high limits bit 8 + n: Z is axis 2,
    // so its high switch is bit 10. Inputs fill two words, so input 32 is bit 0 of the second one.
    // Following errors are four bytes per axis, which puts axis B (4) at 216 + 16 = 232.
    const Case cases[] = {
        {"limit Z high on", 328, 0xFFFF, 1u << (8 + 2)},
        {"limit z high off", 328, 0xFFFF, 0},
        {"LIMIT 7 low on", 328, 0xFFFF, 1u << 7},
        {"input 19 on", 292, ~0u, 1u << 19},
        {"input 32 on", 296, ~0u, 1u << 0},
        {"input 19 off", 292, ~0u, 0},
        {"estop", 324, 1u << 6, 1u << 6},
        {"estop off", 324, 1u << 6, 0},
        {"home-switch Y on", 336, 0xFF, 1u << 1},  // home flags low byte: the switches
        {"follow-error B -300", 216 + 4 * 4, ~0u, static_cast<std::uint32_t>(-300)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ConsoleReply reply = RunConsoleCommand(sim, c.line);
        EXPECT_TRUE(reply.ok) << reply.text;
        EXPECT_FALSE(reply.text.empty());
        EXPECT_EQ(wire::LoadU32(sim.StatusImage(), c.offset) & c.mask, c.expected);
    }
}

TEST(SimulatorConsole, DisarmAndEStopTakeTheDrivesOffWithTheirReasons) {
    Simulator sim;
    sim.SetArmed(true);
    // The first number becomes the status flags and the second the fault flags. Both are read as
    // hexadecimal, with or without the prefix: 20000 gives 0x20000.
    EXPECT_TRUE(RunConsoleCommand(sim, "disarm 0x200 20000").ok);
    EXPECT_FALSE(sim.Armed());
    EXPECT_EQ(StatusFlags(sim), 0x200u);
    EXPECT_EQ(FaultFlags(sim), 0x20000u);

    sim.SetArmed(true);
    EXPECT_EQ(StatusFlags(sim), 0u) << "an accepted arm clears the latched reasons";
    RunConsoleCommand(sim, "estop on");
    EXPECT_FALSE(sim.Armed());
    RunConsoleCommand(sim, "estop off");
    // Here the drives were armed when the E-stop came, so the bit outlives its release; in the
    // table of cases above, where nothing was armed, "estop off" cleared it.
    EXPECT_EQ(StatusFlags(sim), 1u << 6) << "the reason stays until the next arm";
}

TEST(SimulatorConsole, RejectsWhatItDoesNotUnderstandAndChangesNothing) {
    Simulator sim;
    // One snapshot of the whole image is compared after all the bad lines, so a line that is
    // refused but still changes part of the state fails the test too.
    const std::vector<std::uint8_t> before = sim.StatusImage();
    for (const char* line : {"limit Q low on", "limit X sideways on", "limit X low maybe", "input 64 on", "input -1 on",
                             "follow-error X 12abc", "disarm zz", "estop later", "fly", "input 3"}) {
        SCOPED_TRACE(line);
        const ConsoleReply reply = RunConsoleCommand(sim, line);
        EXPECT_FALSE(reply.ok);
        EXPECT_FALSE(reply.quit);
        EXPECT_FALSE(reply.text.empty());
    }
    EXPECT_EQ(sim.StatusImage(), before);
    // Empty lines and comments are accepted as doing nothing, not refused as unknown commands.
    EXPECT_TRUE(RunConsoleCommand(sim, "").ok);
    EXPECT_TRUE(RunConsoleCommand(sim, "  # a comment").ok);
    EXPECT_TRUE(RunConsoleCommand(sim, "quit").quit);
}

TEST(SimulatorConsole, VerboseLinesNameTheCommandAndItsAnswer) {
    Datagram move;
    move.localPort = p::COMMAND_PORT;
    move.bytes.assign(28, 0);
    wire::StoreU32(move.bytes, 0, p::PACKET_MAGIC);
    wire::StoreU32(move.bytes, 4, p::code::MOVE);
    // Type 2 reads as "relative" and axis 2 as Z. The datagram has acceleration (200) before speed
    // (10), while the text names the speed first.
    wire::StoreU16(move.bytes, 8, 2);
    wire::StoreU16(move.bytes, 10, 2);
    wire::StoreF32(move.bytes, 12, -1.5f);
    wire::StoreF32(move.bytes, 16, 200.0f);
    wire::StoreF32(move.bytes, 20, 10.0f);
    wire::StoreI32(move.bytes, 24, 99);
    EXPECT_EQ(DescribeCommand(move), "move Z relative -1.5 at 10/s, 200/s^2, id 99");
    std::vector<std::uint8_t> refusal(12, 0);
    wire::StoreU32(refusal, 4, p::code::MOVE | p::REFUSED_FLAGS);
    wire::StoreU32(refusal, 8, 102);
    EXPECT_EQ(DescribeAnswer(move, &refusal), "refused: error 102 (soft limit)");
    // A null answer together with a datagram that was not understood is what gives "ignored".
    move.understood = false;
    EXPECT_EQ(DescribeAnswer(move, nullptr), "ignored");
}

}  // namespace
}  // namespace trelk::sim::test
