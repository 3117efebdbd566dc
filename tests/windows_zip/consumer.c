/* A caller of the released DLL as Windows users build one: only the zip's header
 * and an import library, and kernel32 for its output. Built by
 * scripts/test-windows-zip.sh with mingw against libTRELKMotionControlAPI.dll.a,
 * and in the Windows compiler's object format (clang-cl for the msvc target,
 * freestanding, no C run-time) under each default calling convention a project may
 * set (/Gd /Gz /Gr /Gv), each linked by lld-link against TRELKMotionControlAPI.lib,
 * the .dll.a and an import library made from the .def. The calls made offline have
 * answers fixed by the header; on x86 each goes through a decorated __stdcall
 * import, with doubles among the arguments, so a wrong name fails the link or the
 * load and a wrong calling convention corrupts the stack before the checks that
 * follow. Exits 0 when every answer is right. */
#include <stdint.h>

#include "TRELKMotionControlAPI.h"

__declspec(dllimport) void* __stdcall GetStdHandle(unsigned long which);
__declspec(dllimport) int __stdcall WriteFile(void* file, const void* bytes, unsigned long length,
                                              unsigned long* written, void* overlapped);
__declspec(dllimport) void __stdcall ExitProcess(unsigned int code);

#if defined(_MSC_VER)
int _fltused = 0; /* the Windows compiler's objects refer to it when they use doubles */
#endif

#define STANDARD_OUTPUT ((unsigned long)-11)

static unsigned long Length(const char* text) {
    unsigned long length = 0;
    while (text[length] != '\0') ++length;
    return length;
}

static void Say(const char* text) {
    unsigned long written = 0;
    WriteFile(GetStdHandle(STANDARD_OUTPUT), text, Length(text), &written, 0);
}

static int failures;

static void Check(int holds, const char* what) {
    if (holds) return;
    Say("consumer: FAILED: ");
    Say(what);
    Say("\n");
    ++failures;
}

static int Run(void) {
    char version[8];
    char serial[16];
    char notification[1024];
    int32_t length = -1;
    uint8_t flag = 7;
    double position = 12.5;
    volatile uint32_t guard = 0x5AFEC0DEu; /* a stack that the callee cleaned wrongly moves it */
    int index;

    for (index = 0; index < 8; ++index) version[index] = 'x';
    Check(zelAPIGetVersion(version) == RESULT_OK, "zelAPIGetVersion returns RESULT_OK");
    Check(version[0] == '1' && version[1] == '.' && version[2] == '0' && version[3] == '1' && version[4] == '\0' &&
              version[5] == 'x',
          "zelAPIGetVersion writes \"1.01\" and its zero, nothing more");
    Check(zelAPIInitialize() == RESULT_OK, "zelAPIInitialize returns RESULT_OK");
    Check(zelStatusIsOnline(&flag) == RESULT_OK && flag == 0, "offline after zelAPIInitialize");
    Check(zelCmdSetDACOutput(0, 2.5) == RESULT_OFFLINE, "zelCmdSetDACOutput (a double) answers RESULT_OFFLINE");
    Check(zelCmdExecuteMove(0, 1.0, 2.0, 3.0, 0, 7) == RESULT_OFFLINE,
          "zelCmdExecuteMove (three doubles) answers RESULT_OFFLINE");
    Check(zelCmdExecuteHoming(1, 0.5, 1.5, 2.5, 1) == RESULT_OFFLINE, "zelCmdExecuteHoming answers RESULT_OFFLINE");
    Check(zelStatusGetAxisPosition(0, &position) == RESULT_OFFLINE && position == 12.5,
          "zelStatusGetAxisPosition offline leaves the position alone");
    Check(zelStatusGetSerial(serial) == RESULT_OFFLINE && serial[0] == '0' && serial[1] == '\0',
          "zelStatusGetSerial offline writes \"0\"");
    Check(zelAPIGetLastNotification(notification, &length) == RESULT_OK && length > 6 &&
              notification[0] == 'E' && notification[1] == 'R' && notification[2] == 'R',
          "the newest notification is the homing command's offline error");
    Check(zelAPIDispose() == RESULT_OK, "zelAPIDispose returns RESULT_OK");
    Check(guard == 0x5AFEC0DEu, "the stack is as it was before the calls");
    if (failures == 0) Say("consumer: every call answered as the header says\n");
    return failures == 0 ? 0 : 1;
}

/* The program's entry without a C run-time (lld-link /entry:ConsumerEntry). */
/* __cdecl: the entry keeps its plain name under every project default convention. */
void __cdecl ConsumerEntry(void) { ExitProcess((unsigned int)Run()); }

#if defined(__MINGW32__)
int main(void) { return Run(); }
#endif
