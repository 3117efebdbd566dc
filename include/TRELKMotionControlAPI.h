/*
 * TRELKMotionControlAPI - host library for the TRELK Ethernet motion controller.
 *
 * Every function returns a result code (RESULT_..., below); the reason for a
 * failure is posted as a text notification that zelAPIGetLastNotification
 * reads back and that the console echoes once zelAPIOpenConsole was called.
 * Nothing is allocated for the caller: every buffer and out-value belongs to
 * the caller, who supplies the room each function states.
 *
 * Threads: the library starts none. Every function takes one process-wide
 * lock for its whole call, so calls made from several threads run one after
 * another. zelCmdDataExchange must be called periodically (for example every
 * 10 ms) while online; it keeps the status current and watches the link.
 *
 * Flags passed in count only their low byte; flags returned are one byte, 0 or 1.
 */
#ifndef TRELK_MOTION_CONTROL_API_H
#define TRELK_MOTION_CONTROL_API_H

#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define TRELK_CALL __stdcall
#else
#define TRELK_CALL
#endif

#if defined(_WIN32)
#if defined(TRELK_BUILDING_LIBRARY)
#define TRELK_API __declspec(dllexport)
#else
#define TRELK_API __declspec(dllimport)
#endif
#else
#define TRELK_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Result codes returned by every function (as int32_t). */
typedef enum TRELKResultCode {
    RESULT_OK = 0,               /* success */
    RESULT_OFFLINE = 1,          /* no controller online (nothing was sent), or the link was lost */
    RESULT_WRONG_ARM_STATE = 2,  /* motion while disarmed; configuration download while armed */
    RESULT_INVALID_ARGUMENT = 3, /* axis, channel, port, bit, voltage, sensor index out of range; null pointer */
    RESULT_CONTROLLER_ERROR = 4, /* the controller refused, or disarmed by itself */
    RESULT_NO_RESPONSE = 5,      /* no acknowledgement within the command's tries */
    RESULT_SESSION_MISMATCH = 6, /* a status reply belonged to another session; link dropped */
    RESULT_CONFIG_ERROR = 7,     /* configuration file unusable, not loaded, or download failed */
    RESULT_INTERNAL_ERROR = 8    /* the library failed inside itself (out of memory): neither the arguments nor
                                    the controller are at fault; the notification names the function and cause */
} TRELKResultCode;

/* ---- Library ---------------------------------------------------------- */

/* Resets the library: endpoints released (nothing sent), configuration forgotten,
 * clock frequency read. Call before zelAPIConnect. Always RESULT_OK. */
TRELK_API int32_t TRELK_CALL zelAPIInitialize(void);

/* Disarms (if online), closes the session, releases the console, then pauses
 * 1000 ms. The configuration stays loaded. Always RESULT_OK. */
TRELK_API int32_t TRELK_CALL zelAPIDispose(void);

/* Writes "1.01" and a terminating zero: version needs 5 bytes. Always RESULT_OK. */
TRELK_API int32_t TRELK_CALL zelAPIGetVersion(char* version);

/* Makes standard output the console: every notification is echoed there as
 * "[HH:MM:SS] text". Ctrl-C, Ctrl-\, hang-up and termination no longer end the
 * process; they signal the quit event (zelAPIGetConsoleQuitEvent). Opens once. */
TRELK_API int32_t TRELK_CALL zelAPIOpenConsole(void);

/* POSIX form of the console's quit message: *fd receives the read end of a pipe
 * that becomes readable (one byte per event) when the user asks to quit; -1
 * before zelAPIOpenConsole. Watch it in the event loop and quit. Always RESULT_OK. */
TRELK_API int32_t TRELK_CALL zelAPIGetConsoleQuitEvent(int32_t* fd);

/* Hands out the newest unread notification, newest first, each once. buffer
 * needs room for 1023 characters; no terminating zero is written; *length
 * receives the number of characters (0 when nothing is unread). Always RESULT_OK. */
TRELK_API int32_t TRELK_CALL zelAPIGetLastNotification(char* buffer, int32_t* length);

/* ---- Configuration ---------------------------------------------------- */

/* Reads the XML machine configuration (root element TRELKConfig) into memory.
 * RESULT_OK, RESULT_INVALID_ARGUMENT (sensor input out of range) or RESULT_CONFIG_ERROR. */
TRELK_API int32_t TRELK_CALL zelAPILoadXMLConfig(const char* path);

/* Disarms, then downloads the loaded configuration (8 axis records, 8 servo filter
 * records, the I/O block), each acknowledged. RESULT_CONFIG_ERROR when nothing is
 * loaded, RESULT_OFFLINE, RESULT_WRONG_ARM_STATE when armed, 4 or 5 on an abort. */
TRELK_API int32_t TRELK_CALL zelAPIDownloadConfig(void);

/* ---- Connection ------------------------------------------------------- */

/* Finds a controller by broadcast on every local IPv4 network, opens a session and
 * downloads the configuration. serialFilter: hexadecimal serial number, "" for any.
 * cyclePeriod [ms], linkTimeout [ms]: a link without a status reply for longer than
 * linkTimeout is dropped by zelCmdDataExchange. RESULT_OK (also when already
 * online), RESULT_OFFLINE, RESULT_INVALID_ARGUMENT (filter not hexadecimal),
 * RESULT_CONFIG_ERROR (online but the download failed ten times). */
TRELK_API int32_t TRELK_CALL zelAPIConnect(const char* serialFilter, int32_t cyclePeriod, int32_t linkTimeout);

/* Closes the session and releases the link. Always RESULT_OK. */
TRELK_API int32_t TRELK_CALL zelAPIDisconnect(void);

/* ---- Commands --------------------------------------------------------- */

/* Arms the drives (nothing is sent if the status already shows armed). The low
 * 16 bits of armParameter travel to the controller. */
TRELK_API int32_t TRELK_CALL zelCmdArm(int32_t armParameter);

/* Disarms the drives. */
TRELK_API int32_t TRELK_CALL zelCmdDisarm(void);

/* Sends one status request (with the requested digital outputs) and takes in
 * every waiting status reply. Never blocks: one call reads at most 128 datagrams,
 * so that a flood cannot hold the caller; the rest wait for the next call. RESULT_OFFLINE on a link timeout,
 * RESULT_CONTROLLER_ERROR when the controller disarmed (reasons are posted) or
 * refused the firmware, RESULT_SESSION_MISMATCH. */
TRELK_API int32_t TRELK_CALL zelCmdDataExchange(void);

/* Moves axis 0-7 to position [units] at speed [units/min] with acceleration
 * [units/s^2]. moveType: 4 absolute, 2 relative. sequenceId comes back in the
 * status (zelStatusIsMotionDone). */
TRELK_API int32_t TRELK_CALL zelCmdExecuteMove(uint32_t axis, double position, double speed, double acceleration,
                                               int32_t moveType, int32_t sequenceId);

/* Stops the motion of axis 0-7; cancelOption selects the alternative stop. */
TRELK_API int32_t TRELK_CALL zelCmdCancelMove(uint32_t axis, int32_t cancelOption);

/* Homes axis 0-7 towards its home sensor and/or index pulse (in place when it has
 * neither). speed [units/min], acceleration [units/s^2]; reverse: flag. */
TRELK_API int32_t TRELK_CALL zelCmdExecuteHoming(uint32_t axis, double position, double speed, double acceleration,
                                                 int32_t reverse);

/* Sets the analog output to voltage [V], -10.0 to 10.0 inclusive. The first
 * argument is not used. */
TRELK_API int32_t TRELK_CALL zelCmdSetDACOutput(int32_t unused, double voltage);

/* Requests digital output bit of port 0 (bits 0-31) or of ports 11-14 (bits 0-7)
 * on or off; it travels with the next zelCmdDataExchange. Posts nothing. */
TRELK_API int32_t TRELK_CALL zelCmdSetDigitalOutput(uint32_t port, uint32_t bit, int32_t state);

/* Zeroes the position of axis 0-7 (refused while the axis moves). */
TRELK_API int32_t TRELK_CALL zelCmdClearAxisPosition(int32_t axis);

/* Zeroes encoder channel 0-15. */
TRELK_API int32_t TRELK_CALL zelCmdClearEncoderCounts(int32_t channel);

/* ---- Status (from the last zelCmdDataExchange) ------------------------ */
/* All but zelStatusIsOnline return RESULT_OFFLINE while offline and
 * RESULT_INVALID_ARGUMENT for an index out of range; out-values are written
 * only on RESULT_OK unless stated. */

/* *value: 1 while a controller is online. Always RESULT_OK. */
TRELK_API int32_t TRELK_CALL zelStatusIsOnline(uint8_t* value);
/* *value: 1 while armed; 0 is written first, also when offline. */
TRELK_API int32_t TRELK_CALL zelStatusIsArmed(uint8_t* value);
/* Serial number as lower-case hexadecimal; text needs 9 bytes; "0" when offline. */
TRELK_API int32_t TRELK_CALL zelStatusGetSerial(char* text);
/* Following error of axis 0-7 [counts]. */
TRELK_API int32_t TRELK_CALL zelStatusGetFollowError(uint32_t axis, double* value);
/* Following-error limit bits, bit i = axis i (0-255). */
TRELK_API int32_t TRELK_CALL zelStatusGetFollowErrorBits(int32_t* value);
/* *value: 1 when axis 0-7 has found home. */
TRELK_API int32_t TRELK_CALL zelStatusIsHomeFound(uint32_t axis, uint8_t* value);
/* *value: 1 when axis 0-7 moved more than 4 counts between the last two replies. */
TRELK_API int32_t TRELK_CALL zelStatusIsMoving(uint32_t axis, uint8_t* value);
/* Position of axis 0-7 [units] (counts / CountsPerUnit). */
TRELK_API int32_t TRELK_CALL zelStatusGetAxisPosition(uint32_t axis, double* value);
/* axis -1: *value 1 when no axis is in motion. axis 0-7: 1 when it is idle and its
 * last motion carried sequenceId. */
TRELK_API int32_t TRELK_CALL zelStatusIsMotionDone(int32_t axis, int32_t sequenceId, uint8_t* value);
/* Sequence id of the current or last motion of axis 0-7. */
TRELK_API int32_t TRELK_CALL zelStatusGetMotionSequenceID(uint32_t axis, int32_t* value);
/* Raw count of encoder channel 0-15. */
TRELK_API int32_t TRELK_CALL zelStatusGetEncoderCounts(uint32_t channel, int32_t* value);
/* Digital input bit 0-15 of port 11-14. */
TRELK_API int32_t TRELK_CALL zelStatusGetDigitalInput(uint32_t port, uint32_t bit, uint8_t* value);
/* Digital output bit 0-7 of port 11-14, as the controller reports it. */
TRELK_API int32_t TRELK_CALL zelStatusGetDigitalOutput(uint32_t port, uint32_t bit, uint8_t* value);

#ifdef __cplusplus
}
#endif

#endif /* TRELK_MOTION_CONTROL_API_H */
