// Keeps the target non-empty until the first sources arrive.
