// The claims of controllers reach other programs of the host: two claim records
// stand for two programs (the host's lock does not tell two of one process apart
// from two processes). Run through the private-network runner, which gives the
// test a /run/lock of its own.
#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

#include "base/controller_claims.h"

namespace trelk {
namespace {

constexpr std::uint32_t ADDRESS = 0x0700020A;  // 10.2.0.7
constexpr std::uint32_t SERIAL = 0x00A1B2C3;

TEST(HostClaims, AControllerAnotherProgramHoldsIsRefusedTakenOverAndFreeOnceLetGo) {
    ControllerClaims first, second;
    const int owner = 0;
    HostClaim host;
    ASSERT_EQ(first.TryClaim(&owner, ADDRESS, SERIAL, false, host), ClaimOutcome::CLAIMED);
    EXPECT_TRUE(host.locked);
    EXPECT_FALSE(host.tookOver);

    // The same serial number, whatever the address it answers on: refused, the holder named.
    EXPECT_EQ(second.TryClaim(&owner, ADDRESS + 1, SERIAL, false, host), ClaimOutcome::HELD_ON_HOST);
    EXPECT_FALSE(host.locked);
#ifndef _WIN32
    EXPECT_NE(host.holder.find("(pid " + std::to_string(::getpid()) + ")"), std::string::npos) << host.holder;
#endif
    // Another serial number is another controller.
    const int other = 0;
    EXPECT_EQ(second.TryClaim(&other, ADDRESS + 1, SERIAL + 1, false, host), ClaimOutcome::CLAIMED);
    second.Release(&other);

    // Taken over: claimed without the host's lock, which it takes once the holder lets go.
    EXPECT_EQ(second.TryClaim(&owner, ADDRESS, SERIAL, true, host), ClaimOutcome::CLAIMED);
    EXPECT_TRUE(host.tookOver);
    EXPECT_FALSE(host.locked);
    EXPECT_FALSE(second.TakeHostLockAgain(&owner));
    first.Release(&owner);
    EXPECT_TRUE(second.TakeHostLockAgain(&owner));
    // Now the first is the one refused.
    EXPECT_EQ(first.TryClaim(&owner, ADDRESS, SERIAL, false, host), ClaimOutcome::HELD_ON_HOST);
    second.Release(&owner);
    EXPECT_EQ(first.TryClaim(&owner, ADDRESS, SERIAL, false, host), ClaimOutcome::CLAIMED);
    first.Release(&owner);
}

TEST(HostClaims, WithinTheProcessTheClaimOfAnotherContextWinsOverTakingOver) {
    ControllerClaims claims;
    const int holder = 0, newcomer = 0;
    HostClaim host;
    ASSERT_EQ(claims.TryClaim(&holder, ADDRESS, SERIAL, false, host), ClaimOutcome::CLAIMED);
    EXPECT_EQ(claims.TryClaim(&newcomer, ADDRESS, SERIAL, true, host), ClaimOutcome::HELD_IN_PROCESS);
    claims.Release(&holder);
    EXPECT_EQ(claims.TryClaim(&newcomer, ADDRESS, SERIAL, false, host), ClaimOutcome::CLAIMED);
    EXPECT_TRUE(host.locked);
}

}  // namespace
}  // namespace trelk
