#pragma once
// A simulated TRELK controller on UDP. It serves one IPv4 address on the
// controller's command and discovery ports, on a thread of its own, answers as
// the controller does, records every datagram it receives, and lets a test (or
// the trelk-sim program) script refusals, silence, delays, faults and the state
// that the status replies report. Every public method is thread-safe.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "sim/fault_plan.h"
#include "sim/servo_plant.h"

namespace trelk::sim {

struct Identity {  // discovery reply contents
    std::uint32_t serial = 0x00A1B2C3;
    std::uint16_t firmware = 0x0801, board = 0x0101, fpga = 0x4711;
};

struct Datagram {  // one datagram received by the simulator
    std::vector<std::uint8_t> bytes;
    std::uint32_t sourceAddress = 0;  // network byte order
    std::uint16_t sourcePort = 0;
    std::uint16_t localPort = 0;      // 62083 or 62095
    std::chrono::steady_clock::time_point time;
    bool understood = true;           // false: wrong magic, unknown code or wrong length
    std::uint32_t code() const;       // u32 at offset 4 (0 if shorter)
};

// One servo period of one axis (sim/README.md, "Servo axes").
struct ServoSample {
    double command = 0;           // the profile's position, counts
    double position = 0;          // the load's, counts (the encoder reads it rounded)
    std::int32_t followError = 0; // as the status reports it
    std::int32_t output = 0;      // drive output, DAC steps (±32767 = ±10 V)
    bool operator==(const ServoSample&) const = default;
};

struct Options {
    std::string address = "127.0.0.1";
    Identity identity;
    std::chrono::microseconds latency{0};  // delay before each answer
    // Seeded disturbance of what is received and what is sent, all off by default.
    std::uint64_t seed = 1;
    double dropPercent = 0, duplicatePercent = 0, reorderPercent = 0;
    std::chrono::microseconds jitter{0};
    // Keep at most this many received datagrams (the oldest go first); 0 keeps all.
    std::size_t recordLimit = 0;
    // The controller's own link timeout: armed, with no status request for 100 cycle
    // periods of the session, at least the floor and at most the cap, it brakes at half
    // that time and disarms at the full time. A floor of 0 turns it off. A cycle period
    // of 0 or less (the 32 bits read as signed) gives the floor; a cap of 0 or less is
    // the default cap, and a cap below the floor wins over it.
    std::chrono::milliseconds watchdogFloor{1000};
    std::chrono::milliseconds watchdogCap{5000};
    // A move whose target lies beyond a soft limit runs up to the limit and stops
    // there (status flag 24 + axis once it stands on it); true refuses it (error 102).
    bool softLimitRefusal = false;
    // What every servo axis drives: inertia, viscous friction, the drive's limit.
    ServoPlantParameters servoPlant;
    // False: no discovery socket of its own; a ControllerGroup that serves several
    // controllers on one network hands it the discovery requests.
    bool listenForDiscovery = true;
};

class Simulator {
public:
    explicit Simulator(Options options = {});
    ~Simulator();  // stops and joins
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    bool Start();  // binds and starts the threads; false if a bind failed
    void Stop();

    // What was received, after the disturbance layer (what the controller saw).
    std::vector<Datagram> Received() const;  // all, in arrival order
    std::vector<Datagram> ReceivedWithCode(std::uint32_t code) const;
    void ClearReceived();
    // True once at least `count` datagrams with `code` were received; false on timeout.
    bool WaitForCode(std::uint32_t code, std::size_t count, std::chrono::milliseconds timeout) const;

    // Scripted answers. Occurrences count the well-formed datagrams of a code that
    // arrive after the call, 1-based; 0 means every one. A refused or dropped datagram
    // is not carried out.
    void RefuseNth(std::uint32_t code, int occurrence, std::uint32_t errorCode);
    void DropNth(std::uint32_t code, int occurrence);
    // The nth (1 or more) is carried out, but its answer is kept back until the next
    // datagram of the code arrives; that one is neither carried out nor answered, and
    // the kept answer leaves then, to where the nth came from: an answer that comes
    // while the host waits for the answer to its next request.
    void AnswerLateNth(std::uint32_t code, int occurrence);
    // Every answer to a datagram of `code` (0: of any code) leaves once more `after`
    // behind itself, as from a network that duplicates what it carries; an `after` of
    // 0 ends the repeats. The copy passes by the disturbance layer.
    void RepeatAnswers(std::uint32_t code, std::chrono::milliseconds after);
    // Once `datagrams` more datagrams were received, later ones are neither carried out nor answered.
    void StopAnsweringAfter(std::size_t datagrams);
    void ClearScript();  // forgets refusals, drops and the silence
    void SetLatency(std::chrono::microseconds latency);
    // Answers (acks, status, discovery) leave from another local address, from a
    // system-chosen port; "" = from the command socket again. False if that address cannot be bound.
    bool AnswerFrom(std::string otherLocalAddress);

    // Status fields reported by every following status reply.
    void SetArmed(bool armed);  // as if an arm or disarm had been carried out
    // The controller disarms by itself; the bits stay set until the next accepted arm.
    void ControllerDisarm(std::uint32_t statusFlagsToSet, std::uint32_t faultFlagsToSet);
    void SetStatusFlags(std::uint32_t set, std::uint32_t clear);
    void SetFaultFlags(std::uint32_t set, std::uint32_t clear);
    void SetDigitalInputs(std::uint32_t low, std::uint32_t high);
    void SetDigitalInput(int input, bool on);  // input 0-63: 0-31 low word, 32-63 high word
    void SetBufferLevels(std::int32_t vectorLevel, std::int32_t bufferSize);
    void SetPosition(int axis, std::int32_t counts);
    void SetFollowError(int axis, std::int32_t counts);
    void SetHomeSwitch(int axis, bool active);  // simulated home switch (homing)
    // A home switch that is active while the axis is within `halfWidth` counts of `counts`.
    void SetHomeSwitchPosition(int axis, std::int32_t counts, std::int32_t halfWidth = 50);
    // A home switch that a homing meets `counts` away from where it started (0: none).
    void SetHomeSwitchAfterTravel(int axis, std::int32_t counts);
    void SetLimitSwitch(int axis, bool low, bool active);
    void SetEStop(bool active);
    void SetEncoderCount(int channel, std::int32_t count);

    // One-shot injections for the next status reply.
    void NextStatusReplyFirmwareRefused();  // answer 0x6000D05F once
    void NextStatusReplySessionId(std::uint32_t id);
    void NextStatusReplyLength(std::size_t length);  // short (<404) or long (up to 1200) reply once

    // What the controller holds.
    std::uint32_t SessionId() const;  // 0 when closed
    std::uint32_t CyclePeriod() const;
    // The link watchdog's interval for the open session's cycle period.
    std::chrono::milliseconds WatchdogInterval() const;
    bool Armed() const;
    std::uint16_t ArmParameter() const;
    std::uint32_t OutputsApplied() const;  // last request mask
    float DacVolts() const;
    std::vector<std::uint8_t> AxisConfigRecord(int axis) const;  // 80 bytes as downloaded ({} if none)
    std::vector<std::uint8_t> PidConfigRecord(int axis) const;   // 76 bytes
    std::vector<std::uint8_t> IoConfigRecord() const;            // 188 bytes
    std::int32_t Position(int axis) const;                       // counts
    std::int32_t SequenceId(int axis) const;
    bool Moving(int axis) const;
    bool HomeFound(int axis) const;
    bool AtSoftLimit(int axis) const;  // stands on the soft limit its last move was stopped at
    // A DAC axis with a servo filter that is not all zero: it runs a servo loop.
    bool ServoAxis(int axis) const;
    // Records `periods` servo periods of `axis`, from the first one after its next
    // accepted move, in simulated time (the same session gives the same trace).
    void RecordServoTrace(int axis, std::size_t periods);
    std::vector<ServoSample> ServoTrace() const;
    std::vector<std::uint8_t> StatusImage() const;  // the 404 bytes a status reply would carry now
    bool EStop() const;

    // Called on the simulator's thread for each datagram the controller received, with
    // the answer it made (nullptr: none), before latency and disturbance. It must be
    // quick and must not call back into the Simulator. An empty function removes it.
    // Fault rehearsal. While the cable is out or the power is off nothing reaches
    // the controller (nothing is recorded) and nothing leaves it, answers already
    // on their way included. A power cut makes it forget what it holds (session,
    // configuration, arm state, positions); the machine's switches and inputs stay.
    void PullCable(std::chrono::milliseconds duration);  // 0 puts the cable back at once
    void PowerCycle(std::chrono::milliseconds offTime);
    void PlanFault(const FaultPlan& plan);  // starts `after` the next session opens
    FaultState Faults() const;

    // A discovery request that reached the network's discovery address (for a
    // simulator that does not listen there itself).
    void DeliverDiscoveryRequest(const std::vector<std::uint8_t>& bytes, std::uint32_t sourceAddress,
                                 std::uint16_t sourcePort);

    using Observer = std::function<void(const Datagram& datagram, const std::vector<std::uint8_t>* answer)>;
    void SetObserver(Observer observer);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace trelk::sim
