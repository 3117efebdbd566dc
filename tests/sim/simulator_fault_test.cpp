// Fault rehearsal: a pulled cable, a power cycle, faults planned after a session
// opens, several controllers on one network, and their console commands.
#include <gtest/gtest.h>

#include <map>
#include <thread>

#include "sim/console_commands.h"
#include "sim/controller_group.h"
#include "sim/fault_console.h"
#include "sim/group_console.h"
#include "sim/protocol.h"
#include "sim/simulator.h"
#include "sim/wire.h"
#include "tests/sim/sim_client.h"
#include "tests/support/private_network.h"

namespace trelk::sim::test {
namespace {

namespace p = protocol;
using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

// Must not be zero, since a session id of 0 in the status means that no session is open.
constexpr std::uint32_t SESSION = 0x5E55;

// Sends status requests until one is answered; the reply, or nothing after the timeout.
std::optional<Reply> StatusOnceAnswered(const Client& client, milliseconds timeout = milliseconds(3000)) {
    // Requests sent while the simulator is silent are lost, so one send would not do: a new one
    // goes out after each 20 ms without an answer. More than one may be answered in the end, so
    // later status replies can still be waiting in the socket when this returns.
    const auto deadline = Clock::now() + timeout;
    while (Clock::now() < deadline) {
        client.Send(StatusRequest(0));
        if (auto reply = client.Receive(milliseconds(20))) return reply;
    }
    return std::nullopt;
}

// The condition is tested before the deadline, so it runs at least once even with a zero timeout.
// The 2 ms pause is short enough to notice a state that lasts only 200 ms, as the planned faults
// below do.
template <class Condition>
bool Eventually(Condition condition, milliseconds timeout = milliseconds(3000)) {
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
    return true;
}

// Discovery has a magic number of its own, so this datagram cannot come from Command, which stores
// the one for commands.
Bytes DiscoveryRequest() {
    Bytes request(12, 0);
    wire::StoreU32(request, 0, p::DISCOVERY_MAGIC);
    wire::StoreU32(request, 4, p::code::DISCOVERY);
    return request;
}

// Each test starts with an open session, an 80-byte record of 0x11 held for axis 2, and armed
// drives, so that a fault has something to keep or to lose.
class SimulatorFaults : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Start());
        // Sent without waiting: the first datagram back has to be the acknowledgement of the axis
        // configuration, as the check of its code below demands. The session comes first because
        // the arm request names it.
        client.Send(SessionOpen(SESSION, 10));
        Bytes record(80, 0x11);
        auto ack = client.Exchange(AxisConfigRequest(2, record));
        ASSERT_TRUE(ack);
        ASSERT_EQ(ReplyCode(*ack), p::code::AXIS_CONFIG | p::ACK_FLAG);
        ASSERT_TRUE(client.Exchange(ArmRequest(true, SESSION)));
        // The exchange above only proves that some answer came, which could be a refusal; this
        // shows that the arm was accepted.
        ASSERT_TRUE(sim.Armed());
    }

    Simulator sim;
    Client client;
};

TEST_F(SimulatorFaults, PulledCableSilencesBothWaysThenTheSessionGoesOn) {
    // An answer already on its way when the cable comes out is lost too.
    sim.SetLatency(milliseconds(100));
    client.Send(StatusRequest(0));
    // Waits until the request has arrived, so that its answer is being held back by the 100 ms
    // latency when the cable is pulled. Without this wait the request itself might be the one
    // lost.
    ASSERT_TRUE(sim.WaitForCode(p::code::STATUS, 1, milliseconds(2000)));
    sim.PullCable(milliseconds(400));
    EXPECT_TRUE(sim.Faults().Silent());
    EXPECT_GT(sim.Faults().cableBackIn.count(), 0);
    client.Send(StatusRequest(0));
    client.SendTo("127.0.0.255", p::DISCOVERY_PORT, DiscoveryRequest());
    // The 200 ms wait outlasts the 100 ms latency but ends before the 400 ms pull does, so an
    // answer that slipped through would be seen here.
    EXPECT_FALSE(client.Receive(milliseconds(200))) << "an answer crossed a pulled cable";
    // The one counted is the request from before the pull.
    EXPECT_EQ(sim.ReceivedWithCode(p::code::STATUS).size(), 1u) << "a datagram reached the controller";
    EXPECT_TRUE(sim.ReceivedWithCode(p::code::DISCOVERY).empty());

    // Back in: the controller kept its session, its configuration and its arm state.
    sim.SetLatency(milliseconds(0));
    const std::optional<Reply> reply = StatusOnceAnswered(client);
    ASSERT_TRUE(reply) << "no answer after the cable came back";
    EXPECT_FALSE(sim.Faults().Silent());
    EXPECT_EQ(wire::LoadU32(reply->bytes, p::status_reply::SESSION_ID), SESSION);
    EXPECT_EQ(wire::LoadU16(reply->bytes, p::status_reply::ARMED), 1);
    EXPECT_EQ(sim.AxisConfigRecord(2), Bytes(80, 0x11));
}

TEST_F(SimulatorFaults, CablePutBackEarlyAnswersAtOnce) {
    // A minute is far longer than the test runs, so only the explicit zero below can bring the
    // cable back.
    sim.PullCable(milliseconds(60000));
    client.Send(StatusRequest(0));
    EXPECT_FALSE(client.Receive(milliseconds(50)));
    sim.PullCable(milliseconds(0));
    EXPECT_FALSE(sim.Faults().Silent());
    EXPECT_TRUE(client.Exchange(StatusRequest(0)));
}

TEST_F(SimulatorFaults, PowerCycleForgetsWhatTheControllerHoldsButNotTheMachinesSwitches) {
    // One value of each kind is set: position, encoder count and DAC voltage belong to the
    // controller and must vanish, while the limit switch and the input belong to the machine and
    // must stay.
    sim.SetPosition(0, 1234);
    sim.SetEncoderCount(3, 99);
    sim.SetLimitSwitch(1, true, true);  // Y low, wired to the machine
    sim.SetDigitalInput(5, true);
    ASSERT_TRUE(client.Exchange(DacRequest(2.5f)));

    sim.PowerCycle(milliseconds(300));
    EXPECT_TRUE(sim.Faults().Silent());
    EXPECT_GT(sim.Faults().powerBackIn.count(), 0);
    // The state is cleared as soon as the power goes, so it can be checked directly while the
    // controller is still off and answers nothing.
    EXPECT_EQ(sim.SessionId(), 0u);
    EXPECT_FALSE(sim.Armed());
    EXPECT_TRUE(sim.AxisConfigRecord(2).empty());
    EXPECT_EQ(sim.Position(0), 0);
    EXPECT_EQ(sim.DacVolts(), 0.0f);
    const Bytes image = sim.StatusImage();
    EXPECT_EQ(wire::LoadI32(image, p::status_reply::ENCODER_COUNT + 3 * 4), 0);
    // The mask keeps the limit switch bits only; Y is axis 1 and its low switch bit 1, so the
    // value is 2.
    EXPECT_EQ(wire::LoadU32(image, p::status_reply::FAULT_FLAGS) & 0xFFFF, 1u << 1) << "the limit switch is still on";
    EXPECT_EQ(wire::LoadU32(image, p::status_reply::INPUTS_LOW), 1u << 5);

    // Off: nothing is answered, not even discovery.
    client.SendTo("127.0.0.255", p::DISCOVERY_PORT, DiscoveryRequest());
    EXPECT_FALSE(client.Receive(milliseconds(100)));

    // Back on: it answers, for no session, until a host opens one again.
    const std::optional<Reply> reply = StatusOnceAnswered(client);
    ASSERT_TRUE(reply) << "no answer after the power came back";
    EXPECT_EQ(wire::LoadU32(reply->bytes, p::status_reply::SESSION_ID), 0u);
    EXPECT_EQ(wire::LoadU16(reply->bytes, p::status_reply::ARMED), 0);
    // A status request sent just before the power came back may be answered after the
    // one that was taken: such a late status reply is not the arm's answer.
    client.Send(ArmRequest(true, SESSION));
    std::optional<Reply> refusal = client.Receive();
    while (refusal && ReplyCode(*refusal) == p::status_reply::REPLY_CODE) refusal = client.Receive();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(ReplyCode(*refusal), p::code::ARM | p::REFUSED_FLAGS) << "the old session came back to life";
}

TEST(SimulatorFaultPlans, StartWhenTheirTimeAfterTheNextSessionHasComeAndEndByThemselves) {
    struct Case {
        const char* name;
        FaultKind kind;
    };
    for (const Case& c : {Case{"cable pull", FaultKind::CablePull}, Case{"power cycle", FaultKind::PowerCycle}}) {
        SCOPED_TRACE(c.name);
        Simulator sim;
        ASSERT_TRUE(sim.Start());
        Client client;
        // The plan means 100 ms after the session opens, for 200 ms.
        sim.PlanFault({c.kind, milliseconds(100), milliseconds(200)});
        // Without a session the plan waits.
        EXPECT_EQ(sim.Faults().planned, 1u);
        // Status requests are answered without a session, and they do not set the plan's clock
        // going.
        ASSERT_TRUE(client.Exchange(StatusRequest(0)));
        EXPECT_EQ(sim.Faults().planned, 1u);

        client.Send(SessionOpen(SESSION, 10));
        ASSERT_TRUE(Eventually([&] { return sim.Faults().Silent(); })) << "the planned fault never started";
        // A plan stops counting as planned once its fault starts, not when it ends.
        EXPECT_EQ(sim.Faults().planned, 0u);
        // This is where the two kinds differ: a pulled cable leaves the session in place, a power
        // cycle drops it to 0.
        EXPECT_EQ(sim.SessionId(), c.kind == FaultKind::PowerCycle ? 0u : SESSION);
        ASSERT_TRUE(Eventually([&] { return !sim.Faults().Silent(); })) << "the planned fault never ended";
        EXPECT_TRUE(StatusOnceAnswered(client));
    }
}

TEST(SimulatorFaultConsole, CommandsStartTheFaultOrNameTheirUsage) {
    struct Case {
        const char* line;
        bool ok;
        bool cableOut;
        bool powerOff;
    };
    // A power cycle may leave out its duration, a cable pull may not. Durations are plain whole
    // numbers, so a sign or an exponent is refused, and so is 86400001, one millisecond more than
    // a day.
    const Case cases[] = {
        {"cable-pull 5000", true, true, false},  {"cable-pull 0", true, false, false},
        {"CABLE-PULL 100", true, true, false},   {"power-cycle", true, false, true},
        {"power-cycle 250", true, false, true},  {"cable-pull", false, false, false},
        {"cable-pull -5", false, false, false},  {"cable-pull 1e3", false, false, false},
        {"cable-pull 86400001", false, false, false}, {"power-cycle 1 2", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A new simulator for each line keeps a fault started by one case from showing in the
        // next.
        Simulator sim;  // not serving: the console acts on the controller's state alone
        const ConsoleReply reply = RunConsoleCommand(sim, c.line);
        EXPECT_EQ(reply.ok, c.ok) << reply.text;
        EXPECT_FALSE(reply.text.empty());
        // The time left is above zero only while the fault lasts, so a refused line and
        // "cable-pull 0" both have to leave it at zero.
        EXPECT_EQ(sim.Faults().cableBackIn.count() > 0, c.cableOut);
        EXPECT_EQ(sim.Faults().powerBackIn.count() > 0, c.powerOff);
        const std::string state = DescribeState(sim);
        EXPECT_EQ(state.find("cable: pulled") != std::string::npos, c.cableOut) << state;
        EXPECT_EQ(state.find("power: off") != std::string::npos, c.powerOff) << state;
    }
}

TEST(SimulatorFaultConsole, PlansAreReadAsAfterColonDuration) {
    const std::optional<FaultPlan> plan = ParseFaultPlan(FaultKind::PowerCycle, "3000:2500");
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->kind, FaultKind::PowerCycle);
    EXPECT_EQ(plan->after, milliseconds(3000));
    EXPECT_EQ(plan->duration, milliseconds(2500));
    // Both numbers are required, with exactly one colon between them; a missing part, a sign, a
    // letter or a third number gives no plan.
    for (const char* wrong : {"3000", ":5", "5:", "-1:5", "5:x", "1:2:3", ""}) {
        EXPECT_FALSE(ParseFaultPlan(FaultKind::CablePull, wrong)) << wrong;
    }
}

// The first controller keeps the default address, 127.0.0.1. The serials differ so that a test can
// tell which one answered.
std::vector<Options> TwoControllers() {
    Options first, second;
    first.identity.serial = 0x00111111;
    second.address = "127.0.0.2";
    second.identity.serial = 0x00222222;
    return {first, second};
}

TEST(ControllerGroupDiscovery, EveryControllerOfTheNetworkAnswersFromItsOwnAddress) {
    if (const char* why = trelk::test::SecondLoopbackSourceUnavailable()) GTEST_SKIP() << why;
    ControllerGroup group(TwoControllers());
    ASSERT_TRUE(group.Start());
    Client client;
    client.SendTo("127.0.0.255", p::DISCOVERY_PORT, DiscoveryRequest());
    // The answers may come in either order, so they are filed by source address. If one controller
    // answered twice, the other's entry would read as 0 and fail the checks below.
    std::map<std::uint32_t, std::uint32_t> serialByAddress;
    for (int i = 0; i < 2; ++i) {
        const std::optional<Reply> reply = client.Receive();
        ASSERT_TRUE(reply) << "only " << i << " controllers answered";
        // The address written inside the reply has to match the one the datagram really came from.
        EXPECT_EQ(wire::LoadNetworkAddress(reply->bytes, 8), reply->sourceAddress);
        serialByAddress[reply->sourceAddress] = wire::LoadU32(reply->bytes, 16);
    }
    EXPECT_EQ(serialByAddress[Address("127.0.0.1")], 0x00111111u);
    EXPECT_EQ(serialByAddress[Address("127.0.0.2")], 0x00222222u);
    EXPECT_EQ(group[0].ReceivedWithCode(p::code::DISCOVERY).size(), 1u);
    EXPECT_EQ(group[1].ReceivedWithCode(p::code::DISCOVERY).size(), 1u);

    // One pulled cable silences that controller alone.
    group[1].PullCable(milliseconds(60000));
    client.SendTo("127.0.0.255", p::DISCOVERY_PORT, DiscoveryRequest());
    const std::optional<Reply> reply = client.Receive();
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->sourceAddress, Address("127.0.0.1"));
    // The first answer was the unplugged controller's neighbour; this short wait shows that no
    // second one follows.
    EXPECT_FALSE(client.Receive(milliseconds(100)));
}

TEST(ControllerGroupDiscovery, AnAddressTakenAlreadyLeavesNothingServed) {
    if (const char* why = trelk::test::SecondLoopbackSourceUnavailable()) GTEST_SKIP() << why;
    Simulator taken;  // 127.0.0.1
    ASSERT_TRUE(taken.Start());
    std::vector<Options> controllers = TwoControllers();
    std::swap(controllers[0], controllers[1]);  // 127.0.0.2 binds first, then 127.0.0.1 fails
    ControllerGroup group(controllers);
    EXPECT_FALSE(group.Start());
    Options again;
    again.address = "127.0.0.2";
    // The failed group is still alive here, so the address must have been given up by Start itself
    // and not by the group's destructor.
    Simulator second(again);
    EXPECT_TRUE(second.Start()) << "the group kept 127.0.0.2 after it failed";
}

TEST(GroupConsoleCommands, ActOnTheChosenControllerOrTheOneNamed) {
    ControllerGroup group(TwoControllers());  // not serving: the console acts on the state alone
    GroupConsole console(group);
    // The console counts from 1 while the group counts from 0, so controller 2 is group[1].
    // Serials are shown as eight hexadecimal digits.
    EXPECT_NE(console.Run("controller").text.find("controller 2: 127.0.0.2, serial 00222222"), std::string::npos);

    // With no choice made yet, commands go to the first controller.
    EXPECT_TRUE(console.Run("estop").ok);
    EXPECT_TRUE(group[0].EStop());
    EXPECT_FALSE(group[1].EStop());

    EXPECT_TRUE(console.Run("controller 2").ok);
    EXPECT_TRUE(console.Run("cable-pull 5000").ok);
    EXPECT_TRUE(group[1].Faults().Silent());
    EXPECT_FALSE(group[0].Faults().Silent());
    // Searching backwards from position 0 can only match at the start, so this tests that the text
    // begins with the controller's name.
    EXPECT_EQ(console.Run("status").text.rfind("controller 2: 127.0.0.2", 0), 0u);

    // A command given after the number acts on that controller once, and its answer carries the
    // number in brackets; controller 2 stays chosen, as the power cycle below shows.
    const ConsoleReply once = console.Run("controller 1 estop off");
    EXPECT_TRUE(once.ok);
    EXPECT_EQ(once.text, "[1] E-stop released");
    EXPECT_FALSE(group[0].EStop());
    console.Run("power-cycle 100");
    EXPECT_GT(group[1].Faults().powerBackIn.count(), 0) << "a one-off command changed the chosen controller";

    // The numbers just outside 1 to 2, a word in place of a number, and a valid number followed by
    // an unknown command.
    for (const char* wrong : {"controller 0", "controller 3", "controller two", "controller 1 bogus"})
        EXPECT_FALSE(console.Run(wrong).ok) << wrong;
    EXPECT_NE(console.Help().find("controller [<n> [<command>]]"), std::string::npos);
}

}  // namespace
}  // namespace trelk::sim::test
