/* app.c: arm, move X to 25 units, disarm (README.txt, "Linking with the Windows
 * compiler"). Build, from the unpacked zip:
 *   cl /W4 /I include examples\app.c x64\TRELKMotionControlAPI.lib
 *   x86_64-w64-mingw32-gcc -Wall -Wextra -I include examples/app.c -L x64 -lTRELKMotionControlAPI
 * or with examples\CMakeLists.txt. Run it beside TRELKMotionControlAPI.dll and
 * trelkConfig.xml, with a controller (or trelk-sim.exe) on the network. */
#include <stdio.h>
#include <windows.h> /* Sleep */
#include <TRELKMotionControlAPI.h>

/* Says which call failed and why (the library's notifications, newest first), stops
 * the machine as far as the link still allows, and gives the exit status. */
static int Fail(const char* call, int32_t result) {
    char text[1024];
    int32_t length = 0;
    fprintf(stderr, "%s failed with result %d\n", call, (int)result);
    for (zelAPIGetLastNotification(text, &length); length > 0; zelAPIGetLastNotification(text, &length))
        fprintf(stderr, "  %.*s\n", (int)length, text);
    zelCmdDisarm();
    zelAPIDisconnect();
    return 1;
}

/* One status exchange, then the rest of the 10 ms cycle period. */
static int32_t Cycle(void) {
    const int32_t result = zelCmdDataExchange();
    Sleep(10);
    return result;
}

int main(void) {
    uint8_t armed = 0, done = 0;
    double x = 0.0;
    int32_t result;
    zelAPIInitialize();
    if ((result = zelAPILoadXMLConfig("trelkConfig.xml")) != RESULT_OK) return Fail("zelAPILoadXMLConfig", result);
    /* Any controller, 10 ms cycle period, 2 s link timeout. */
    if ((result = zelAPIConnect("", 10, 2000)) != RESULT_OK) return Fail("zelAPIConnect", result);
    if ((result = zelCmdArm(7)) != RESULT_OK) return Fail("zelCmdArm", result);
    for (int i = 0; i < 100 && !armed; ++i) {
        if ((result = Cycle()) != RESULT_OK) return Fail("zelCmdDataExchange", result);
        if ((result = zelStatusIsArmed(&armed)) != RESULT_OK) return Fail("zelStatusIsArmed", result);
    }
    if (!armed) return Fail("zelStatusIsArmed", RESULT_WRONG_ARM_STATE);
    /* X (axis 0) to 25 units at 600 units/min, 100 units/s^2, motion sequence id 1. */
    if ((result = zelCmdExecuteMove(0, 25.0, 600.0, 100.0, 4, 1)) != RESULT_OK) return Fail("zelCmdExecuteMove", result);
    while (!done) {
        /* RESULT_OFFLINE: no reply within the link timeout, the library disconnected;
         * RESULT_CONTROLLER_ERROR: the controller disarmed by itself (the reason is notified). */
        if ((result = Cycle()) != RESULT_OK) return Fail("zelCmdDataExchange", result);
        if ((result = zelStatusIsMotionDone(0, 1, &done)) != RESULT_OK) return Fail("zelStatusIsMotionDone", result);
    }
    if ((result = zelStatusGetAxisPosition(0, &x)) != RESULT_OK) return Fail("zelStatusGetAxisPosition", result);
    printf("X at %.3f\n", x);
    if ((result = zelCmdDisarm()) != RESULT_OK) return Fail("zelCmdDisarm", result);
    zelAPIDisconnect();
    return 0;
}
