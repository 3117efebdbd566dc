// The simulator as a controller on the wire: discovery, acknowledgements and
// scripted answers, the status reply, the stored configuration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sim/error_codes.h"
#include "sim/protocol.h"
#include "sim/simulator.h"
#include "sim/wire.h"
#include "tests/sim/sim_client.h"
#include "tests/support/private_network.h"

namespace trelk::sim::test {
namespace {

namespace p = protocol;
using std::chrono::milliseconds;

// Fixture with a started simulator and one client, but no session and no configuration. Tests that
// need the drives on call OpenSessionAndArm or send the datagrams themselves.
class SimulatorTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.Start()); }

    // Opens a session and arms, as a host does before it moves anything.
    void OpenSessionAndArm(const Client& client, std::uint32_t sessionId = 0x1234) {
        // The session open is sent without waiting, since the next reply is expected to be the one
        // to the arm command. A failed ASSERT in here leaves only this helper; the calling test
        // carries on.
        client.Send(SessionOpen(sessionId, 10));
        auto ack = client.Exchange(ArmRequest(true, sessionId));
        ASSERT_TRUE(ack);
        ASSERT_EQ(ReplyCode(*ack), p::code::ARM | p::ACK_FLAG);
    }

    Simulator sim;
    Client client;
};

TEST(SimulatorDiscovery, AnswersTheBroadcastWithItsIdentityToTheSender) {
    Options options;
    // The four values come back at offsets 16, 12, 14 and 22 of the reply, in that order. They all
    // differ, so swapped fields would be noticed.
    options.identity = {0x7F1A2B3C, 0x07FF, 0x0203, 0x4710};
    Simulator sim(options);
    ASSERT_TRUE(sim.Start());
    Client client;
    Bytes request(12, 0);
    wire::StoreU32(request, 0, p::DISCOVERY_MAGIC);
    wire::StoreU32(request, 4, p::code::DISCOVERY);
    client.SendTo("127.0.0.255", p::DISCOVERY_PORT, request);

    auto reply = client.Receive();
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->bytes.size(), 32u);
    // The code is written out as a number, so a changed constant in the protocol header would fail
    // here instead of changing both sides alike.
    EXPECT_EQ(ReplyCode(*reply), 0x40008001u);
    EXPECT_EQ(wire::LoadNetworkAddress(reply->bytes, 8), Address("127.0.0.1"));
    EXPECT_EQ(wire::LoadU16(reply->bytes, 12), 0x07FF);
    EXPECT_EQ(wire::LoadU16(reply->bytes, 14), 0x0203);
    EXPECT_EQ(wire::LoadU32(reply->bytes, 16), 0x7F1A2B3Cu);
    EXPECT_EQ(wire::LoadU16(reply->bytes, 22), 0x4710);
    EXPECT_EQ(reply->sourceAddress, Address("127.0.0.1"));

    auto seen = sim.ReceivedWithCode(p::code::DISCOVERY);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].localPort, p::DISCOVERY_PORT);
    EXPECT_EQ(seen[0].sourcePort, client.Port());
    EXPECT_EQ(seen[0].bytes, request);
    EXPECT_TRUE(seen[0].understood);

    // A request with the command magic is not a discovery request.
    wire::StoreU32(request, 0, p::PACKET_MAGIC);
    client.SendTo("127.0.0.255", p::DISCOVERY_PORT, request);
    // The datagram still carries the discovery code, so it is recorded as the second one with that
    // code. Waiting for it first makes the silence below mean a refusal to answer and not a late
    // arrival.
    ASSERT_TRUE(sim.WaitForCode(p::code::DISCOVERY, 2, milliseconds(2000)));
    EXPECT_FALSE(sim.Received().back().understood);
    EXPECT_FALSE(client.Receive(milliseconds(50)));
}

TEST(SimulatorDiscovery, TwoControllersOnOneNetworkBothBind) {
    // Needs a second loopback address, which not every machine offers; the test is skipped there.
    if (const char* why = trelk::test::SecondLoopbackSourceUnavailable()) GTEST_SKIP() << why;
    Options second;
    second.address = "127.0.0.2";
    Simulator a, b(second);
    EXPECT_TRUE(a.Start());
    EXPECT_TRUE(b.Start());
    // Uses the same default address as the first simulator, which is still running at this point.
    Simulator duplicate;
    EXPECT_FALSE(duplicate.Start()) << "a second controller on the same address must not steal its commands";
}

TEST_F(SimulatorTest, ScriptedRefusalsAndDropsHitOnlyTheirOccurrence) {
    // Occurrences are counted from 1 and per command code. The chosen error number, 777, comes
    // back unchanged in the refusal.
    sim.RefuseNth(p::code::DAC, 2, 777);
    sim.DropNth(p::code::DAC, 4);
    struct Expected {
        std::uint32_t code;
        std::uint32_t error;
    };
    // A code of 0 marks the command that gets no answer.
    const Expected expected[] = {{p::code::DAC | p::ACK_FLAG, 0},
                                 {p::code::DAC | p::REFUSED_FLAGS, 777},
                                 {p::code::DAC | p::ACK_FLAG, 0},
                                 {0, 0},
                                 {p::code::DAC | p::ACK_FLAG, 0}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(testing::Message() << "DAC command " << i + 1);
        client.Send(DacRequest(static_cast<float>(i + 1)));
        // Waiting until the simulator has recorded command i + 1 keeps the occurrences in step
        // with the table. For the dropped one it also shows that the datagram arrived and only the
        // answer is missing, so a short 50 ms wait is enough.
        ASSERT_TRUE(sim.WaitForCode(p::code::DAC, i + 1, milliseconds(2000)));
        auto reply = client.Receive(expected[i].code == 0 ? milliseconds(50) : milliseconds(2000));
        if (expected[i].code == 0) {
            EXPECT_FALSE(reply);
            continue;
        }
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->bytes.size(), 12u);
        EXPECT_EQ(ReplyCode(*reply), expected[i].code);
        EXPECT_EQ(ErrorCode(*reply), expected[i].error);
    }
    // Neither the refused nor the dropped command was carried out.
    EXPECT_EQ(sim.DacVolts(), 5.0f);
    // A sixth command, past both scripted occurrences, is answered and carried out as usual.
    client.Send(DacRequest(2.0f));
    ASSERT_TRUE(client.Receive());
    EXPECT_EQ(sim.DacVolts(), 2.0f);
}

TEST_F(SimulatorTest, RefusesTheDacOutsideZeroToTenVolts) {
    // Just outside each end, not a number, and then both ends themselves, which are allowed.
    const float cases[] = {-0.01f, 10.001f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 10.0f};
    for (float volts : cases) {
        SCOPED_TRACE(volts);
        auto reply = client.Exchange(DacRequest(volts));
        ASSERT_TRUE(reply);
        // Both comparisons are false for NaN, so it counts as out of range without a case of its
        // own.
        const bool inRange = volts >= 0.0f && volts <= 10.0f;
        EXPECT_EQ(ReplyCode(*reply), p::code::DAC | (inRange ? p::ACK_FLAG : p::REFUSED_FLAGS));
        EXPECT_EQ(ErrorCode(*reply), inRange ? 0u : 315u);
    }
}

TEST_F(SimulatorTest, FallsSilentAfterTheGivenNumberOfDatagrams) {
    sim.StopAnsweringAfter(2);
    EXPECT_TRUE(client.Exchange(DacRequest(1.0f)));
    EXPECT_TRUE(client.Exchange(DacRequest(1.0f)));
    client.Send(DacRequest(3.0f));
    ASSERT_TRUE(sim.WaitForCode(p::code::DAC, 3, milliseconds(2000)));
    EXPECT_FALSE(client.Receive(milliseconds(50)));
    // The third command asked for 3 V, but the output stays at 1 V: once silent, the simulator
    // records a command without carrying it out.
    EXPECT_EQ(sim.DacVolts(), 1.0f);
    EXPECT_EQ(sim.Received().size(), 3u) << "a silent controller still records what it receives";
}

TEST_F(SimulatorTest, AnswersAfterItsLatencyAndFromASpoofedAddressWhenTold) {
    sim.SetLatency(std::chrono::microseconds(30000));
    // Taken before sending, so the measured time contains the whole delay. Only a lower bound is
    // checked below, because scheduling can always add more.
    const auto sent = std::chrono::steady_clock::now();
    auto reply = client.Exchange(DacRequest(1.0f));
    ASSERT_TRUE(reply);
    EXPECT_GE(std::chrono::steady_clock::now() - sent, milliseconds(30));
    EXPECT_EQ(reply->sourceAddress, Address("127.0.0.1"));
    EXPECT_EQ(reply->sourcePort, p::COMMAND_PORT) << "the controller answers from its command port";

    sim.SetLatency(std::chrono::microseconds(0));
    // The latency checks above have already run here; only the part that needs a second address is
    // skipped.
    if (const char* why = trelk::test::SecondLoopbackSourceUnavailable()) GTEST_SKIP() << why;
    ASSERT_TRUE(sim.AnswerFrom("127.0.0.2"));
    reply = client.Exchange(DacRequest(1.0f));
    ASSERT_TRUE(reply);
    EXPECT_EQ(ReplyCode(*reply), p::code::DAC | p::ACK_FLAG);
    EXPECT_EQ(reply->sourceAddress, Address("127.0.0.2"));

    ASSERT_TRUE(sim.AnswerFrom(""));
    reply = client.Exchange(DacRequest(1.0f));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->sourceAddress, Address("127.0.0.1"));
}

TEST_F(SimulatorTest, IgnoresDatagramsWithoutTheCommandMagicOrOfUnknownCode) {
    Bytes wrongMagic = DacRequest(1.0f);
    wire::StoreU32(wrongMagic, 0, 0xAFFCDCB4);
    client.Send(wrongMagic);
    // None of the three sends waits for an answer. The first reply must therefore be the refusal
    // of the third datagram; an answer to either of the others would be read in its place and fail
    // the checks.
    client.Send(Command(0xBEEF, 12));
    client.Send(Command(p::code::DAC, 20));  // longer than a DAC command
    auto refusal = client.Receive();
    ASSERT_TRUE(refusal);
    EXPECT_EQ(ReplyCode(*refusal), p::code::DAC | p::REFUSED_FLAGS);
    EXPECT_EQ(ErrorCode(*refusal), error::BAD_LENGTH);
    EXPECT_FALSE(client.Receive(milliseconds(50)));
    // All three datagrams are recorded, including those that got no answer.
    auto seen = sim.Received();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_FALSE(seen[0].understood);
    EXPECT_FALSE(seen[1].understood);
}

TEST_F(SimulatorTest, StatusReplyCarriesSessionOutputsAndSetFieldsToTheRequestingPort) {
    // A second client with its own port, so the test can tell which port a status reply goes to.
    Client cyclic;
    // A period of 70000 does not fit in 16 bits, so a field cut to that width would read back as
    // 4464.
    cyclic.Send(SessionOpen(0xC0FFEE01, 70000));
    ASSERT_TRUE(sim.WaitForCode(p::code::SESSION, 1, milliseconds(2000)));
    EXPECT_EQ(sim.SessionId(), 0xC0FFEE01u);
    EXPECT_EQ(sim.CyclePeriod(), 70000u);
    // The arm command comes from a different port than the session open. What ties it to the
    // session is the id, not the sender.
    ASSERT_EQ(ReplyCode(*client.Exchange(ArmRequest(true, 0xC0FFEE01))), p::code::ARM | p::ACK_FLAG);

    sim.SetDigitalInputs(0x00080001, 0x80000000);
    sim.SetFollowError(2, -17);
    sim.SetEncoderCount(15, 123456);
    sim.SetPosition(7, -42);
    sim.SetStatusFlags(1u << 1, 0);
    sim.SetFaultFlags(1u << 16, 0);
    sim.SetBufferLevels(-3, 64);
    // The argument is the word of outputs to apply. It is echoed at offset 300 and can be read
    // back through OutputsApplied.
    auto reply = cyclic.Exchange(StatusRequest(0x01020304));
    ASSERT_TRUE(reply);
    // Refers into reply, so these checks must stay ahead of the next assignment to reply, which
    // replaces the contents.
    const Bytes& image = reply->bytes;
    ASSERT_EQ(image.size(), 404u);
    EXPECT_EQ(wire::LoadU32(image, 4), 0x4000D05Fu);
    EXPECT_EQ(wire::LoadU16(image, 8), 1);
    EXPECT_EQ(wire::LoadI32(image, 76 + 7 * 4), -42);
    // Encoder 15 sits at 152 + 60 = 212, directly before the following errors, which start at 216.
    // An index error of one would therefore read a different field.
    EXPECT_EQ(wire::LoadI32(image, 152 + 15 * 4), 123456);
    EXPECT_EQ(wire::LoadI32(image, 216 + 2 * 4), -17);
    EXPECT_EQ(wire::LoadU32(image, 292), 0x00080001u);
    EXPECT_EQ(wire::LoadU32(image, 296), 0x80000000u);
    EXPECT_EQ(wire::LoadU32(image, 300), 0x01020304u);
    EXPECT_EQ(wire::LoadU32(image, 308), 0xC0FFEE01u);
    EXPECT_EQ(wire::LoadI32(image, 312), -3);
    EXPECT_EQ(wire::LoadI32(image, 316), 64);
    EXPECT_EQ(wire::LoadU32(image, 324), 1u << 1);
    EXPECT_EQ(wire::LoadU32(image, 328), 1u << 16);
    EXPECT_EQ(sim.OutputsApplied(), 0x01020304u);
    EXPECT_FALSE(client.Receive(milliseconds(20))) << "the status reply goes only to the port that asked";

    // One-shot injections change exactly the next reply.
    sim.NextStatusReplyFirmwareRefused();
    // All three injections apply to the same reply: the refused flag turns 0x4000D05F into
    // 0x6000D05F, the session id reads 99 and the length grows to 1200 bytes.
    sim.NextStatusReplySessionId(99);
    sim.NextStatusReplyLength(1200);
    reply = cyclic.Exchange(StatusRequest(0));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bytes.size(), 1200u);
    EXPECT_EQ(wire::LoadU32(reply->bytes, 4), 0x6000D05Fu);
    EXPECT_EQ(wire::LoadU32(reply->bytes, 308), 99u);
    // A 100-byte reply ends before the session id at 308, so only its size is checked. The request
    // after it shows the normal reply again.
    sim.NextStatusReplyLength(100);
    EXPECT_EQ(cyclic.Exchange(StatusRequest(0))->bytes.size(), 100u);
    reply = cyclic.Exchange(StatusRequest(0));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->bytes.size(), 404u);
    EXPECT_EQ(wire::LoadU32(reply->bytes, 4), 0x4000D05Fu);
    EXPECT_EQ(wire::LoadU32(reply->bytes, 308), 0xC0FFEE01u);

    // Closing the session takes the drives off.
    Bytes close = SessionOpen(0, 0);
    cyclic.Send(close);
    ASSERT_TRUE(sim.WaitForCode(p::code::SESSION, 2, milliseconds(2000)));
    EXPECT_EQ(sim.SessionId(), 0u);
    EXPECT_FALSE(sim.Armed());
}

TEST_F(SimulatorTest, ArmNeedsTheOpenSessionAndNoEStop) {
    EXPECT_EQ(ErrorCode(*client.Exchange(ArmRequest(true, 5))), error::SESSION) << "no session open";
    client.Send(SessionOpen(5, 10));
    EXPECT_EQ(ErrorCode(*client.Exchange(ArmRequest(true, 6))), error::SESSION) << "another session's id";
    // The id is the right one from here on, so the refusal can only come from the E-stop. Once it
    // is released, the same session can arm without being opened again.
    sim.SetEStop(true);
    EXPECT_EQ(ErrorCode(*client.Exchange(ArmRequest(true, 5))), error::ESTOP_ACTIVE);
    sim.SetEStop(false);
    auto ack = client.Exchange(ArmRequest(true, 5));
    EXPECT_EQ(ReplyCode(*ack), p::code::ARM | p::ACK_FLAG);
    EXPECT_TRUE(sim.Armed());
    EXPECT_EQ(sim.ArmParameter(), 7);
    EXPECT_EQ(ReplyCode(*client.Exchange(ArmRequest(false, 0))), p::code::ARM | p::ACK_FLAG);
    EXPECT_FALSE(sim.Armed());
}

TEST_F(SimulatorTest, OwnDisarmShowsItsReasonsUntilTheNextArm) {
    OpenSessionAndArm(client);
    // The first argument ends up in the status word at 324, the second in the fault word at 328.
    // Both stay visible after the disarm.
    sim.ControllerDisarm(1u << (8 + 2), 1u << 17);
    auto image = client.Exchange(StatusRequest(0));
    ASSERT_TRUE(image);
    EXPECT_EQ(wire::LoadU16(image->bytes, 8), 0);
    EXPECT_EQ(wire::LoadU32(image->bytes, 324), 1u << 10);
    EXPECT_EQ(wire::LoadU32(image->bytes, 328), 1u << 17);

    // Arming again clears both words, so old reasons cannot be mistaken for new ones.
    ASSERT_EQ(ReplyCode(*client.Exchange(ArmRequest(true, 0x1234))), p::code::ARM | p::ACK_FLAG);
    image = client.Exchange(StatusRequest(0));
    EXPECT_EQ(wire::LoadU16(image->bytes, 8), 1);
    EXPECT_EQ(wire::LoadU32(image->bytes, 324), 0u);
    EXPECT_EQ(wire::LoadU32(image->bytes, 328), 0u);

    // E-stop: the first disarmed reply shows bit 6.
    sim.SetEStop(true);
    image = client.Exchange(StatusRequest(0));
    EXPECT_EQ(wire::LoadU16(image->bytes, 8), 0);
    // The whole word is compared, so bit 6 must stand alone, with nothing left from the earlier
    // disarm.
    EXPECT_EQ(wire::LoadU32(image->bytes, 324), 1u << 6);
}

TEST_F(SimulatorTest, StoresTheDownloadedRecordsByteForByte) {
    Bytes axisRecord(80), pidRecord(76), io = Command(p::code::IO_CONFIG, 188);
    // Within each record no byte value repeats, so a shifted, swapped or missing byte changes the
    // comparison. The I/O pattern starts at 8 to leave the magic and the code intact.
    for (std::size_t i = 0; i < axisRecord.size(); ++i) axisRecord[i] = static_cast<std::uint8_t>(i * 3 + 1);
    for (std::size_t i = 0; i < pidRecord.size(); ++i) pidRecord[i] = static_cast<std::uint8_t>(255 - i);
    for (std::size_t i = 8; i < io.size(); ++i) io[i] = static_cast<std::uint8_t>(i);

    auto ack = client.Exchange(AxisConfigRequest(3, axisRecord));
    ASSERT_TRUE(ack);
    EXPECT_EQ(ReplyCode(*ack), p::code::AXIS_CONFIG | p::ACK_FLAG);
    // A 12-byte header with the axis at offset 8 and the 76-byte record make 88 bytes; the resize
    // brings the datagram to 92.
    Bytes pid = Command(p::code::PID_CONFIG, 12);
    wire::StoreU16(pid, 8, 3);
    pid.insert(pid.end(), pidRecord.begin(), pidRecord.end());
    pid.resize(92, 0xEE);  // the four bytes after the record are not part of it
    EXPECT_EQ(ReplyCode(*client.Exchange(pid)), p::code::PID_CONFIG | p::ACK_FLAG);
    EXPECT_EQ(ReplyCode(*client.Exchange(io)), p::code::IO_CONFIG | p::ACK_FLAG);

    EXPECT_EQ(sim.AxisConfigRecord(3), axisRecord);
    EXPECT_EQ(sim.PidConfigRecord(3), pidRecord);
    // The I/O configuration is kept as the whole datagram, header included, while the axis and PID
    // records are kept without theirs.
    EXPECT_EQ(sim.IoConfigRecord(), io);
    EXPECT_TRUE(sim.AxisConfigRecord(2).empty());
    EXPECT_TRUE(sim.PidConfigRecord(0).empty());

    struct Refused {
        const char* what;
        Bytes datagram;
        std::uint32_t error;
    };
    // A full axis configuration is 12 + 80 = 92 bytes, so dropping one gives the 91 of the second
    // row.
    Bytes shortRecord = AxisConfigRequest(1, axisRecord);
    shortRecord.pop_back();
    const Refused refused[] = {{"axis 8", AxisConfigRequest(8, axisRecord), error::BAD_AXIS},
                               {"91 bytes", shortRecord, error::BAD_LENGTH}};
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        auto reply = client.Exchange(r.datagram);
        ASSERT_TRUE(reply);
        EXPECT_EQ(ReplyCode(*reply), p::code::AXIS_CONFIG | p::REFUSED_FLAGS);
        EXPECT_EQ(ErrorCode(*reply), r.error);
    }
    // Arming comes last because downloads are refused from then on. The all-zero record sent next
    // differs from the stored one, so an overwrite would be seen.
    OpenSessionAndArm(client);
    EXPECT_EQ(ErrorCode(*client.Exchange(AxisConfigRequest(3, Bytes(80, 0)))), error::ARMED);
    EXPECT_EQ(sim.AxisConfigRecord(3), axisRecord) << "a refused download leaves the record as it was";
}

}  // namespace
}  // namespace trelk::sim::test
