/* Runs each program named on its command line, one after the other, in the one
 * wine session this program runs in (a session costs seconds to start; the zip's
 * consumers are many), and says how each ended. Exits 0 when every one exited 0.
 *   run_each.exe PROGRAM.exe...   */
#include <stdio.h>
#include <windows.h>

int main(int argc, char** argv) {
    int failures = 0;
    for (int i = 1; i < argc; ++i) {
        STARTUPINFOA startup;
        PROCESS_INFORMATION process;
        ZeroMemory(&startup, sizeof startup);
        startup.cb = sizeof startup;
        char commandLine[MAX_PATH + 2];
        snprintf(commandLine, sizeof commandLine, "\"%s\"", argv[i]);
        printf("== %s\n", argv[i]);
        fflush(stdout);
        if (!CreateProcessA(argv[i], commandLine, NULL, NULL, TRUE, 0, NULL, NULL, &startup, &process)) {
            printf("FAIL: %s could not be started (error %lu)\n", argv[i], GetLastError());
            ++failures;
            continue;
        }
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 1;
        GetExitCodeProcess(process.hProcess, &code);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        if (code != 0) {
            printf("FAIL: %s exited with %lu\n", argv[i], code);
            ++failures;
        }
    }
    fflush(stdout);
    return failures == 0 ? 0 : 1;
}
