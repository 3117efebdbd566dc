// Entry point of every test executable that opens sockets. The library broadcasts
// on every network it can see, so these tests only run where the only networks are
// the ones the test run made for itself.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/private_network.h"

int main(int argc, char** argv) {
    bool listing = false;
    for (int i = 1; i < argc; ++i) listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (!listing) {
        const auto foreign = trelk::test::ForeignInterfacesUp();
        if (!foreign.empty()) {
            std::fprintf(stderr, "refusing to run socket tests: interface %s is up outside a private network\n"
                                 "(run them through tests/support/run_in_private_network.sh)\n",
                         foreign.front().c_str());
            return 2;
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
