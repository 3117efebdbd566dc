#pragma once

namespace trelk {

struct ControllerState;
struct StatusImage;

// Posts why the controller left the armed state, comparing the committed status
// with the reply that shows the transition. Clears disarmRequested if it was set.
void ReportDisarm(ControllerState& state, const StatusImage& previous, const StatusImage& next);

}  // namespace trelk
