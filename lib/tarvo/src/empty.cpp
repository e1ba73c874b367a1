// Keeps each tarvo target non-empty while its folder has no sources yet.
