[assembly: CollectionBehavior(DisableTestParallelization = true)]
// Each test starts a trelk-sim on the same loopback address: one at a time.
