#pragma once
// The one list of the library's exports. Everything that names the exports is made
// from it or checked against it: the shims of both the default context and its
// zelx... twin (api/exports.cpp), the by-name binding test, and the check of the
// mirrors (tests/foundation/check_export_mirrors.py: the public header, the i686
// .def, the Python prototypes and paths, the C# declarations). The compiler holds
// every row to the public header's declaration: a shim whose parameters differ
// from it does not build.
//
// Adding an export: its declaration in the public header, one row here, its
// operation (a function of the subsystem that does the work), its test; then the
// mirrors the check names (the .def line, the Python prototype).
//
// TRELK_EXPORTS(X) calls X once per export with:
//   name        the export on the default context
//   twin        the same on a caller's context (zelx..., the context first)
//   path        Command, Exchange, or Any (neither path: callable from any thread)
//   parameters  the parameter list, as the header declares it
//   arguments   the parameter names, to pass them on
//   pointers    the parameters that must not be null, checked in this order
//   result      the operation whose value the export returns; it sees `library`
//               (the context) and, on the command path, `handOff` (the hand-off its
//               waits let the exchange run by). An operation returning nothing gives
//               RESULT_OK.
#include "TRELKMotionControlAPI.h"

// clang-format off
#define TRELK_EXPORTS(X)                                                                                              \
    /* Library */                                                                                                     \
    X(zelAPIInitialize, zelxAPIInitialize, Command, (), (), (), InitializeLibrary(library))                          \
    X(zelAPIDispose, zelxAPIDispose, Command, (), (), (), DisposeLibrary(library, handOff, ConsoleOnDisposeOf(library))) \
    X(zelAPIGetVersion, zelxAPIGetVersion, Any, (char* version), (version), (version), WriteVersion(version))        \
    X(zelAPIOpenConsole, zelxAPIOpenConsole, Any, (), (), (), OpenConsole(library.notifier))                          \
    X(zelAPIGetConsoleQuitEvent, zelxAPIGetConsoleQuitEvent, Any, (int32_t* fd), (fd), (fd),                          \
      WriteConsoleQuitEvent(fd))                                                                                      \
    X(zelAPIGetLastNotification, zelxAPIGetLastNotification, Any, (char* buffer, int32_t* length), (buffer, length),  \
      (buffer, length), ReadLastNotification(library.notifier, buffer, length))                                      \
    /* Configuration */                                                                                               \
    X(zelAPILoadXMLConfig, zelxAPILoadXMLConfig, Command, (const char* path), (path), (path),                         \
      LoadXMLConfig(library.state.config, path, platform::PathEncoding::System, library.notifier))                   \
    X(zelAPILoadXMLConfigUTF8, zelxAPILoadXMLConfigUTF8, Command, (const char* path), (path), (path),                 \
      LoadXMLConfig(library.state.config, path, platform::PathEncoding::Utf8, library.notifier))                     \
    X(zelAPIDownloadConfig, zelxAPIDownloadConfig, Command, (), (), (), DownloadConfig(library, handOff))             \
    /* Connection */                                                                                                  \
    X(zelAPIConnect, zelxAPIConnect, Command, (const char* serialFilter, int32_t cyclePeriod, int32_t linkTimeout),   \
      (serialFilter, cyclePeriod, linkTimeout), (serialFilter),                                                       \
      Connect(library, serialFilter, cyclePeriod, linkTimeout, handOff))                                             \
    X(zelAPIDisconnect, zelxAPIDisconnect, Command, (), (), (), DisconnectLibrary(library))                           \
    /* Commands */                                                                                                    \
    X(zelCmdArm, zelxCmdArm, Command, (int32_t armParameter), (armParameter), (),                                     \
      SendArmRequest(library.state.link, library.state.status, true, armParameter, library.notifier, handOff))       \
    X(zelCmdDisarm, zelxCmdDisarm, Command, (), (), (),                                                               \
      SendArmRequest(library.state.link, library.state.status, false, 0, library.notifier, handOff))                 \
    X(zelCmdDataExchange, zelxCmdDataExchange, Exchange, (), (), (),                                                  \
      DataExchange(library.state.link, library.state.status, library.state.counterFrequency, library.notifier))      \
    X(zelCmdExecuteMove, zelxCmdExecuteMove, Command,                                                                 \
      (uint32_t axis, double position, double speed, double acceleration, int32_t moveType, int32_t sequenceId),      \
      (axis, position, speed, acceleration, moveType, sequenceId), (),                                                \
      ExecuteMove(library.state.link, library.state.status, library.state.config, axis, position, speed,             \
                  acceleration, moveType, sequenceId, library.notifier, handOff))                                     \
    X(zelCmdCancelMove, zelxCmdCancelMove, Command, (uint32_t axis, int32_t cancelOption), (axis, cancelOption), (),  \
      CancelMove(library.state.link, library.state.status, axis, cancelOption, library.notifier, handOff))           \
    X(zelCmdExecuteHoming, zelxCmdExecuteHoming, Command,                                                             \
      (uint32_t axis, double position, double speed, double acceleration, int32_t reverse),                           \
      (axis, position, speed, acceleration, reverse), (),                                                             \
      ExecuteHoming(library.state.link, library.state.status, library.state.config, axis, position, speed,           \
                    acceleration, reverse, library.notifier, handOff))                                                \
    X(zelCmdSetDACOutput, zelxCmdSetDACOutput, Command, (int32_t unused, double voltage), (unused, voltage), (),      \
      SetDACOutput(library.state.link, unused, voltage, library.notifier, handOff))                                  \
    X(zelCmdSetDigitalOutput, zelxCmdSetDigitalOutput, Exchange, (uint32_t port, uint32_t bit, int32_t state),        \
      (port, bit, state), (), SetDigitalOutput(library.state.link, port, bit, state))                                \
    X(zelCmdClearAxisPosition, zelxCmdClearAxisPosition, Command, (int32_t axis), (axis), (),                         \
      ClearAxisPosition(library.state.link, library.state.status, axis, library.notifier))                           \
    X(zelCmdClearEncoderCounts, zelxCmdClearEncoderCounts, Command, (int32_t channel), (channel), (),                 \
      ClearEncoderCounts(library.state.link, channel, library.notifier))                                             \
    /* Status (from the last data exchange) */                                                                        \
    X(zelStatusIsOnline, zelxStatusIsOnline, Exchange, (uint8_t* value), (value), (value),                            \
      IsOnline(library.state, value))                                                                                 \
    X(zelStatusIsArmed, zelxStatusIsArmed, Exchange, (uint8_t* value), (value), (value),                              \
      IsArmed(library.state, value))                                                                                  \
    X(zelStatusGetSerial, zelxStatusGetSerial, Exchange, (char* text), (text), (text), GetSerial(library.state, text)) \
    X(zelStatusGetFollowError, zelxStatusGetFollowError, Exchange, (uint32_t axis, double* value), (axis, value),     \
      (value), GetFollowError(library.state, axis, value))                                                            \
    X(zelStatusGetFollowErrorBits, zelxStatusGetFollowErrorBits, Exchange, (int32_t* value), (value), (value),        \
      GetFollowErrorBits(library.state, value))                                                                       \
    X(zelStatusIsHomeFound, zelxStatusIsHomeFound, Exchange, (uint32_t axis, uint8_t* value), (axis, value), (value), \
      IsHomeFound(library.state, axis, value))                                                                        \
    X(zelStatusIsMoving, zelxStatusIsMoving, Exchange, (uint32_t axis, uint8_t* value), (axis, value), (value),       \
      IsMoving(library.state, axis, value))                                                                           \
    X(zelStatusGetAxisPosition, zelxStatusGetAxisPosition, Exchange, (uint32_t axis, double* value), (axis, value),   \
      (value), GetAxisPosition(library.state, axis, value))                                                           \
    X(zelStatusIsMotionDone, zelxStatusIsMotionDone, Exchange, (int32_t axis, int32_t sequenceId, uint8_t* value),    \
      (axis, sequenceId, value), (value), IsMotionDone(library.state, axis, sequenceId, value))                       \
    X(zelStatusGetMotionSequenceID, zelxStatusGetMotionSequenceID, Exchange, (uint32_t axis, int32_t* value),         \
      (axis, value), (value), GetMotionSequenceID(library.state, axis, value))                                        \
    X(zelStatusGetEncoderCounts, zelxStatusGetEncoderCounts, Exchange, (uint32_t channel, int32_t* value),            \
      (channel, value), (value), GetEncoderCounts(library.state, channel, value))                                     \
    X(zelStatusGetDigitalInput, zelxStatusGetDigitalInput, Exchange, (uint32_t port, uint32_t bit, uint8_t* value),   \
      (port, bit, value), (value), GetDigitalInput(library.state, port, bit, value))                                  \
    X(zelStatusGetDigitalOutput, zelxStatusGetDigitalOutput, Exchange, (uint32_t port, uint32_t bit, uint8_t* value), \
      (port, bit, value), (value), GetDigitalOutput(library.state, port, bit, value))                                 \
    /* Link statistics */                                                                                             \
    X(zelStatusGetLinkStatistics, zelxStatusGetLinkStatistics, Exchange, (TRELKLinkStatistics* statistics),           \
      (statistics), (statistics), GetLinkStatistics(library.state, statistics))

// The functions without a twin, with shims of their own: the two that make and end
// contexts and the default context's handle (api/exports_contexts.cpp), and the
// connect by address (api/exports_connect_to.cpp). X(name, parameters).
#define TRELK_CONTEXT_FUNCTIONS(X)                                                                                    \
    X(zelxAPIContextCreate, (TRELKContext** context))                                                                 \
    X(zelxAPIContextDestroy, (TRELKContext* context))                                                                 \
    X(zelxAPIDefaultContext, (TRELKContext** context))                                                                \
    X(zelxAPIConnectTo, (TRELKContext* context, const char* controllers, const char* serialFilter,                    \
                         int32_t cyclePeriod, int32_t linkTimeout, uint32_t flags))
// clang-format on
