// The shape every export shares: a failure inside the library reaches the caller
// as a code that names neither the caller's arguments nor the controller.
#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "api/export_guard.h"
#include "tests/support/notification_reader.h"

using trelk::test::DrainNotifications;

TEST(ExportGuard, FailureInsideTheLibraryIsAnInternalError) {
    struct Case {
        const char* name;
        void (*fail)();
        std::string notification;
    };
    const Case cases[] = {
        {"exception", [] { throw std::bad_alloc(); },
         "ERROR: zelProbe failed inside the library: std::bad_alloc"},
        {"anything else", [] { throw 42; }, "ERROR: zelProbe failed inside the library"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DrainNotifications();
        const std::int32_t result = trelk::GuardedExport("zelProbe", [&]() -> std::int32_t {
            c.fail();
            return RESULT_OK;
        });
        EXPECT_EQ(result, RESULT_INTERNAL_ERROR);
        EXPECT_EQ(DrainNotifications(), std::vector<std::string>{c.notification});
    }
}

TEST(ExportGuard, ResultOfTheOperationPassesThrough) {
    EXPECT_EQ(trelk::GuardedExport("zelProbe", [] { return RESULT_NO_RESPONSE; }), RESULT_NO_RESPONSE);
}
