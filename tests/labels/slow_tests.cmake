# Read by ctest after every test is defined (tests/labels/CMakeLists.txt): the tests
# that take a second or more in the ci build (link timeouts, pulled cables, lossy
# links, whole sessions of the programs) get the label "slow", which
# scripts/test.sh --quick leaves out. Names a build does not have (the Qt window's
# tests in a cross build) are passed over. A test with labels of its own is labelled
# where it is defined instead (trelk_readme_example), as this would replace them.
set(trelk_slow_tests
    "TrelkSimProgram.SlowLossyLinkStillCompletesASession"
    "TrelkSimProgram.PlannedFaultsTakeTheLinkDownAndTheWatchConnectsAgain"
    "TrelkSimProgram.AControllerAnotherProgramOfThisHostHoldsIsRefusedUnlessTakenOver"
    "TrelkSimProgram.SecondClientTakesTheControllerOverAndTheFirstSaysSo"
    "Reconnection.APulledCableAndAPowerCycleAreRiddenOutWithoutArming"
    "RoutedNetwork.ConnectsWhereTheListPointsAndNowhereElse"
    "RoutedNetwork.TrelkctlReachesTheTrelkSimProgramOnTheFarSubnet"
    "RoutedNetwork.EverythingAfterTheConnectCrossesTheRouter"
    "RoutedNetwork.AControllerAnotherContextHoldsIsPassedOverAcrossTheRouterToo"
    "WindowLoop.PulledCableTakesTheLinkDownAndTheWindowConnectsAndDownloadsAgainByItself"
    "TrelkctlTest.WatchConnectsAgainAfterAPulledCableAndGoesOn"
    "WindowLoop.LosingTheControllerShowsOfflineAndDisarmed"
    "TrelkctlTest.DiscoverListsTheControllerAndLeavesAnotherSessionUndisturbed"
    "trelk_end_to_end"
    "trelk_peer_simulator_session"
    "LinkFaults.CablePulledLongerThanTheLinkTimeoutTakesTheLinkDownAndTheNextConnectionDownloadsAgain"
    "Refusals/TrelkctlFailureTest.EndsWithTheResultCodeDisarmedAndRunsNothingAfterIt/DownloadAcknowledgementsLost  # GetParam() = DownloadAcknowledgementsLost"
    "SimulatedAxes.AMoveBeyondASoftLimitRunsUpToTheLimitAndStopsThere"
    "TrelkctlTest.SessionCompletesWithSlowAnswersAndLostStatusDatagrams"
    "Watchdog.StatusRequestsKeepTheMachineArmedAndAFloorOfZeroNeverTrips"
    "TrelkctlTest.ClientKilledMidMoveLeavesTheMachineStoppedAndDisarmedWithinTheWatchdogInterval"
    "Commands.LateAnswerIsNotTakenForTheNextCommand"
    "Connection.DisposeWhileArmedDisarmsThenClosesTheSession"
    "ControllerLinkTimeout.CallerBackAfterTheTripLearnsTheReasonOfTheDisarm"
    "Watchdog.SilentHostLeavesTheMachineBrakedAndDisarmedWithinTheInterval"
    "Watchdog.HostBackAfterTheTripIsToldWhileArmedThenTheDrivesGoOff"
    "TrelkctlTest.CommandLineSequenceJogsCancelsAndClears"
    "OfflineExports.DisposeWhenNeverConnectedPostsArmRefusalAndOffline"
    "Console.WritesHaveNoEffectAfterDispose"
)
set_tests_properties(${trelk_slow_tests} PROPERTIES LABELS slow)
