/* Prints the version of the TRELKMotionControlAPI library it was linked with. */
#include <stdio.h>
#include <TRELKMotionControlAPI.h>

int main(void) {
    char version[5];
    if (zelAPIGetVersion(version) != RESULT_OK) return 1;
    printf("%s\n", version);
    return 0;
}
