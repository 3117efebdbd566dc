/*
 * Carries out one parsed command over an open session. Execute picks the function for the
 * command's kind; that function sends its request through the motion library, checks the answer
 * with Require and, where the effect can be observed, polls the status inside session.RunUntil
 * until the effect shows or a deadline passes. An acknowledgement is thus kept apart from the
 * result, and a missing result becomes a SessionFailure with its own code. Moves go further: start
 * position and switch state are taken before the request, so that a stop short of the target can
 * be explained afterwards from the status and the configuration.
 */
#include "tools/trelkctl/executor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "TRELKMotionControlAPI.h"
#include "base/machine_configuration.h"
#include "tools/trelkctl/link_report.h"
#include "tools/trelkctl/status_json.h"
#include "tools/trelkctl/status_report.h"
#include "tools/trelkctl/trace_command.h"

namespace trelkctl {

namespace {

// These two tell zelCmdExecuteMove how to read its position argument: as a target or as a distance
// from where the axis is.
constexpr int MOVE_ABSOLUTE = 4;
constexpr int MOVE_RELATIVE = 2;
// An acknowledged command shows in the status a little later; these limit how long that may take.
constexpr auto ARM_WAIT = std::chrono::seconds(1);
constexpr auto OUTPUT_WAIT = std::chrono::seconds(1);
constexpr auto HOMING_TIMEOUT = std::chrono::seconds(60);
constexpr auto CANCEL_WAIT = std::chrono::seconds(10);
// The status may still show an earlier home found; before this long has passed, or
// the axis was seen in motion, a homing is not taken as done.
constexpr auto HOMING_SETTLE = std::chrono::milliseconds(200);
// Redrawing the progress line more often only costs output.
constexpr auto PROGRESS_PERIOD = std::chrono::milliseconds(100);

// The text is cut at 255 characters. The values go straight to snprintf, so they must match the
// format, and a std::string has to be passed as c_str().
std::string Text(const char* format, auto... values) {
    char text[256];
    std::snprintf(text, sizeof text, format, values...);
    return text;
}

// Keeps fractions of a second down to the clock's tick. The cast is needed because a
// floating-point duration does not convert to integer ticks by itself.
Clock::duration Seconds(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

// Time a trapezoidal move of the distance needs at most, with room for a slow link.
Clock::duration MoveTimeout(const Command& command, double distance) {
    // A timeout given with the command replaces the estimate entirely, margin included.
    if (command.timeoutSeconds) return Seconds(*command.timeoutSeconds);
    const double speed = command.speed / 60.0;  // [units/s]
    // Cruising time plus one ramp, which also covers a move too short to reach its speed. 100
    // units at 600 units/min and 50 units/s^2: 100 / 10 + 10 / 50 = 10.2 s, which gives a timeout
    // of 25.4 s.
    const double estimate = std::fabs(distance) / speed + speed / command.acceleration;
    return Seconds(2.0 * estimate + 5.0);
}

class ProgressThrottle {
public:
    // Not a plain question: a true answer uses up the current slot and starts the next period, so
    // ask when the line will really be drawn.
    bool Due() {
        const Clock::time_point now = Clock::now();
        if (now < next_) return false;
        next_ = now + PROGRESS_PERIOD;
        return true;
    }

private:
    // Starts at the clock's epoch, so the first call to Due draws at once.
    Clock::time_point next_{};
};

std::string AxisName(int axis) { return std::string(1, AxisLetter(axis)); }

void Status(Output& output, const Command& command) {
    StatusReport report;
    Require(ReadStatus(report), "cannot read the status");
    if (command.json) {
        output.Json(StatusJson(report));
    } else {
        output.Line(FormatStatusTable(report));
    }
}

void Stats(Output& output) {
    TRELKLinkStatistics statistics;
    Require(ReadLinkStatistics(statistics), "cannot read the link statistics");
    output.Line(FormatLinkStatistics(statistics));
}

// Prints the state at a fixed interval until the time is up. The callback given to RunUntil
// returns false throughout, so a normal return means the end was reached; a dropped link leaves by
// exception, is repaired in the handler, and the loop goes back to watching with the same end.
void Watch(Session& session, Output& output, const Command& command) {
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + Seconds(command.seconds);
    const std::chrono::milliseconds interval(command.intervalMs);
    Clock::time_point nextLine = start;
    // Decides who repairs a lost link, and so has to come before the first wait. The handler below
    // follows the same flag: it waits for the library or reconnects through the session.
    if (command.watchReconnect) session.LetLibraryReconnect();
    auto printLine = [&] {
        StatusReport report;
        Require(ReadStatus(report), "cannot read the status");
        // Counted from the start of the watch, so the times run on across a reconnect.
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        if (command.json) {
            output.Json(StatusJson(report, elapsed));
            return;
        }
        output.Line(FormatWatchLine(elapsed, report, command.watchAxes, command.watchPort));
        TRELKLinkStatistics statistics;
        Require(ReadLinkStatistics(statistics), "cannot read the link statistics");
        output.Line(FormatLinkLine(statistics));
    };
    for (;;) {
        try {
            session.RunUntil(end, [&] {
                if (Clock::now() >= nextLine) {
                    printLine();
                    // Stepping from the planned time, not from now, keeps a late line from
                    // shifting the later ones: at 1000 ms a line due at 3 s but printed at 3.04 s
                    // is still followed by one at 4 s.
                    nextLine += interval;
                }
                return false;
            });
            break;
        } catch (const SessionFailure& failure) {
            // A watch only looks: when the link drops it connects again, as long as the watch lasts;
            // a controller that another host took over is left to that host.
            if (session.LinkLost(failure) && session.TakenOver()) {
                throw SessionFailure(failure.code(), std::string(failure.what()) +
                                                         "; the watch does not take the controller back");
            }
            // Failures other than a lost link, and a link lost when the watch is over anyway, go
            // on to the caller unchanged.
            if (!session.LinkLost(failure) || Clock::now() >= end) throw;
            if (command.watchReconnect) {
                output.Line(std::string(failure.what()) + "; the library connects again");
                session.AwaitLibraryReconnect(end);
            } else {
                output.Line(std::string(failure.what()) + "; connecting again");
                session.Reconnect(end);
            }
            // Restarts the schedule after the outage: one line straight away, rather than a line
            // for each interval that passed without a link.
            nextLine = Clock::now();
        }
    }
    // The state at the end, unless the last line already showed it.
    const Clock::time_point lastLine = nextLine - interval;
    // For 10 s at 1000 ms: if the last line was the one due at 9 s, a full interval is left and
    // the end state is printed. If the one due at 10 s came out, the difference is 0 and nothing
    // is repeated.
    if (end - lastLine > interval / 2) printLine();
}

void Arm(Session& session, Output& output, const Command& command) {
    Require(zelCmdArm(command.armParameter), "the controller was not armed");
    // The acknowledgement says the request was taken; the command reports success once the status
    // shows the controller armed.
    if (!session.RunUntil(Clock::now() + ARM_WAIT, [&] { return session.Armed(); })) {
        throw SessionFailure(RESULT_NO_RESPONSE, "the arm was acknowledged but the status does not show it armed");
    }
    output.Line("armed");
}

void Disarm(Session& session, Output& output) {
    Require(zelCmdDisarm(), "the controller was not disarmed");
    // Announces the change before the wait that will observe it; otherwise the session would take
    // it for the controller disarming by itself, which ends a running wait with a failure.
    session.ExpectDisarm(true);
    const bool disarmed = session.RunUntil(Clock::now() + ARM_WAIT, [&] { return !session.Armed(); });
    // Already disarmed before: no transition came to use the expectation up.
    session.ExpectDisarm(false);
    // Checked after the expectation is withdrawn, so that it does not outlive this command on the
    // failing path either.
    if (!disarmed) {
        throw SessionFailure(RESULT_NO_RESPONSE, "the disarm was acknowledged but the status still shows it armed");
    }
    output.Line("disarmed");
}

// Asks about one particular move, by the sequence id the caller sent with it.
bool MotionDone(int axis, std::int32_t sequenceId) {
    std::uint8_t done = 0;
    Require(zelStatusIsMotionDone(axis, sequenceId, &done), "cannot read the motion state of axis " + AxisName(axis));
    return done != 0;
}

// The result of the cancel is ignored on purpose: the callers throw their own timeout failure
// next, and that is the one to report.
void CancelAfterTimeout(int axis) {
    // Best effort before the session ends: the end of the session disarms anyway.
    zelCmdCancelMove(static_cast<std::uint32_t>(axis), 0);
}

// Where an axis that ended short of its target stopped, and why, as far as the
// configuration tells: the controller stops a move at a soft limit without a refusal.
// The controller runs a move at the speed and acceleration it is given, whatever
// the configuration's maximum: said before the move is sent.
void WarnBeyondConfiguredMaximum(const Session& session, Output& output, const char* what, int axis,
                                 double speedPerMinute, double acceleration) {
    const EffectiveAxis& config = session.Configuration().axes[static_cast<std::size_t>(axis)];
    const double maxVelocity = config.maxVelocity.value;  // [units/s]
    const double maxAcceleration = config.maxAcceleration.value;
    // A maximum of zero or less gives no warning. The speed comes per minute and the maximum per
    // second: 900 units/min is 15 units/s and is reported against a MaxVelocity of 10. The caller
    // sends the motion either way.
    if (maxVelocity > 0 && speedPerMinute / 60.0 > maxVelocity) {
        output.Error(Text("warning: the %s of %c at %g units/min (%g units/s) is beyond its MaxVelocity %g units/s "
                          "(%g units/min); the controller does not hold a move to it",
                          what, AxisLetter(axis), speedPerMinute, speedPerMinute / 60.0, maxVelocity, maxVelocity * 60.0));
    }
    if (maxAcceleration > 0 && acceleration > maxAcceleration) {
        output.Error(Text("warning: the %s of %c at %g units/s^2 is beyond its MaxAcceleration %g units/s^2; the "
                          "controller does not hold a move to it",
                          what, AxisLetter(axis), acceleration, maxAcceleration));
    }
}

// Whether the limit switch of that word is active by the status's inputs.
bool SwitchActive(std::uint16_t word) {
    // Has to precede the mask below, which would make an ordinary input number of the marker.
    if (word == trelk::NO_SENSOR) return false;
    constexpr std::uint32_t FIRST_INPUT_PORT = 11;
    constexpr std::uint32_t INPUTS_PER_PORT = 16;
    const std::uint32_t input = word & 0x7FFFu;
    std::uint8_t on = 0;
    // Inputs are numbered through from port 11, 16 to a port: input 20 is port 11 + 20 / 16 = 12,
    // bit 4. An input that cannot be read counts as inactive, so no switch is blamed without
    // evidence.
    if (zelStatusGetDigitalInput(FIRST_INPUT_PORT + input / INPUTS_PER_PORT, input % INPUTS_PER_PORT, &on) != RESULT_OK) {
        return false;
    }
    const bool activeLow = (word & trelk::SENSOR_ACTIVE_LOW) != 0;
    return activeLow ? on == 0 : on != 0;
}

// The cause of a move the controller reported done away from its target, from the
// status and the configuration, most telling first.
// The axes whose following-error trip the status shows, with their error and limit:
// "A (following error 65 counts, MaxError_F 20)"; "" when none tripped.
std::string TrippedAxes(const Session& session) {
    // One bit for each axis, bit 0 being the first: a value of 5 names the first and third axes,
    // joined by "and". Starting from 0 means that a read which stores nothing names none.
    std::int32_t tripped = 0;
    zelStatusGetFollowErrorBits(&tripped);
    std::string names;
    for (int axis = 0; axis < AXIS_COUNT; ++axis) {
        if (!((tripped >> axis) & 1)) continue;
        double followError = 0.0;
        zelStatusGetFollowError(static_cast<std::uint32_t>(axis), &followError);
        names += Text("%s%c (following error %.0f counts, MaxError_F %d)", names.empty() ? "" : " and ",
                      AxisLetter(axis), followError,
                      session.Configuration().axes[static_cast<std::size_t>(axis)].record.MaxError_F);
    }
    return names;
}

// The limit switch the axis runs towards, when the status shows it active: "its high
// limit switch (input 3) is active"; "" otherwise.
std::string FacingSwitch(const Session& session, int axis, double start, double target) {
    const EffectiveAxis& config = session.Configuration().axes[static_cast<std::size_t>(axis)];
    // Taken from the planned direction, not from the position reached, so an overshoot does not
    // change which switch is looked at. With start and target equal the low switch is chosen.
    const bool upwards = target > start;
    const std::uint16_t facing = upwards ? config.record.SensorHi : config.record.SensorLo;
    if (!SwitchActive(facing)) return "";
    return Text("its %s limit switch (input %u) is active", upwards ? "high" : "low", facing & 0x7FFFu);
}

// Why the controller disarmed by itself during a move of the axis, from the status:
// a following-error trip, the limit switch it ran into; "" when the status shows neither.
// A switch that read active before the move started (an input left at its idle level,
// a switch wired for the other polarity) did not stop it, and is not named.
std::string WhyDisarmed(const Session& session, int axis, double start, double target, bool switchActiveAtStart) {
    // The trip goes first because the status names it outright, while an active switch is a
    // conclusion drawn from the direction of travel.
    const std::string tripped = TrippedAxes(session);
    if (!tripped.empty()) return "the following-error trip of " + tripped;
    return switchActiveAtStart ? "" : FacingSwitch(session, axis, start, target);
}

// Explains a move that was reported done more than the tolerance away from its target. The first
// cause that fits is returned, so the order matters: trips and disarms the status shows directly
// come before those worked out from position and configuration, and a general answer closes the
// list.
std::string WhyShort(const Session& session, int axis, double start, double target, double position,
                     double tolerance, bool switchActiveAtStart) {
    const EffectiveAxis& config = session.Configuration().axes[static_cast<std::size_t>(axis)];
    double followError = 0.0;
    zelStatusGetFollowError(static_cast<std::uint32_t>(axis), &followError);
    // Starts as armed, so that a read which stores nothing does not produce a claim that the
    // controller disarmed.
    std::uint8_t armed = 1;
    zelStatusIsArmed(&armed);
    const std::string tripped = TrippedAxes(session);
    if (!tripped.empty()) return "the controller disarmed on the following-error trip of " + tripped;
    const std::string facing = switchActiveAtStart ? "" : FacingSwitch(session, axis, start, target);
    // Settled before positions are compared: an axis that lost its drive can come to rest
    // anywhere, even close to a soft limit that had no part in it.
    if (!armed) {
        return facing.empty() ? "the controller disarmed during the move (an E-stop, or another axis's trip)"
                              : "the controller disarmed: " + facing;
    }
    // Positive when the axis lies beyond the target in the direction of travel, either way round:
    // from 0 to 10 and ending at 10.5 gives 0.5 * 10, from 10 to 0 and ending at -0.5 gives -0.5 *
    // -10.
    if ((position - target) * (target - start) > 0.0) {
        return Text("it went past its target: an overshoot or a runaway (following error %.0f counts)", followError);
    }
    const double perUnit = config.countsPerUnit.value;
    // Limits are held in counts and positions in units, so without a scale they cannot be
    // compared.
    if (config.SoftLimitsOn() && perUnit != 0.0) {
        struct Limit {
            const char* name;
            double counts;
        };
        for (const Limit& limit : {Limit{"SoftLimitHi", config.softLimitHi.value}, Limit{"SoftLimitLo", config.softLimitLo.value}}) {
            const double units = limit.counts / perUnit;
            // True when the target lies behind this limit as seen from where the axis stopped.
            // Target 100, limit 80, stopped at 80: (100 - 80) * 1 is positive, and the distance to
            // the limit is within the tolerance, so the limit is named.
            const bool beyond = (target - units) * (position < target ? 1.0 : -1.0) > 0.0;
            if (beyond && std::fabs(position - units) <= tolerance) {
                return Text("it stopped at the soft limit %.4f (%s %.0f counts in the configuration)", units,
                            limit.name, limit.counts);
            }
        }
    }
    if (!facing.empty()) return "it was stopped short: " + facing;
    // A servo can be held off its target by its own control loop, so once limits and switches are
    // ruled out the remaining error is shown beside the deadband.
    if (config.record.ControlOutputType == trelk::OUTPUT_DAC) {
        return Text("the servo is not in position within its deadband: following error %.0f counts (Deadband %d)",
                    followError, config.pid.Deadband);
    }
    return "the controller reported the move done there (a limit switch, or a soft limit it was given "
           "by another configuration)";
}

// Sends one move and, unless told not to wait, follows it until the controller reports it done,
// then compares the position itself. There are three ways to fail: the controller disarms during
// the move, the time runs out, or the move ends away from its target.
void Move(Session& session, Output& output, const Command& command) {
    const int axis = command.axis;
    // Read before the move is sent: the target of a relative move, the direction, the timeout and
    // the progress bar are all derived from it.
    const double start = session.Position(axis);
    const double target = command.relative ? start + command.position : command.position;
    const std::int32_t id = session.NextSequenceId(axis);
    WarnBeyondConfiguredMaximum(session, output, "move", axis, command.speed, command.acceleration);
    // Sampled before the request. Read later, it could already show the very switch the move ran
    // into, and the real cause would be dismissed as an idle level.
    const bool switchActiveAtStart = !FacingSwitch(session, axis, start, target).empty();
    // The position goes out as the user gave it, a distance for a relative move; the target
    // computed above serves the timeout, the messages and the final comparison.
    Require(zelCmdExecuteMove(static_cast<std::uint32_t>(axis), command.position, command.speed,
                              command.acceleration, command.relative ? MOVE_RELATIVE : MOVE_ABSOLUTE, id),
            "the move was not started");
    const Clock::duration timeout = MoveTimeout(command, target - start);
    if (!command.wait) {
        // The end of a session disarms, which would cut short a move nobody waits for. The session
        // is told to let it run for as long as a waiting command would have allowed.
        session.KeepMotionUntil(Clock::now() + timeout);
        session.Settle();
        output.Line(Text("move of %c to %.4f started (sequence %d)", AxisLetter(axis), target, id));
        return;
    }
    auto line = [&](double position) {
        const double span = target - start;
        // A move of no length counts as complete instead of dividing by zero. Downward moves need
        // no special case: from 10 to 0, at 4, the fraction is -6 / -10 = 0.6.
        const double fraction = span == 0.0 ? 1.0 : (position - start) / span;
        return ProgressBar(fraction) + Text("  %c %.4f -> %.4f", AxisLetter(axis), position, target);
    };
    ProgressThrottle throttle;
    bool done = false;
    try {
        done = session.RunUntil(Clock::now() + timeout, [&] {
            if (MotionDone(axis, id)) return true;
            if (throttle.Due()) output.Progress(line(session.Position(axis)));
            return false;
        });
    } catch (const SessionFailure& failure) {
        // The controller disarmed by itself: the status of that exchange says why.
        const std::string why = failure.code() == RESULT_CONTROLLER_ERROR && session.Online()
                                    ? WhyDisarmed(session, axis, start, target, switchActiveAtStart)
                                    : "";
        // Without a cause from the status the original failure passes on untouched; with one, the
        // code stays the same and only the text grows.
        if (why.empty()) throw;
        output.EndProgress(line(session.Position(axis)) + "  disarmed");
        throw SessionFailure(failure.code(), Text("%c stopped at %.4f, short of its target %.4f: ", AxisLetter(axis),
                                                  session.Position(axis), target) +
                                                 failure.what() + ": " + why);
    }
    // The axis may still be moving, so the move is cancelled before the failure is thrown.
    if (!done) {
        CancelAfterTimeout(axis);
        throw SessionFailure(RESULT_NO_RESPONSE,
                             Text("the move did not finish within %.1f s; cancelled",
                                  std::chrono::duration<double>(timeout).count()));
    }
    // Done means that the controller has finished with the move, not that the axis arrived: a soft
    // limit, for one, ends a move without a refusal.
    const double position = session.Position(axis);
    // Within one count the axis is where it was sent.
    const double perUnit = session.Configuration().axes[static_cast<std::size_t>(axis)].countsPerUnit.value;
    // One count in units, so 0.0005 at 2000 counts per unit. The scale may be negative, hence
    // fabs; a scale of zero falls back to a small fixed value.
    const double tolerance = perUnit != 0.0 ? 1.0 / std::fabs(perUnit) : 1e-6;
    if (std::fabs(position - target) > tolerance) {
        output.EndProgress(line(position) + "  stopped short");
        throw SessionFailure(EXIT_STOPPED_SHORT, Text("%c stopped at %.4f, short of its target %.4f: ", AxisLetter(axis),
                                                      position, target) +
                                                     WhyShort(session, axis, start, target, position, tolerance,
                                                              switchActiveAtStart));
    }
    output.EndProgress(line(position) + "  done");
}

// A jog is an absolute move to a computed point, cancelled when its time is up. Giving it a finite
// target means the motion has an end even if the cancel does not get through.
void Jog(Session& session, Output& output, const Command& command) {
    const int axis = command.axis;
    const double speed = command.speed / 60.0;  // [units/s]
    // As far as the axis gets in the time plus its stopping distance, and no further.
    const double reach = speed * command.seconds + speed * speed / (2.0 * command.acceleration);
    const double start = session.Position(axis);
    // The sign of the direction sets the side. At 600 units/min for 2 s with 50 units/s^2 the
    // reach is 10 * 2 + 100 / 100 = 21 units, so a jog downwards from 30 aims at 9.
    const double target = start + command.direction * reach;
    const std::int32_t id = session.NextSequenceId(axis);
    WarnBeyondConfiguredMaximum(session, output, "jog", axis, command.speed, command.acceleration);
    Require(zelCmdExecuteMove(static_cast<std::uint32_t>(axis), target, command.speed, command.acceleration,
                              MOVE_ABSOLUTE, id),
            "the jog was not started");
    const Clock::time_point began = Clock::now();
    auto line = [&] {
        const double elapsed = std::chrono::duration<double>(Clock::now() - began).count();
        return ProgressBar(elapsed / command.seconds) +
               Text("  jog %c%c %.4f  %.1f/%.1f s", AxisLetter(axis), command.direction > 0 ? '+' : '-',
                    session.Position(axis), std::min(elapsed, command.seconds), command.seconds);
    };
    ProgressThrottle throttle;
    // A jog the controller ends early (a limit, say) ends the wait too.
    session.RunUntil(began + Seconds(command.seconds), [&] {
        if (MotionDone(axis, id)) return true;
        if (throttle.Due()) output.Progress(line());
        return false;
    });
    // Sent whether the time ran out or the move ended early; the wait's result is not needed to
    // tell them apart.
    Require(zelCmdCancelMove(static_cast<std::uint32_t>(axis), 0), "the jog could not be stopped");
    // The ramp down from full speed plus 2 s for the link: 10 / 50 + 2 = 2.2 s in the same
    // example.
    const Clock::duration stopTime = Seconds(speed / command.acceleration + 2.0);
    if (!session.RunUntil(Clock::now() + stopTime, [&] { return MotionDone(axis, id); })) {
        throw SessionFailure(RESULT_NO_RESPONSE, "the axis did not come to a stop after the jog");
    }
    output.EndProgress(line() + "  stopped");
}

void Home(Session& session, Output& output, const Command& command) {
    const int axis = command.axis;
    // Must be read before the request, since afterwards an old home and a new one look the same in
    // the status.
    const bool foundBefore = session.HomeFound(axis);
    WarnBeyondConfiguredMaximum(session, output, "homing", axis, command.speed, command.acceleration);
    Require(zelCmdExecuteHoming(static_cast<std::uint32_t>(axis), command.position, command.speed,
                                command.acceleration, command.reverse ? 1 : 0),
            "the homing was not started");
    // How far away the home switch lies is not known here, so there is no distance to estimate
    // from and a fixed limit stands in.
    const Clock::duration timeout = command.timeoutSeconds ? Seconds(*command.timeoutSeconds) : HOMING_TIMEOUT;
    if (!command.wait) {
        session.KeepMotionUntil(Clock::now() + timeout);
        session.Settle();
        output.Line(Text("homing of %c started", AxisLetter(axis)));
        return;
    }
    const Clock::time_point began = Clock::now();
    bool sawMotion = false;
    auto line = [&] {
        return Text("homing %c  position %.4f  %.1f s", AxisLetter(axis), session.Position(axis),
                    std::chrono::duration<double>(Clock::now() - began).count());
    };
    ProgressThrottle throttle;
    const bool done = session.RunUntil(began + timeout, [&] {
        const bool inMotion = session.InMotion(axis);
        // Remembers motion once seen, because the deciding status is a later one in which the axis
        // stands still again.
        sawMotion = sawMotion || inMotion;
        // With an earlier home on record, a status 20 ms after the request can still show the axis
        // at rest and home found. That is accepted once motion was seen or 200 ms have passed;
        // without an earlier home the flag is new and counts at once.
        const bool current = !foundBefore || sawMotion || Clock::now() - began >= HOMING_SETTLE;
        if (current && !inMotion && session.HomeFound(axis)) return true;
        if (throttle.Due()) output.Progress(line());
        return false;
    });
    if (!done) {
        CancelAfterTimeout(axis);
        throw SessionFailure(RESULT_NO_RESPONSE,
                             Text("home was not found within %.1f s; cancelled",
                                  std::chrono::duration<double>(timeout).count()));
    }
    output.EndProgress(line() + "  home found");
}

void Cancel(Session& session, Output& output, const Command& command) {
    std::vector<int> axes;
    if (command.axis == ALL_AXES) {
        for (int axis = 0; axis < AXIS_COUNT; ++axis) axes.push_back(axis);
    } else {
        axes.push_back(command.axis);
    }
    for (int axis : axes) {
        // All the cancels go out before the wait starts, so with several axes none keeps moving
        // while another is waited for.
        Require(zelCmdCancelMove(static_cast<std::uint32_t>(axis), command.alternativeStop ? 1 : 0),
                "the motion of axis " + AxisName(axis) + " was not cancelled");
    }
    if (command.wait) {
        const bool stopped = session.RunUntil(Clock::now() + CANCEL_WAIT, [&] {
            return std::none_of(axes.begin(), axes.end(), [&](int axis) { return session.InMotion(axis); });
        });
        if (!stopped) throw SessionFailure(RESULT_NO_RESPONSE, "the motion did not stop");
    } else {
        session.Settle();
    }
    output.Line(command.axis == ALL_AXES ? "cancelled" : "cancelled " + AxisName(command.axis));
}

void Out(Session& session, Output& output, const Command& command) {
    // The request carries port and bit as the user gave them; the numbers worked out below are for
    // reading the output back and for the messages.
    Require(zelCmdSetDigitalOutput(command.port, command.bit, command.state ? 1 : 0), "the output was not set");
    // Port 0 is ports 11-14 as one word; the controller reports them port by port.
    const std::uint32_t port = command.port == 0 ? 11 + command.bit / 8 : command.port;
    // Eight outputs to a port: bit 13 of port 0 is read back as port 11 + 13 / 8 = 12, bit 5.
    const std::uint32_t bit = command.port == 0 ? command.bit % 8 : command.bit;
    const std::string name = Text("output %u.%u", port, bit);
    if (command.wait) {
        const bool reported = session.RunUntil(Clock::now() + OUTPUT_WAIT, [&] {
            std::uint8_t state = 0;
            Require(zelStatusGetDigitalOutput(port, bit, &state), "cannot read " + name);
            // Any nonzero state counts as on, and the wait works the same for switching off.
            return (state != 0) == command.state;
        });
        if (!reported) {
            throw SessionFailure(RESULT_NO_RESPONSE,
                                 "the controller does not report " + name + (command.state ? " on" : " off"));
        }
    } else {
        session.Settle();
    }
    output.Line(name + (command.state ? " on" : " off"));
}

void Dac(Session& session, Output& output, const Command& command) {
    Require(zelCmdSetDACOutput(0, command.volts), "the DAC output was not set");
    // Nothing is read back here, unlike for a digital output: the printed voltage is the one
    // requested and acknowledged, not a measured one. The two clear commands below work the same
    // way.
    session.Settle();
    output.Line(Text("DAC output %.3f V", command.volts));
}

void ClearPosition(Session& session, Output& output, const Command& command) {
    Require(zelCmdClearAxisPosition(command.axis), "the position of axis " + AxisName(command.axis) + " was not cleared");
    session.Settle();
    output.Line(Text("position of %c cleared", AxisLetter(command.axis)));
}

void ClearEncoder(Session& session, Output& output, const Command& command) {
    Require(zelCmdClearEncoderCounts(command.channel), Text("encoder channel %d was not cleared", command.channel));
    session.Settle();
    output.Line(Text("encoder channel %d cleared", command.channel));
}

}  // namespace

// Runs the command to its end and returns normally on success. A SessionFailure is not caught here
// but passes to the caller with its code. A new command kind needs its own case: without one the
// switch falls through and the command does nothing, silently.
void Execute(Session& session, Output& output, const Command& command) {
    switch (command.kind) {
        case CommandKind::Discover: return;     // runs alone, without a session (discover.h)
        case CommandKind::CheckConfig: return;  // runs alone, without a session (config_check.h)
        case CommandKind::Status: return Status(output, command);
        case CommandKind::Stats: return Stats(output);
        case CommandKind::Watch: return Watch(session, output, command);
        case CommandKind::Arm: return Arm(session, output, command);
        case CommandKind::Disarm: return Disarm(session, output);
        case CommandKind::Move: return Move(session, output, command);
        case CommandKind::Jog: return Jog(session, output, command);
        case CommandKind::Home: return Home(session, output, command);
        case CommandKind::Cancel: return Cancel(session, output, command);
        case CommandKind::Out: return Out(session, output, command);
        case CommandKind::Dac: return Dac(session, output, command);
        case CommandKind::ClearPosition: return ClearPosition(session, output, command);
        case CommandKind::ClearEncoder: return ClearEncoder(session, output, command);
        case CommandKind::Trace: return StartTrace(session, output, command);
    }
}

}  // namespace trelkctl
