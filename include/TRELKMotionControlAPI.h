/*
 * TRELKMotionControlAPI - host library for the TRELK Ethernet motion controller.
 *
 * Every function returns a result code (RESULT_..., below); the reason for a
 * failure is posted as a text notification that zelAPIGetLastNotification
 * reads back and that the console echoes once zelAPIOpenConsole was called.
 * Nothing is allocated for the caller: every buffer and out-value belongs to
 * the caller, who supplies the room each function states.
 *
 * zelCmdDataExchange must be called periodically (for example every 10 ms) while
 * online, or the library's own exchange thread started (zelxAPIStartExchange); it
 * keeps the status current and watches the link. A failed call's reason is also
 * kept as data, per thread (zelxAPIGetLastError), and what happens on the link
 * comes as events (zelxAPISetEventCallback).
 *
 * Threads: the library starts none unless asked to (zelxAPIStartExchange, an
 * event callback: see the end of this file). Its functions form two paths, each with a
 * lock of its own, so that a cyclic exchange keeps its period while another
 * thread sends commands:
 *   exchange path: zelCmdDataExchange, zelCmdSetDigitalOutput, every zelStatus...
 *     function;
 *   command path: every other zelCmd... function, zelAPIConnect, zelxAPIConnectTo,
 *     zelAPIDisconnect, zelAPIDownloadConfig, zelAPILoadXMLConfig,
 *     zelAPILoadXMLConfigUTF8, zelAPIInitialize, zelAPIDispose.
 * Calls of one path run one after another. A call of the exchange path may run
 * while one of the command path is under way: it never waits while a command
 * waits for the controller's answer or pauses, only for the moments in which the
 * command reads or changes the state (a datagram built and sent, an answer taken;
 * zelAPILoadXMLConfig and zelAPILoadXMLConfigUTF8 for as long as they read their
 * file). zelAPIGetVersion, zelAPIOpenConsole, zelAPIGetConsoleQuitEvent and
 * zelAPIGetLastNotification
 * belong to neither path and may be called from any thread at any time.
 * While zelAPIConnect downloads the configuration the link is already online: the
 * exchange path keeps the status current and watches the link with the connect's
 * link timeout from the session's opening; the timeout counts again from the end of
 * the download attempts. When the data exchange drops the link (link timeout, session
 * mismatch, firmware refusal) while a command waits for its answer, the command
 * stops waiting at once and returns RESULT_OFFLINE, posting that the link closed
 * while it waited: whether the controller carried the command out is unknown.
 * Called from one thread, the library behaves exactly as without the locks.
 * Each context (see Contexts, at the end) has its own two paths with their locks;
 * the zelx... twin of a function is on that function's path, in its context.
 *
 * Flags passed in count only their low byte; flags returned are one byte, 0 or 1.
 */
#ifndef TRELK_MOTION_CONTROL_API_H
#define TRELK_MOTION_CONTROL_API_H

#include <stdint.h>

/* Calling convention and exports. On Windows every function is __stdcall, whatever
 * the caller's project sets as its default (/Gd, /Gz, /Gr, /Gv): on x86 that is the
 * convention of the DLL's functions, and on x64 it names the one plain convention
 * (a /Gv project would otherwise look for "zelCmdArm@@8"). The DLL exports every
 * function by its plain name ("zelCmdArm"), so callers can bind it with
 * GetProcAddress; the 32-bit DLL also exports the decorated name "zelCmdArm@4"
 * that an import library made from its .def file refers to. Linux has one calling
 * convention. Callers define nothing; the library's own build defines
 * TRELK_BUILDING_LIBRARY. */
#if defined(_WIN32)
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
    RESULT_NO_RESPONSE = 5,      /* no acknowledgement within the command's tries (every acknowledged command
                                    goes out from a port of its own, so a late or repeated answer is never taken
                                    for a later command's), or no socket could be bound to send it from */
    RESULT_SESSION_MISMATCH = 6, /* a status reply belonged to another session; link dropped */
    RESULT_CONFIG_ERROR = 7,     /* configuration file unusable, not loaded, or download failed */
    RESULT_INTERNAL_ERROR = 8,   /* the library failed inside itself (out of memory): neither the arguments nor
                                    the controller are at fault; the notification names the function and cause */
    RESULT_WOULD_DEADLOCK = 9    /* called from inside an event callback where it would wait for that callback
                                    to return (see Events, at the end): nothing was done */
} TRELKResultCode;

/* ---- Library ---------------------------------------------------------- */

/* Resets the library: endpoints released (nothing sent), configuration forgotten,
 * clock frequency read. Call before zelAPIConnect. Always RESULT_OK. */
TRELK_API int32_t TRELK_CALL zelAPIInitialize(void);

/* Disarms (if online), closes the session, releases the console, then pauses
 * 1000 ms. The configuration stays loaded. Always RESULT_OK. On Windows the
 * library asks for the 1 ms system timer (timeBeginPeriod) at its first sleep or
 * wait, so that its waits end on time; zelAPIDispose gives it back (timeEndPeriod),
 * and a later wait asks for it again. */
TRELK_API int32_t TRELK_CALL zelAPIDispose(void);

/* Writes "1.01" and a terminating zero: version needs 5 bytes. Always RESULT_OK. */
TRELK_API int32_t TRELK_CALL zelAPIGetVersion(char* version);

/* Makes standard output the console: every notification is echoed there as
 * "[HH:MM:SS] text". The user's ways of ending the program then signal the quit
 * event (zelAPIGetConsoleQuitEvent) instead of ending the process. Opens once.
 * POSIX: Ctrl-C, Ctrl-\, hang-up and termination (SIGINT, SIGQUIT, SIGHUP, SIGTERM).
 * Windows: a program without a console (a window program) gets a console window
 *   of its own, which zelAPIDispose closes again; a program started in a console
 *   writes to that one. Ctrl-C, Ctrl-Break, closing the console window, logoff and
 *   shutdown signal the quit event and post WM_QUIT to the thread that called
 *   this function. Standard output led into a file or a pipe stays there. */
TRELK_API int32_t TRELK_CALL zelAPIOpenConsole(void);

/* The console's quit event: *fd receives it once zelAPIOpenConsole ran, -1 before.
 * Watch it in the event loop and quit when it fires. Always RESULT_OK.
 * POSIX: the read end of a pipe that becomes readable (one byte per event) when
 *   the user asks to quit.
 * Windows: the value of an event HANDLE; kernel handles keep their value in 32
 *   bits, so HANDLE quit = (HANDLE)(intptr_t)*fd. A manual-reset event, signalled
 *   by Ctrl-C, Ctrl-Break, closing the console, logoff and shutdown, and then left
 *   signalled; wait on it with WaitForSingleObject or MsgWaitForMultipleObjects.
 *   The same events post WM_QUIT to the thread that called zelAPIOpenConsole.
 *   The handle belongs to the library: do not close it. */
TRELK_API int32_t TRELK_CALL zelAPIGetConsoleQuitEvent(int32_t* fd);

/* Hands out the newest unread notification, newest first, each once. buffer
 * needs room for 1023 characters; no terminating zero is written; *length
 * receives the number of characters (0 when nothing is unread). Always RESULT_OK. */
TRELK_API int32_t TRELK_CALL zelAPIGetLastNotification(char* buffer, int32_t* length);

/* ---- Configuration ---------------------------------------------------- */

/* Reads the XML machine configuration (root element TRELKConfig) into memory.
 * RESULT_OK, RESULT_INVALID_ARGUMENT (sensor input out of range) or RESULT_CONFIG_ERROR.
 * path: Linux: the bytes of the file name. Windows: in the ANSI code page, as fopen
 * takes it (a character outside that code page cannot be written: use
 * zelAPILoadXMLConfigUTF8). */
TRELK_API int32_t TRELK_CALL zelAPILoadXMLConfig(const char* path);

/* As zelAPILoadXMLConfig, path in UTF-8: any file name on every system. Linux: the
 * same as zelAPILoadXMLConfig (the bytes are the name). Windows: a path that is not
 * valid UTF-8 is RESULT_CONFIG_ERROR ("its name is not valid UTF-8"). The
 * notifications name the file in the library's text encoding (Windows: the ANSI
 * code page, '?' for a character it lacks). */
TRELK_API int32_t TRELK_CALL zelAPILoadXMLConfigUTF8(const char* path);

/* Disarms, then downloads the loaded configuration (8 axis records, 8 servo filter
 * records, the I/O block), each acknowledged. RESULT_CONFIG_ERROR when nothing is
 * loaded, RESULT_OFFLINE, RESULT_WRONG_ARM_STATE when armed, 4 or 5 on an abort.
 * Each record goes out from a port of its own, as every acknowledged command does,
 * so that a late or repeated answer cannot be taken for another record's. */
TRELK_API int32_t TRELK_CALL zelAPIDownloadConfig(void);

/* ---- Connection ------------------------------------------------------- */

/* Finds a controller by broadcast on every local IPv4 network, opens a session and
 * downloads the configuration. serialFilter: hexadecimal serial number, "" for any.
 * cyclePeriod [ms], linkTimeout [ms]: a link without a status reply for longer than
 * linkTimeout is dropped by zelCmdDataExchange. RESULT_OK (also when already
 * online with a configured link), RESULT_OFFLINE (no controller found, or no socket
 * for the status exchange could be bound: the system's reason is posted, nothing
 * stays open), RESULT_INVALID_ARGUMENT (filter not
 * hexadecimal), RESULT_CONFIG_ERROR (online but the download failed ten times). Called
 * again while online after RESULT_CONFIG_ERROR, it runs the ten download attempts on
 * the open session again and returns their result; a successful zelAPIDownloadConfig
 * completes such a session too. */
TRELK_API int32_t TRELK_CALL zelAPIConnect(const char* serialFilter, int32_t cyclePeriod, int32_t linkTimeout);

/* Closes the session and releases the link. Always RESULT_OK. */
TRELK_API int32_t TRELK_CALL zelAPIDisconnect(void);

/* One controller, one program of this host. A connect (every connect function)
 * passes over a controller that another program of this host holds, as if it had
 * not answered: "ERROR: Connection Failed. TRELK with IP: ... is held by another
 * program of this host: NAME (pid N)" is posted (NAME and pid where the system
 * tells: on Linux; on Windows the text ends after "host"), and with no other
 * controller the connect returns RESULT_OFFLINE. A program holds its controller
 * from the connect until its link goes (disconnect, dispose, the data exchange
 * dropping it, the program ending however it ends: the system gives up the claim).
 * Linux: an advisory lock (flock) on /run/lock/trelk-controller-SSSSSSSS.lock
 * (/tmp where /run/lock cannot be written), SSSSSSSS the controller's serial
 * number in hexadecimal; the file names the holder. Windows: the named object
 * Global\TRELK-controller-SSSSSSSS (Local\... where the program may not make a
 * global one). zelxAPIConnectTo with TRELK_CONNECT_TAKE_OVER takes it over.
 * Unguarded: programs on other hosts. The protocol has no request that tells
 * whether a session is open without changing what the controller drives (a status
 * request applies the digital outputs it carries), so a program on another host
 * that connects ends this host's session (RESULT_SESSION_MISMATCH here) and
 * disarms the controller. */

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
 * refused the firmware, RESULT_SESSION_MISMATCH, RESULT_NO_RESPONSE when the status
 * request could not be sent (the system's reason is posted; nothing is taken in,
 * the link stays up until its timeout). */
TRELK_API int32_t TRELK_CALL zelCmdDataExchange(void);

/* Moves axis 0-7 to position [units] at speed [units/min] with acceleration
 * [units/s^2]. moveType: 4 absolute, 2 relative. sequenceId comes back in the
 * status (zelStatusIsMotionDone). A position, speed or acceleration that is not
 * a finite number (NaN, an infinity) is RESULT_INVALID_ARGUMENT and nothing is sent. */
TRELK_API int32_t TRELK_CALL zelCmdExecuteMove(uint32_t axis, double position, double speed, double acceleration,
                                               int32_t moveType, int32_t sequenceId);

/* Stops the motion of axis 0-7; cancelOption selects the alternative stop. */
TRELK_API int32_t TRELK_CALL zelCmdCancelMove(uint32_t axis, int32_t cancelOption);

/* Homes axis 0-7 towards its home sensor and/or index pulse (in place when it has
 * neither). speed [units/min], acceleration [units/s^2]; reverse: flag. Values
 * that are not finite numbers are refused as by zelCmdExecuteMove. */
TRELK_API int32_t TRELK_CALL zelCmdExecuteHoming(uint32_t axis, double position, double speed, double acceleration,
                                                 int32_t reverse);

/* Sets the analog output to voltage [V], -10.0 to 10.0 inclusive; NaN is
 * RESULT_INVALID_ARGUMENT and nothing is sent. The first argument is not used. */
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

/* ---- Link statistics --------------------------------------------------- */

/* How healthy the link is. The caller sets size to sizeof(TRELKLinkStatistics)
 * before the call; later versions may append members, never move one. Counts
 * are modulo 2^32. Members marked [connection] start again from zero when a
 * connection opens a session; [library] ones count since zelAPIInitialize. */
typedef struct TRELKLinkStatistics {
    uint32_t size;                    /* in: bytes the caller's struct has; out: bytes written */
    uint32_t statusRequestsSent;      /* [connection] by zelCmdDataExchange */
    uint32_t repliesCommitted;        /* [connection] status replies taken in as the status */
    /* [connection] datagrams on the cyclic endpoint passed over, by reason: */
    uint32_t passedOverForeignSender; /* not from the controller's address */
    uint32_t passedOverShort;         /* too short for their code (a status reply needs 404 bytes) */
    uint32_t passedOverWrongCode;     /* not a status reply */
    uint32_t passedOverWrongSession;  /* another session's reply (the link is dropped for it) */
    uint32_t passedOverEmptyOrOversized; /* no byte, or longer than 1200 bytes */
    uint32_t acknowledgementsTaken;   /* [connection] commands and records the controller acknowledged */
    uint32_t refusals;                /* [connection] commands, records and status requests it refused */
    uint32_t noResponses;             /* [connection] commands that ran out of tries */
    /* [connection] status request sent to its reply taken in [microseconds]. Replies
     * carry no request number: each answers the oldest request still unanswered, and
     * requests whose replies were lost are given up at the next exchange that takes a
     * reply, so a lost reply may show once as a round trip one cycle too long. All 0
     * while roundTripsMeasured is 0. */
    uint32_t roundTripsMeasured;
    uint32_t roundTripMinMicroseconds;
    uint32_t roundTripMeanMicroseconds;
    uint32_t roundTripMaxMicroseconds;
    uint32_t newestReplyAgeMilliseconds; /* [connection] since the newest committed reply; 0xFFFFFFFF: none yet */
    uint32_t linkTimeouts;            /* [library] links dropped because no reply came within the link timeout */
    uint32_t reconnections;           /* [library] connections made after the first one */
    /* Appended with the library's own exchange (zelxAPIStartExchange); [exchange]
     * members start again from zero at each start and keep their figures after a stop. */
    uint32_t exchangeRunning;         /* 1 while the library's exchange thread runs */
    uint32_t exchangePeriodMicroseconds; /* [exchange] its period */
    uint32_t exchangeCyclesRun;       /* [exchange] deadlines at which it exchanged */
    uint32_t exchangeDeadlinesMissed; /* [exchange] deadlines passed over: it woke after the next one was due */
    uint32_t exchangeLatenessWorstMicroseconds; /* [exchange] latest wake-up after a deadline */
    uint32_t exchangeLatenessP99Microseconds;   /* [exchange] 99th percentile of the wake-ups' lateness
                                                   (1 us resolution up to 10 ms; 10000 means 10 ms or more) */
    uint32_t exchangeRealtimeGranted; /* [exchange] 1 when real-time scheduling was asked for and granted */
    uint32_t eventsDropped;           /* [library] events not delivered because the callback fell 4096 behind */
    uint32_t exchangeLatenessMedianMicroseconds; /* [exchange] median lateness of the wake-ups, as the 99th */
} TRELKLinkStatistics;

/* Fills *statistics with the link's counters, up to statistics->size bytes (a
 * larger struct of a later version gets what this version knows, and size says
 * how much that is). Belongs to the exchange path; also works while offline, when
 * it shows the last connection's figures. RESULT_INVALID_ARGUMENT when statistics
 * is null or size is smaller than this first version of the struct (72 bytes). */
TRELK_API int32_t TRELK_CALL zelStatusGetLinkStatistics(TRELKLinkStatistics* statistics);

/* ---- Contexts: several controllers in one process ----------------------- */

/* A context is one library state of its own: its configuration, its controller
 * link and endpoints, its committed status, its notifications (the last ten) and
 * its two paths with their locks (see the top of this file). The functions above
 * work on the default context, which exists from load to unload. Every one of
 * them has a twin zelx... that takes a context first and otherwise the same
 * arguments, results, notifications and calling convention
 * (zelxCmdExecuteMove(context, axis, ...)). Contexts run in parallel on different
 * threads; the rules of the two paths hold within each context.
 *
 * A null, unknown or destroyed context gives RESULT_INVALID_ARGUMENT (posted to
 * the default context) and nothing else happens: handles are never reused.
 *
 * The console is one per process: zelxAPIOpenConsole opens the same console as
 * zelAPIOpenConsole, and zelxAPIGetConsoleQuitEvent gives the same event. A
 * context's notifications reach the console as "[HH:MM:SS] [ctx N] text", N the
 * number of the context counted from 1 in the order of their creation; the
 * default context's lines carry no such prefix. zelxAPIDispose leaves the console
 * open (only zelAPIDispose releases it).
 *
 * One controller, one context: a connect passes over a controller that another
 * context of the process holds (it is not found again; "ERROR: Connection Failed.
 * TRELK with IP: ... is held by another context of this process" is posted), and
 * with no other controller it returns RESULT_OFFLINE as when none is found. The
 * holder's session is not touched. */
typedef struct TRELKContext TRELKContext;

/* Makes a context in the state zelAPIInitialize leaves (its notification
 * posted to the new context); *context receives it. RESULT_INVALID_ARGUMENT when
 * context is null. */
TRELK_API int32_t TRELK_CALL zelxAPIContextCreate(TRELKContext** context);

/* Disposes of the context as zelAPIDispose does (disarm if online, session
 * closed, a 1000 ms pause; the console stays; a context already offline sends
 * nothing and so does not pause) and ends it: every later call with it gives
 * RESULT_INVALID_ARGUMENT. A call running on it on another thread
 * finishes first. RESULT_OK, or RESULT_INVALID_ARGUMENT when it is not a live
 * context. */
TRELK_API int32_t TRELK_CALL zelxAPIContextDestroy(TRELKContext* context);

/* The twins of the functions above, in their order. */
TRELK_API int32_t TRELK_CALL zelxAPIInitialize(TRELKContext* context);
TRELK_API int32_t TRELK_CALL zelxAPIDispose(TRELKContext* context);
TRELK_API int32_t TRELK_CALL zelxAPIGetVersion(TRELKContext* context, char* version);
TRELK_API int32_t TRELK_CALL zelxAPIOpenConsole(TRELKContext* context);
TRELK_API int32_t TRELK_CALL zelxAPIGetConsoleQuitEvent(TRELKContext* context, int32_t* fd);
TRELK_API int32_t TRELK_CALL zelxAPIGetLastNotification(TRELKContext* context, char* buffer, int32_t* length);
TRELK_API int32_t TRELK_CALL zelxAPILoadXMLConfig(TRELKContext* context, const char* path);
TRELK_API int32_t TRELK_CALL zelxAPILoadXMLConfigUTF8(TRELKContext* context, const char* path);
TRELK_API int32_t TRELK_CALL zelxAPIDownloadConfig(TRELKContext* context);
TRELK_API int32_t TRELK_CALL zelxAPIConnect(TRELKContext* context, const char* serialFilter, int32_t cyclePeriod,
                                            int32_t linkTimeout);
TRELK_API int32_t TRELK_CALL zelxAPIDisconnect(TRELKContext* context);

/* ---- Connecting to a controller by its address ------------------------- */

/* zelxAPIConnectTo flags. */
#define TRELK_CONNECT_TAKE_OVER 0x1u /* connect to a controller that another program of this host holds; that
                                        program's session ends (it reads RESULT_SESSION_MISMATCH) */

/* Connects as zelxAPIConnect does, to a controller the broadcast cannot reach (one
 * behind a router, across a VPN) or to one picked by its address.
 * controllers: comma-separated entries, each a dotted IPv4 address (a controller's,
 *   or a directed broadcast such as "10.3.255.255") or a host name the system
 *   resolves (hosts file, DNS; its first IPv4 address); spaces around an entry are
 *   allowed, at most 16 entries. Null or "": the broadcast on every adapter, as
 *   zelxAPIConnect.
 * The discovery request goes to each entry in turn, in the list's order, from the
 * local address that the system's routing picks for it; the first controller that
 * answers and is accepted is connected, and its adapter (the local address) is the
 * one both endpoints are bound to. A controller reached this way may sit on
 * another network: the same-network test of the broadcast is not made. Everything
 * else is zelxAPIConnect's: the serial filter (null counts as ""), the checks of
 * the reply, the claims of controllers (see zelAPIDisconnect), the session, the
 * download and its results and notifications. Each entry that does not answer
 * costs about 100 ms.
 * flags: TRELK_CONNECT_TAKE_OVER or 0.
 * RESULT_INVALID_ARGUMENT, nothing sent, for an entry that is empty, not a dotted
 * address (digits and dots that are not one, 0.0.0.0) or a name that does not
 * resolve, each named in the notification, and for unknown flags; RESULT_OFFLINE
 * when no entry gave an accepted controller (an entry without a route is posted
 * and skipped); otherwise as zelxAPIConnect. */
TRELK_API int32_t TRELK_CALL zelxAPIConnectTo(TRELKContext* context, const char* controllers,
                                              const char* serialFilter, int32_t cyclePeriod, int32_t linkTimeout,
                                              uint32_t flags);
TRELK_API int32_t TRELK_CALL zelxCmdArm(TRELKContext* context, int32_t armParameter);
TRELK_API int32_t TRELK_CALL zelxCmdDisarm(TRELKContext* context);
TRELK_API int32_t TRELK_CALL zelxCmdDataExchange(TRELKContext* context);
TRELK_API int32_t TRELK_CALL zelxCmdExecuteMove(TRELKContext* context, uint32_t axis, double position, double speed,
                                                double acceleration, int32_t moveType, int32_t sequenceId);
TRELK_API int32_t TRELK_CALL zelxCmdCancelMove(TRELKContext* context, uint32_t axis, int32_t cancelOption);
TRELK_API int32_t TRELK_CALL zelxCmdExecuteHoming(TRELKContext* context, uint32_t axis, double position, double speed,
                                                  double acceleration, int32_t reverse);
TRELK_API int32_t TRELK_CALL zelxCmdSetDACOutput(TRELKContext* context, int32_t unused, double voltage);
TRELK_API int32_t TRELK_CALL zelxCmdSetDigitalOutput(TRELKContext* context, uint32_t port, uint32_t bit,
                                                     int32_t state);
TRELK_API int32_t TRELK_CALL zelxCmdClearAxisPosition(TRELKContext* context, int32_t axis);
TRELK_API int32_t TRELK_CALL zelxCmdClearEncoderCounts(TRELKContext* context, int32_t channel);
TRELK_API int32_t TRELK_CALL zelxStatusIsOnline(TRELKContext* context, uint8_t* value);
TRELK_API int32_t TRELK_CALL zelxStatusIsArmed(TRELKContext* context, uint8_t* value);
TRELK_API int32_t TRELK_CALL zelxStatusGetSerial(TRELKContext* context, char* text);
TRELK_API int32_t TRELK_CALL zelxStatusGetFollowError(TRELKContext* context, uint32_t axis, double* value);
TRELK_API int32_t TRELK_CALL zelxStatusGetFollowErrorBits(TRELKContext* context, int32_t* value);
TRELK_API int32_t TRELK_CALL zelxStatusIsHomeFound(TRELKContext* context, uint32_t axis, uint8_t* value);
TRELK_API int32_t TRELK_CALL zelxStatusIsMoving(TRELKContext* context, uint32_t axis, uint8_t* value);
TRELK_API int32_t TRELK_CALL zelxStatusGetAxisPosition(TRELKContext* context, uint32_t axis, double* value);
TRELK_API int32_t TRELK_CALL zelxStatusIsMotionDone(TRELKContext* context, int32_t axis, int32_t sequenceId,
                                                    uint8_t* value);
TRELK_API int32_t TRELK_CALL zelxStatusGetMotionSequenceID(TRELKContext* context, uint32_t axis, int32_t* value);
TRELK_API int32_t TRELK_CALL zelxStatusGetEncoderCounts(TRELKContext* context, uint32_t channel, int32_t* value);
TRELK_API int32_t TRELK_CALL zelxStatusGetDigitalInput(TRELKContext* context, uint32_t port, uint32_t bit,
                                                       uint8_t* value);
TRELK_API int32_t TRELK_CALL zelxStatusGetDigitalOutput(TRELKContext* context, uint32_t port, uint32_t bit,
                                                        uint8_t* value);
TRELK_API int32_t TRELK_CALL zelxStatusGetLinkStatistics(TRELKContext* context, TRELKLinkStatistics* statistics);

/* ---- Errors, events and the library's own exchange (contexts only) ------ */

/* The default context as a handle, so that a program of the functions above can
 * use the zelx... functions without a plain twin (zelxAPIConnectTo), and every
 * twin, on it. It cannot be destroyed
 * (zelxAPIContextDestroy gives RESULT_INVALID_ARGUMENT). RESULT_INVALID_ARGUMENT
 * when context is null. */
TRELK_API int32_t TRELK_CALL zelxAPIDefaultContext(TRELKContext** context);

/* The last failed call of the calling thread on a context. Each thread has its
 * own record per context: an exchange thread and a command thread never
 * overwrite each other's. A call that succeeds leaves the record as it was (as
 * errno does): read it right after the call that failed. A call refused because
 * its context was not live is recorded on the default context. */
typedef struct TRELKError {
    uint32_t size;              /* in: bytes the caller's struct has (sizeof(TRELKError)); out: bytes written */
    int32_t result;             /* the call's result code; RESULT_OK when no call of this thread failed yet */
    uint32_t controllerCode;    /* the controller's own error code when it refused the command */
    uint8_t hasControllerCode;  /* 1 when controllerCode holds one, else 0 */
    uint8_t reserved[3];
    int32_t axis;               /* the axis 0-7 the call concerned, -1 when none */
    int32_t port;               /* the port (0, 11-14) or encoder channel the call concerned, -1 when none */
    uint32_t failures;          /* this thread's failed calls on the context so far (modulo 2^32) */
    char operation[64];         /* the export's name ("zelxCmdExecuteMove"), zero-terminated */
    char text[1024];            /* the last notification the call posted, zero-terminated; "" when none */
} TRELKError;

/* Fills *error, up to error->size bytes (whole members; size then says how many
 * were written). RESULT_INVALID_ARGUMENT when error is null or size is smaller
 * than 8. Reading the record does not change it and is not recorded itself. */
TRELK_API int32_t TRELK_CALL zelxAPIGetLastError(TRELKContext* context, TRELKError* error);

/* Event kinds, each a bit: kinds is their OR. */
#define TRELK_EVENT_NOTIFICATION  0x01u /* every notification posted: text */
#define TRELK_EVENT_LINK_UP       0x02u /* a session opened: text is the controller's serial number */
#define TRELK_EVENT_LINK_DOWN     0x04u /* the link closed: cause, result, text (the notification that says why) */
#define TRELK_EVENT_ARMED         0x08u /* a committed status shows the drives armed */
#define TRELK_EVENT_DISARMED      0x10u /* a committed status shows them disarmed: cause, axis, text */
#define TRELK_EVENT_MOVE_FINISHED 0x20u /* an axis's motion ended: axis, sequenceId, cause (done or cut short) */
#define TRELK_EVENT_STATUS        0x40u /* a status reply was committed (up to one per exchange; opt-in) */
#define TRELK_EVENT_ALL_BUT_STATUS 0x3Fu

/* TRELKEvent.cause. */
#define TRELK_CAUSE_NONE              0u
#define TRELK_CAUSE_HOST              1u  /* DISARMED: this host disarmed (zelCmdDisarm, a download, a dispose) */
#define TRELK_CAUSE_ESTOP             2u  /* DISARMED: the E-stop input */
#define TRELK_CAUSE_FOLLOWING_ERROR   3u  /* DISARMED: following-error trip; axis is the lowest axis that tripped */
#define TRELK_CAUSE_WATCHDOG          4u  /* DISARMED: the controller's link or DAC watchdog */
#define TRELK_CAUSE_LIMIT_SWITCH      5u  /* DISARMED: a limit switch; axis is its motor */
#define TRELK_CAUSE_OTHER             6u  /* DISARMED: by the controller, for a reason it did not report */
#define TRELK_CAUSE_LINK_TIMEOUT      7u  /* LINK_DOWN: no status reply within the link timeout (RESULT_OFFLINE) */
#define TRELK_CAUSE_FIRMWARE_REFUSED  8u  /* LINK_DOWN: the controller refused the firmware (RESULT_CONTROLLER_ERROR) */
#define TRELK_CAUSE_SESSION_MISMATCH  9u  /* LINK_DOWN: a reply of another session, e.g. after a power cycle
                                             (RESULT_SESSION_MISMATCH) */
#define TRELK_CAUSE_DISCONNECT       10u  /* LINK_DOWN: this host disconnected (RESULT_OK) */
#define TRELK_CAUSE_DONE             11u  /* MOVE_FINISHED: it ended with the drives armed (result RESULT_OK) */
#define TRELK_CAUSE_CUT_SHORT        12u  /* MOVE_FINISHED: a disarm or a cancel ended it (result RESULT_CONTROLLER_ERROR
                                             for a disarm, RESULT_OK for zelCmdCancelMove) */

typedef struct TRELKEvent {
    uint32_t size;             /* bytes of this struct as the library fills it (later versions append members) */
    uint32_t kind;             /* one TRELK_EVENT_... bit */
    int32_t result;            /* LINK_DOWN: the cause as a result code; MOVE_FINISHED: see TRELK_CAUSE_CUT_SHORT;
                                  else RESULT_OK */
    int32_t axis;              /* DISARMED (following error, limit switch), MOVE_FINISHED: axis 0-7; else -1 */
    int32_t sequenceId;        /* MOVE_FINISHED: the motion's sequence id; else 0 */
    uint32_t cause;            /* TRELK_CAUSE_... */
    uint32_t number;           /* counts the context's events from 1; a gap shows events dropped */
    uint32_t reserved;
    uint64_t timeMicroseconds; /* when the library saw it, on its monotonic microsecond clock */
    const char* text;          /* zero-terminated, never null ("" when there is none); valid during the call only */
} TRELKEvent;

typedef void(TRELK_CALL* TRELKEventCallback)(const TRELKEvent* event, void* user);

/* Events: what happens on a context, as data, when it happens.
 *
 * zelxAPISetEventCallback registers callback for the kinds in kinds (their OR;
 * TRELK_EVENT_STATUS only when asked for, it comes at the exchange rate), with
 * user handed back to every call. A second call replaces the first. A null
 * callback (or kinds 0) unregisters. Replacing or unregistering returns only
 * when no call of the old callback is running any more, so user may be freed
 * then.
 *
 * Thread: every callback of a context runs on that context's event thread, a
 * thread of the library made by the registration and ended by unregistering or
 * by the context's destroy (stop the default context's before the library is
 * unloaded). Events come in the order they happened; the callbacks of one context
 * never run at the same time. No lock of the library is held during a callback,
 * and the data exchange goes on meanwhile: events wait in a queue of up to 4096;
 * beyond that later ones are dropped and counted (eventsDropped in the link
 * statistics; TRELKEvent.number shows the gap). Events that happen while no
 * callback is registered for their kind are not kept.
 *
 * What a callback may call: every function of every context, with these results
 * on its own context: status reads, commands, connect, disconnect, dispose,
 * zelxAPIStartExchange and zelxAPIStopExchange run as from any other thread
 * (while one of them waits for the controller, later events wait); what would
 * wait for the callback itself returns RESULT_WOULD_DEADLOCK at once and does
 * nothing: zelxAPISetEventCallback and zelxAPIContextDestroy.
 *
 * A move's done bit (zelStatusIsMotionDone) reads 1 once the axis stands with its
 * sequence id, also when a disarm (E-stop, a following-error trip) cut the move
 * short: read it with the arm state (zelStatusIsArmed), or take
 * TRELK_EVENT_MOVE_FINISHED, whose cause tells the two apart.
 *
 * RESULT_OK, RESULT_INVALID_ARGUMENT (not a live context), RESULT_WOULD_DEADLOCK. */
TRELK_API int32_t TRELK_CALL zelxAPISetEventCallback(TRELKContext* context, TRELKEventCallback callback, void* user,
                                                     uint32_t kinds);

/* Flags of zelxAPIStartExchange. */
#define TRELK_EXCHANGE_REALTIME 0x1u /* real-time scheduling: SCHED_FIFO and locked memory on Linux, a
                                        time-critical thread priority on Windows */
#define TRELK_EXCHANGE_RECONNECT 0x2u /* connect again by itself after the link dropped (see below) */

/* The library's own exchange: a thread of the library runs the work of
 * zelCmdDataExchange on the context every periodMicroseconds (100 to 1000000),
 * on absolute deadlines (Linux: clock_nanosleep on the monotonic clock with the
 * thread's timer slack at 1 ns; Windows: a high-resolution waitable timer). A
 * deadline it wakes up too late for (after the next one was due) is passed over
 * and counted, never caught up in a burst. Its failures come as events
 * (TRELK_EVENT_LINK_DOWN, TRELK_EVENT_DISARMED) and notifications. While offline
 * it exchanges nothing and waits for the next connect (zelxAPIConnect may be
 * called while it runs); zelxAPIDisconnect, zelxAPIDispose, zelxAPIInitialize and
 * the context's destroy stop it first.
 *
 * With TRELK_EXCHANGE_REALTIME, where the system refuses real-time scheduling
 * (no privilege), the thread runs with normal scheduling, posts "WARNING:
 * Exchange thread runs without real-time scheduling (...)" and the link
 * statistics show exchangeRealtimeGranted 0.
 *
 * While it runs, the caller's own zelCmdDataExchange on that context sends
 * nothing: it returns RESULT_OK while online and RESULT_OFFLINE (posted as
 * before) while offline, so a seed-style loop keeps working beside it.
 *
 * With TRELK_EXCHANGE_RECONNECT, after the link dropped by timeout (a pulled
 * cable, TRELK_CAUSE_LINK_TIMEOUT) or by a power cycle (a reply of another
 * session after a silence, TRELK_CAUSE_SESSION_MISMATCH), the thread connects
 * again as the last successful connect asked (the same controller list, serial
 * filter, cycle period and link timeout), 0.5 s after the drop, then after 1, 2,
 * 4 and 5 s between attempts, 5 s from then on. It never takes a controller over
 * (TRELK_CONNECT_TAKE_OVER is not repeated), downloads the configuration again
 * (which leaves the drives disarmed) and never arms: arming again is the
 * program's decision. Each decision, attempt and outcome is posted as a
 * notification (and so comes as a TRELK_EVENT_NOTIFICATION): "... link lost
 * (...): connecting again in 0.5 s", "Connecting to ... again (attempt N)",
 * "... connected again (attempt N): configuration downloaded, disarmed" or
 * "Connecting to ... again failed (attempt N: ...); next attempt in N s"; a
 * success brings TRELK_EVENT_LINK_UP. Not retried: another session's reply at
 * once (another host connected: taking it back would stop that host's machine)
 * and a firmware refusal; "... link lost (...): not connecting again" says so.
 * While an attempt runs, commands return RESULT_OFFLINE at once (posted);
 * zelxAPIDisconnect, zelxAPIDispose and zelxAPIInitialize wait for the attempt
 * and end the attempts, as does the context's destroy; zelxAPIStopExchange
 * waits for a running attempt too. A connect of the program's own meanwhile
 * ends them.
 *
 * Starting while it runs stops it and starts it again with the new period and
 * flags. RESULT_OK, RESULT_INVALID_ARGUMENT (period out of range, not a live
 * context), RESULT_INTERNAL_ERROR (no thread could be made). */
TRELK_API int32_t TRELK_CALL zelxAPIStartExchange(TRELKContext* context, uint32_t periodMicroseconds, uint32_t flags);

/* Stops the library's exchange thread and joins it (at most one period and one
 * exchange). RESULT_OK, also when none runs; RESULT_INVALID_ARGUMENT. */
TRELK_API int32_t TRELK_CALL zelxAPIStopExchange(TRELKContext* context);

#ifdef __cplusplus
}
#endif

#endif /* TRELK_MOTION_CONTROL_API_H */
