#pragma once
// Motion of one simulated axis, in counts. A move follows a trapezoidal
// profile: it accelerates at the given rate up to the given speed and brakes
// so that it stops on the target. Integration runs in fixed steps, so the
// profile is the same whatever the host's timing.
#include <cstdint>

namespace trelk::sim {

// Length of one integration step of the motion model.
inline constexpr double MOTION_STEP_SECONDS = 0.001;
// The index pulse comes once per this many counts of travel (one encoder revolution).
inline constexpr double INDEX_PULSE_SPACING = 1000.0;

struct HomeSwitch {
    bool forcedActive = false;  // set from outside, wherever the axis is
    bool placed = false;        // active around `center` when placed
    double center = 0;
    double halfWidth = 50;
    // Above 0: a homing also finds the switch this many counts from where it started.
    double travelToSwitch = 0;

    bool ActiveAt(double position) const;
    // Whether the switch is active anywhere on the travel from `from` to `to`.
    bool ActiveWithin(double from, double to) const;
};

struct HomingPlan {
    int direction = 1;  // +1 forward, -1 reverse
    bool useSensor = true;
    bool useIndex = false;
    double homePosition = 0;  // counts the axis takes when home is found
};

class AxisMotion {
public:
    enum class Mode { Idle, Move, Stop, Homing };

    double Position() const { return position_; }
    double Velocity() const { return velocity_; }
    double Target() const { return target_; }
    Mode CurrentMode() const { return mode_; }
    bool InMotion() const { return mode_ != Mode::Idle; }
    // Which way the axis goes or is about to go: +1, -1, or 0 standing still.
    int Direction() const;

    // Puts the axis at `counts`; a move in progress goes on towards its target.
    void SetPosition(double counts);
    // Speed in counts/s and acceleration in counts/s^2, both positive.
    void MoveTo(double target, double speed, double acceleration);
    // Brakes at the present move's acceleration until the axis stands still.
    void Stop();
    // Stands still at once (drives off).
    void Halt();
    void StartHoming(const HomingPlan& plan, double speed, double acceleration);

    // Advances one integration step. True when this step found home: the axis
    // then stands at the plan's home position.
    bool Step(const HomeSwitch& homeSwitch);

private:
    bool StepHoming(const HomeSwitch& homeSwitch);
    // Changes the velocity towards `wantedVelocity` within the acceleration
    // for one step; the position at the end of the step.
    double Advance(double wantedVelocity);

    Mode mode_ = Mode::Idle;
    double position_ = 0;
    double velocity_ = 0;
    double target_ = 0;
    double speed_ = 0;
    double acceleration_ = 0;
    HomingPlan homing_;
    double homingStart_ = 0;
    bool switchFound_ = false;
};

}  // namespace trelk::sim
