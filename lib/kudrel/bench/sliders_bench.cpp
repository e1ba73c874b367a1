// Filled in with the slider benchmarks.
